// Import from another password manager, memory: the peak resident memory
// (VmHWM) of reading and adding a file of about 200 MB, each in a process of
// its own that only opens a new wallet and imports one file, so every figure is
// that file's alone. Large exports of each format, and hostile ones: a value
// that never ends, a JSON document above its limit. The files are made in a
// temporary folder and removed afterwards.
// Goal: under 256 MiB for each.

#include "BenchSupport.h"
#include "client/core/ExchangeFormats.h"
#include "client/core/ForeignImport.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/LocalDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <new>

namespace {

using namespace tresoria;

const QString kPassphrase = QStringLiteral("bench pass phrase");
// Each generated file stops growing once its written and buffered bytes reach this.
constexpr qint64 kTargetBytes = 200LL * 1000 * 1000;
// Keeps an import whose memory grows without bound from taking the machine.
constexpr rlim_t kAddressSpaceLimit = rlim_t{6} << 30;

// In the child: "<peak KiB> <ms> <outcome>".
int ImportOne(const QString& wallet, const QString& word, const QString& path) {
  // Set in the child before anything is opened, so an allocation past the limit fails as
  // std::bad_alloc, which is caught below, rather than taking the machine.
  const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
  setrlimit(RLIMIT_AS, &limit);
  QString outcome;
  QElapsedTimer timer;
  try {
    db::Connection connection;
    db::OpenLocalDatabase(connection, wallet, kPassphrase);
    // Started after the wallet opens, so opening is left out of the time; if opening throws, the
    // timer never starts and 0 is printed.
    timer.start();
    // The format is picked by its word. If no word matches, outcome stays empty and only the two
    // figures are printed.
    for (const ForeignFormat& format : ForeignFormats()) {
      if (format.word == word) {
        ForeignImport import(connection);
        import.read(format, path);
        outcome = QStringLiteral("added ") + import.commit().text();
      }
    }
  } catch (const Error& error) {
    outcome = QStringLiteral("refused: ") + error.text();
  } catch (const std::bad_alloc&) {
    outcome = QStringLiteral("out of memory at the %1 GiB address-space limit")
                  .arg(kAddressSpaceLimit >> 30);
  }
  // One line, "<peak KiB> <ms> <outcome>", which Measure splits on spaces; the outcome is cut to
  // 120 characters.
  std::printf("%ld %lld %s\n", StatusKiB("VmHWM:"), timer.isValid() ? timer.elapsed() : 0LL,
              outcome.left(120).toUtf8().constData());
  return 0;
}

// `head`, then `row(i)` until the file holds about 200 MB, then `tail`.
void WriteFile(const QString& path, const QByteArray& head,
               const std::function<QByteArray(qint64)>& row, const QByteArray& tail) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(head);
  QByteArray block;
  // The condition counts the buffered block too, so the file ends near kTargetBytes even though
  // writes happen only once the block passes 1 MiB.
  for (qint64 i = 0; file.size() + block.size() < kTargetBytes; ++i) {
    block += row(i);
    if (block.size() > 1024 * 1024) {
      file.write(block);
      block.clear();
    }
  }
  // Writes whatever is still buffered and then the tail, so the last rows come before the closing
  // text.
  file.write(block);
  file.write(tail);
}

QByteArray N(qint64 i) {
  return QByteArray::number(i);
}

