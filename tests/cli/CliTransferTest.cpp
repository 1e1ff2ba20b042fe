// get and put of tresoria-cli against a real server on 127.0.0.1 that keeps
// its own copy of the wallet, with the same key file.

#include "CliServerHarness.h"
#include "FileBytes.h"

#include <QFile>
#include <QTcpServer>

namespace tresoria::test {
namespace {

class CliTransferTest : public CliServerHarness {};

const QString kServerChanged = QStringLiteral(
    "The database on the server has changed since your last get or put. put --force puts "
    "anyway; the server keeps the replaced file as a dated copy. sync keeps the changes of "
    "both.\n");
const QString kLocalChanged = QStringLiteral(
    "The database on this computer has changed since your last get or put. get --force gets "
    "anyway; the replaced file is kept as a dated copy. sync keeps the changes of both.\n");

TEST_F(CliTransferTest, PutRefusesToReplaceAnotherPutUnlessForced) {
  const CliRun first = cli({QStringLiteral("put")});
  ASSERT_EQ(first.status, 0) << first;
  EXPECT_EQ(first.out, QStringLiteral("Database sended.\n"));
  EXPECT_EQ(ReadBytes(serverPath()), ReadBytes(databasePath()));

  // Another client's put in between.
  onServer(QStringLiteral("insert into WEB (NAME) values ('from elsewhere')"));
  const QByteArray theirs = ReadBytes(serverPath());
  exec(QStringLiteral("insert into WEB (NAME) values ('mine')"));
  const CliRun refused = cli({QStringLiteral("put")});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_EQ(refused.err, kServerChanged);
  EXPECT_EQ(refused.out, QString());
  EXPECT_EQ(ReadBytes(serverPath()), theirs);

  const CliRun forced = cli({QStringLiteral("put"), QStringLiteral("--force")});
  ASSERT_EQ(forced.status, 0) << forced;
  EXPECT_EQ(webNames(serverPath()).last(), QStringLiteral("mine"));
  // Forced once, the next put goes through on its own.
  exec(QStringLiteral("insert into WEB (NAME) values ('more')"));
  EXPECT_EQ(cli({QStringLiteral("put")}).status, 0);
}

TEST_F(CliTransferTest, GetRefusesToReplaceLocalChangesUnlessForced) {
  const QByteArray local = ReadBytes(databasePath());
  const CliRun got = cli({QStringLiteral("get")});
  ASSERT_EQ(got.status, 0) << got;
  EXPECT_EQ(got.out, QStringLiteral("Database received.\n"));
  EXPECT_EQ(webNames(databasePath()), QStringList{"server account"});
  ASSERT_EQ(datedCopies().size(), 1);
  EXPECT_EQ(ReadBytes(dataDir() + QStringLiteral("/Tresoria/") + datedCopies().front()), local);
  EXPECT_FALSE(QFile::exists(dataDir() + QStringLiteral("/.TRESORIA.DB3.received")));

  exec(QStringLiteral("insert into WEB (NAME) values ('typed here')"));
  const QByteArray changed = ReadBytes(databasePath());
  const CliRun refused = cli({QStringLiteral("get")});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_EQ(refused.err, kLocalChanged);
  EXPECT_EQ(ReadBytes(databasePath()), changed);

  // Dated copies are named to two seconds; the first one is out of the way.
  QFile::remove(dataDir() + QStringLiteral("/Tresoria/") + datedCopies().front());
  const CliRun forced = cli({QStringLiteral("get"), QStringLiteral("--force")});
  ASSERT_EQ(forced.status, 0) << forced;
  EXPECT_EQ(webNames(databasePath()), QStringList{"server account"});
  EXPECT_EQ(ReadBytes(dataDir() + QStringLiteral("/Tresoria/") + datedCopies().front()), changed);
}

TEST_F(CliTransferTest, AServerThatCannotBeReachedOrRefusesIsOneLine) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const int port = closed.serverPort();
  closed.close();
  useServerAt(port);
  const QByteArray before = ReadBytes(databasePath());
  for (const char* command : {"get", "put"}) {
    SCOPED_TRACE(command);
    const CliRun run = cli({QString::fromLatin1(command)});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("YOU ARE NOT CONNECTED TO THE SERVER!!! ")))
        << run;
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run;
  }
  EXPECT_EQ(ReadBytes(databasePath()), before);

  useServerAt(remote_->port());
  exec(QStringLiteral("update MASTERPASSWORD set PASSWORD = 'not the one'"));
  const CliRun refused = cli({QStringLiteral("put")});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_FALSE(refused.err.contains(QStringLiteral("not the one"))) << refused;
}

}  // namespace
}  // namespace tresoria::test
