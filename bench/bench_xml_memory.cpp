// XML import memory: the peak resident memory (VmHWM) of importing packets
// that are wide, long or both, each in a process of its own that only opens a
// new wallet and imports one packet, so every figure is that packet's alone.
// The packets are made in a temporary folder and removed afterwards; a card
// packet counts with its subscriptions file.
// Goal: under 256 MiB for each.

#include "BenchSeed.h"
#include "BenchSupport.h"
#include "client/core/XmlExchange.h"
#include "client/core/XmlPacket.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/LocalDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <new>

namespace {

using namespace tresoria;

// Used both for the wallet that WriteCards exports from and for the new wallet each child opens.
const QString kPassphrase = QStringLiteral("bench pass phrase");
// Keeps an import whose memory grows without bound from taking the machine.
constexpr rlim_t kAddressSpaceLimit = rlim_t{6} << 30;

// In the child: "<peak KiB> <ms> <outcome>".
int ImportOne(const QString& wallet, const QString& packet) {
  // A limit of 6 << 30 bytes (6 GiB), set as both the soft and the hard limit; allocations beyond
  // it fail and surface as the bad_alloc caught below.
  const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
  setrlimit(RLIMIT_AS, &limit);
  QString outcome;
  QElapsedTimer timer;
  try {
    db::Connection connection;
    db::OpenLocalDatabase(connection, wallet, kPassphrase);
    // Started after the wallet is open, so the milliseconds cover only ImportXml; if opening
    // throws, the timer stays invalid and 0 is printed.
    timer.start();
    int stored = 0;
    // The sum of the rows over every table the import stored.
    for (const XmlImportReport::Count& count : ImportXml(connection, packet).stored) {
      stored += count.rows;
    }
    outcome = QStringLiteral("stored %1 records").arg(stored);
  } catch (const Error& error) {
    outcome = QStringLiteral("refused: ") + error.text();
  } catch (const std::bad_alloc&) {
    outcome = QStringLiteral("out of memory at the %1 GiB address-space limit")
                  .arg(kAddressSpaceLimit >> 30);
  }
  // VmHWM is the peak of the whole child, opening the wallet included. The outcome is cut to 120
  // characters. Measure takes the first two space-separated words as figures and the rest as the
  // outcome.
  std::printf("%ld %lld %s\n", StatusKiB("VmHWM:"), timer.isValid() ? timer.elapsed() : 0LL,
              outcome.left(120).toUtf8().constData());
  return 0;
}

// The field names, in order, of both packet writers below.
const char* const kWebFields[] = {"NAME", "URL", "EMAIL", "USER", "PASS", "COMMENT"};

// The web fields and `extra` fields more, then `rows` rows without values.
void WriteEmptyRows(const QString& path, int extra, qint64 rows) {
  // Written by hand rather than through PacketWriter, so that a packet can hold thousands of
  // fields and rows with no values.
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
      "<METADATA><FIELDS>");
  for (const char* name : kWebFields) {
    file.write(QByteArray("<FIELD attrname=\"") + name +
               "\" fieldtype=\"string.uni\" WIDTH=\"400\"/>");
  }
  for (int i = 1; i <= extra; ++i) {
    file.write("<FIELD attrname=\"F" + QByteArray::number(i) +
               "\" fieldtype=\"string.uni\" WIDTH=\"400\"/>");
  }
  file.write("</FIELDS><PARAMS/></METADATA><ROWDATA>");
  // Ten thousand "<ROW/>" of 6 bytes each. A last partial block is cut to 6 bytes per remaining
  // row: 25,000 rows give two full blocks and then 30,000 bytes. 0 rows skip the loop and leave
  // ROWDATA empty.
  const QByteArray block = QByteArray("<ROW/>").repeated(10000);
  for (qint64 written = 0; written < rows; written += 10000) {
    file.write(rows - written >= 10000 ? block : block.left(6 * (rows - written)));
  }
  file.write("</ROWDATA></DATAPACKET>\n");
}

