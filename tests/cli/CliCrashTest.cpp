// tresoria-cli after another program died in the middle of a write, and when
// a write finds no room: real processes, killed for real.

#include "CliHarness.h"
#include "FileBytes.h"
#include "client/core/XmlExchange.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <signal.h>
#include <sys/resource.h>

#include <memory>

namespace tresoria::test {
namespace {

// The entries of a folder that a write keeps only while it runs.
QStringList TemporaryEntries(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".*.*")},
                                QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The header SQLite writes into a journal once it has flushed it: from then
// on a journal left behind is hot and must be rolled back before any reading.
bool IsHotJournal(const QString& path) {
  QFile journal(path);
  return journal.open(QIODevice::ReadOnly) &&
         journal.read(8) == QByteArray::fromHex("d9d505f920a163d7");
}

class CliCrashTest : public CliHarness {
 protected:
  CliRun cliIn(const QString& folder, const QStringList& command) {
    return RunCli(
        QStringList{QStringLiteral("--data-dir"), folder, QStringLiteral("--password-stdin")} +
            command,
        "pw\n");
  }

  // An XML packet of `count` web accounts, written by the export itself from a
  // wallet of its own.
  QString webPacket(int count) {
    const QString wallet = file(QStringLiteral("packet-source.DB3"));
    const QString packet = file(QStringLiteral("ACCOUNT_big.XML"));
    db::Connection connection;
    db::OpenLocalDatabase(connection, wallet, passphrase_);
    connection.exec(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                       "where i < %1) "
                       "insert into WEB (NAME, URL, EMAIL, USER, PASS, COMMENT) "
                       "select 'site ' || i, 'https://' || hex(randomblob(100)) || '.example', "
                       "'user' || i || '@example.com', 'user' || i, hex(randomblob(16)), "
                       "hex(randomblob(300)) from n")
            .arg(count));
    ExportXml(connection, RecordKind::Web, {packet});
    return packet;
  }
};