void Measure(const char* program, const QTemporaryDir& dir, const char* what, const char* word,
             const QString& path) {
  // The wallet is removed first, so every child opens a new one and its figure belongs to that
  // file alone.
  const QString wallet = dir.filePath(QStringLiteral("TRESORIA.DB3"));
  QFile::remove(wallet);
  QProcess child;
  child.start(QString::fromLocal8Bit(program),
              {QStringLiteral("--one"), wallet, QString::fromLatin1(word), path});
  // No timeout: an import that runs long is still waited for until it ends.
  child.waitForFinished(-1);
  const QByteArray out = child.readAllStandardOutput().trimmed();
  const QList<QByteArray> words = out.split(' ');
  const double megabytes = static_cast<double>(QFile(path).size()) / 1e6;
  // Fewer than three words means the child ended before it printed its line, for instance when it
  // was killed; its stderr is shown instead.
  if (words.size() < 3) {
    std::printf("%-44s %7.1f MB: the import process ended without a figure (exit %d)\n%s", what,
                megabytes, child.exitCode(), child.readAllStandardError().constData());
    return;
  }
  std::printf("%-44s %7.1f MB: peak RSS %5.0f MiB, %6.1f s, %s\n", what, megabytes,
              words[0].toDouble() / 1024, words[1].toDouble() / 1000,
              out.mid(words[0].size() + words[1].size() + 2).constData());
  std::fflush(stdout);
  // Each source file is removed once measured, so the next write starts from an empty file.
  QFile::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The program starts itself again with --one for each file, so each import runs in a process of
  // its own.
  if (argc == 5 && qstrcmp(argv[1], "--one") == 0) {
    return ImportOne(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     QString::fromLocal8Bit(argv[4]));
  }
  QTemporaryDir dir;
  std::printf(
      "Import from another password manager, peak resident memory of a process that "
      "imports one file:\n");
  const QString xml = dir.filePath(QStringLiteral("export.xml"));
  const QByteArray xmlHead =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Meta/><Root><Group>"
      "<UUID>AQ==</UUID><Name>Root</Name>\n";
  const QByteArray xmlTail = "</Group></Root></KeePassFile>\n";
  WriteFile(
      xml, xmlHead,
      [](qint64 i) {
        return "<Entry><String><Key>Title</Key><Value>Account " + N(i) +
               "</Value></String><String><Key>UserName</Key><Value>user" + N(i) +
               "@example.com</Value></String><String><Key>Password</Key><Value "
               "ProtectInMemory=\"True\">Pa55-word-" +
               N(i) + "</Value></String><String><Key>URL</Key><Value>https://www.example.com/" +
               N(i) +
               "</Value></String><String><Key>Notes</Key><Value>Security question: the "
               "first pet's name</Value></String><History><Entry><String><Key>Title</Key>"
               "<Value>old</Value></String></Entry></History></Entry>\n";
      },
      xmlTail);
  Measure(argv[0], dir, "KeePassXC XML, web accounts with history", "keepassxc-xml", xml);
  WriteFile(
      xml, xmlHead + "<Entry><String><Key>Notes</Key><Value>",
      [](qint64) { return QByteArray(64 * 1024, 'a'); }, "</Value></String></Entry>");
  Measure(argv[0], dir, "KeePassXC XML, one value without end", "keepassxc-xml", xml);

  const QString csv = dir.filePath(QStringLiteral("export.csv"));
  WriteFile(
      csv, "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\n",
      [](qint64 i) {
        return "\"Root/Work\",\"Account " + N(i) + "\",\"user" + N(i) + "\",\"Pa55-word-" + N(i) +
               "\",\"https://www.example.com/" + N(i) + "\",\"Line one\nline two\",\"\"\n";
      },
      "");
  Measure(argv[0], dir, "KeePassXC CSV, web accounts", "keepassxc-csv", csv);
  WriteFile(
      csv,
      "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
      "login_totp\n,,login,\"",
      [](qint64) { return QByteArray(64 * 1024, 'a'); }, "");
  Measure(argv[0], dir, "Bitwarden CSV, one quoted field without end", "bitwarden-csv", csv);

  const QString json = dir.filePath(QStringLiteral("export.json"));
  WriteFile(
      json, "{\"encrypted\": false, \"items\": [",
      [](qint64 i) {
        return "{\"type\": 1, \"name\": \"Account " + N(i) +
               "\", \"login\": {\"username\": \"u\", \"password\": \"p\"}},";
      },
      "{}]}");
  Measure(argv[0], dir, "Bitwarden JSON above its limit", "bitwarden-json", json);
  return 0;
}