// Web accounts as the export writes them, about 200 bytes a row.
void WriteWebAccounts(const QString& path, int rows) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  std::vector<xml::PacketField> fields;
  for (const char* name : kWebFields) {
    xml::PacketField field;
    field.name = QString::fromLatin1(name);
    field.fieldType = QStringLiteral("string.uni");
    field.width = 400;
    fields.push_back(field);
  }
  xml::PacketWriter writer(file, fields);
  for (int i = 0; i < rows; ++i) {
    const QString n = QString::number(i);
    // The values are given in kWebFields order, the order of the fields handed to the writer.
    writer.writeRow({QStringLiteral("Account ") + n,
                     QStringLiteral("https://www.example.com/sign-in/") + n,
                     QStringLiteral("user") + n + QStringLiteral("@example.com"),
                     QStringLiteral("user") + n, QStringLiteral("Pa55-word-") + n,
                     QStringLiteral("Security question: the first pet's name; answer: Rex ") + n});
  }
  writer.finish();
}

// The export of `cards` cards with `perCard` subscriptions each; the card file's path.
QString WriteCards(const QTemporaryDir& dir, int cards, int perCard) {
  // Makes the export from a separate wallet, then closes and removes that wallet. Only the XML
  // files are left in the folder, and the measured child starts from nothing. The path returned is
  // the first export file's.
  const QString wallet = dir.filePath(QStringLiteral("cards.DB3"));
  db::Connection connection;
  db::OpenLocalDatabase(connection, wallet, kPassphrase);
  Seed(connection, {RecordKind::Card, cards, {perCard}});
  QStringList paths;
  for (const XmlExportFile& file : XmlExportFiles(RecordKind::Card)) {
    paths << dir.filePath(file.fileName(QStringLiteral("1")));
  }
  ExportXml(connection, RecordKind::Card, paths);
  connection.close();
  QFile::remove(wallet);
  return paths.front();
}

// Removes the wallet first so that each child opens a new one, then starts this same program with
// --one and waits with no time limit.
void Measure(const char* program, const QTemporaryDir& dir, const char* what,
             const QString& packet) {
  const QString wallet = dir.filePath(QStringLiteral("TRESORIA.DB3"));
  QFile::remove(wallet);
  QProcess child;
  child.start(QString::fromLocal8Bit(program), {QStringLiteral("--one"), wallet, packet});
  child.waitForFinished(-1);
  const QByteArray out = child.readAllStandardOutput().trimmed();
  const QList<QByteArray> words = out.split(' ');
  double megabytes = 0;
  // Sums every .XML file in the folder, which is how a card packet counts with its subscriptions
  // file; main removes ACCOUNT_1.XML first so it is not added to the cards.
  for (const QString& file : QDir(dir.path()).entryList({QStringLiteral("*.XML")})) {
    megabytes += static_cast<double>(QFile(dir.filePath(file)).size()) / 1e6;
  }
  // Fewer than three words means the child printed no figure line; its exit code and standard
  // error are shown instead.
  if (words.size() < 3) {
    std::printf("%-40s %7.1f MB: the import process ended without a figure (exit %d)\n%s", what,
                megabytes, child.exitCode(), child.readAllStandardError().constData());
    return;
  }
  std::printf("%-40s %7.1f MB: peak RSS %5.0f MiB, %6.1f s, %s\n", what, megabytes,
              words[0].toDouble() / 1024, words[1].toDouble() / 1000,
              out.mid(words[0].size() + words[1].size() + 2).constData());
  // Flushed so that each line appears while the next child runs.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Child mode takes exactly three arguments: --one, the wallet and the packet.
  if (argc == 4 && qstrcmp(argv[1], "--one") == 0) {
    return ImportOne(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }
  QTemporaryDir dir;
  // The same path is rewritten before each measurement.
  const QString packet = dir.filePath(QStringLiteral("ACCOUNT_1.XML"));
  std::printf("XML import, peak resident memory of a process that imports one packet:\n");

  WriteEmptyRows(packet, 0, 0);
  Measure(argv[0], dir, "web fields, no rows (the floor)", packet);
  WriteEmptyRows(packet, 2000, 20000);
  Measure(argv[0], dir, "2,006 fields, 20,000 empty rows", packet);
  WriteEmptyRows(packet, 2000, 1800000);
  Measure(argv[0], dir, "2,006 fields, 1,800,000 empty rows", packet);
  WriteEmptyRows(packet, 250, 1800000);
  Measure(argv[0], dir, "256 fields, 1,800,000 empty rows", packet);
  WriteWebAccounts(packet, 990000);
  Measure(argv[0], dir, "990,000 web accounts", packet);
  QFile::remove(packet);
  Measure(argv[0], dir, "20,000 cards, 500,000 subscriptions", WriteCards(dir, 20000, 25));
  return 0;
}