TEST_F(CliCrashTest, ReadingCommandsWorkRightAfterAWriterWasKilledAndSeeTheDataOfBefore) {
  const QString packet = webPacket(40000);
  const QString journal = databasePath() + QStringLiteral("-journal");
  {
    RunningCli import(dataDir(), {QStringLiteral("import-xml"), packet});
    // Killed once its journal is on disk and the wallet is being written.
    for (QDeadlineTimer deadline(120'000); !deadline.hasExpired() && !IsHotJournal(journal);) {
      ASSERT_FALSE(import.ended()) << "the import ended first: " << import.err().toStdString();
    }
    import.signal(SIGKILL);
    ASSERT_TRUE(import.ended(30'000));
    ASSERT_TRUE(import.killed());
  }
  ASSERT_TRUE(IsHotJournal(journal));
  // The same state in a second folder, for the second command to find as the first did.
  QTemporaryDir second;
  for (const QString& name :
       {QStringLiteral("TRESORIA.DB3"), QStringLiteral("TRESORIA.DB3-journal"),
        QStringLiteral("TRESORIA.KEY")}) {
    ASSERT_TRUE(QFile::copy(dir_.filePath(name), second.filePath(name)));
  }

  const CliRun listed = cliIn(dataDir(), {QStringLiteral("list"), QStringLiteral("web")});
  EXPECT_EQ(listed.status, 0) << listed;
  EXPECT_EQ(listed.out, QStringLiteral("2\tBank site\n1\tMail\n3\ttab name \n"));

  const QString backup = file(QStringLiteral("after-crash.DB3"));
  const CliRun saved = cliIn(second.path(), {QStringLiteral("backup"), backup});
  EXPECT_EQ(saved.status, 0) << saved;
  EXPECT_EQ(rows(QStringLiteral("select NAME from WEB order by ID"), backup),
            (QStringList{"Mail", "Bank site", "tab\tname "}));
  EXPECT_FALSE(QFile::exists(journal));
}

TEST_F(CliCrashTest, ACopyLeftByAKilledRestoreGoesAtTheNextWritingCommandAndALiveOneStays) {
  // A file large enough that its copy is still running when the test looks.
  const QString chosen = file(QStringLiteral("huge.DB3"));
  {
    QFile huge(chosen);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(1) << 30));
  }
  const QString packet = file(QStringLiteral("ACCOUNT_small.XML"));
  {
    db::Connection connection;
    connection.open(databasePath(), passphrase_, db::Connection::Mode::ReadOnly);
    ExportXml(connection, RecordKind::Web, {packet});
  }

  RunningCli restore(dataDir(), {QStringLiteral("restore"), chosen});
  QStringList copies;
  for (QDeadlineTimer deadline(60'000); !deadline.hasExpired() && copies.isEmpty();) {
    ASSERT_FALSE(restore.ended()) << "the restore ended first: " << restore.err().toStdString();
    for (const QString& name : TemporaryEntries(dataDir())) {
      if (QFileInfo(dir_.filePath(name)).size() > 0) {
        copies << name;
      }
    }
  }
  // Still copying, and it stays so: its copy is in use.
  restore.signal(SIGSTOP);
  ASSERT_TRUE(restore.running());
  ASSERT_EQ(copies.size(), 1);
  const QString copy = dir_.filePath(copies.front());

  const CliRun whileStopped = cli({QStringLiteral("import-xml"), packet});
  EXPECT_EQ(whileStopped.status, 0) << whileStopped;
  EXPECT_TRUE(QFile::exists(copy));

  restore.signal(SIGKILL);
  ASSERT_TRUE(restore.ended(30'000));
  ASSERT_TRUE(QFile::exists(copy));

  const CliRun afterwards = cli({QStringLiteral("import-xml"), packet});
  EXPECT_EQ(afterwards.status, 0) << afterwards;
  EXPECT_EQ(TemporaryEntries(dataDir()), QStringList());
  EXPECT_EQ(rows(QStringLiteral("select count(*) from WEB")), QStringList{"3"});
}

// A write that finds no room: each file may hold only a few bytes, and the
// signal that would end the program for it is ignored, so each write fails
// with "File too large" as a full disk fails with "No space left on device".
CliRun RunWithFileSizeLimit(const QStringList& arguments, rlim_t bytes) {
  return RunCliWith(arguments, "pw\n", [bytes] {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
  });
}

TEST_F(CliCrashTest, AWriteWithoutRoomSaysWhyOnOneLineAndLeavesNothing) {
  const QString backup = file(QStringLiteral("TRESORIA_before.DB3"));
  ASSERT_EQ(cli({QStringLiteral("backup"), backup}).status, 0);
  const QByteArray wallet = ReadBytes(databasePath());
  const QString out = file(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  const auto quoted = [](const QString& path) { return QRegularExpression::escape(path); };

  const struct {
    const char* name;
    QStringList command;
    QString line;  // a pattern
  } cases[] = {
      {"xml",
       {"export-xml", "web", out},
       QStringLiteral("Cannot write \"%1/ACCOUNT_-?[0-9]+\\.XML\": File too large")
           .arg(quoted(out))},
      {"csv",
       {"export-csv", out + "/a.csv"},
       QStringLiteral("Cannot write \"%1\": File too large").arg(quoted(out + "/a.csv"))},
      {"xlsx",
       {"export-xlsx", "card", out + "/a.xlsx"},
       QStringLiteral("Cannot write \"%1\": File too large").arg(quoted(out + "/a.xlsx"))},
      {"backup",
       {"backup", out + "/b.DB3"},
       QStringLiteral("Cannot write \"%1\": File too large").arg(quoted(out + "/b.DB3"))},
      {"restore",
       {"restore", backup},
       QStringLiteral("Cannot copy \"%1\" into \"%2\": File too large")
           .arg(quoted(backup), quoted(dataDir()))},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const CliRun run = RunWithFileSizeLimit(
        QStringList{QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--password-stdin")} +
            entry.command,
        64);
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\A%1\\n\\z").arg(entry.line)).match(run.err).hasMatch())
        << run;
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(TemporaryEntries(dataDir()), QStringList());
    EXPECT_EQ(ReadBytes(databasePath()), wallet);
  }
}

}  // namespace
}  // namespace tresoria::test
