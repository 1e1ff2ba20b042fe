// get and put of tresoria-cli against a real server on 127.0.0.1 that keeps
// its own copy of the wallet, with the same key file.

#include "CliHarness.h"
#include "FileBytes.h"
#include "ManualClock.h"
#include "server/EventLog.h"
#include "server/RemoteServer.h"
#include "server/ServerContext.h"
#include "server/ServerLog.h"

#include <QDateTime>
#include <QFile>
#include <QTcpServer>

#include <memory>

namespace tresoria::test {
namespace {

class QuietJournal final : public server::EventLog {
 public:
  void WriteEventLog(const QString&, std::uint16_t) noexcept override {}
};

class CliTransferTest : public CliHarness {
 protected:
  void SetUp() override {
    CliHarness::SetUp();
    ASSERT_TRUE(server_.isValid());
    log_ = std::make_unique<server::ServerLog>(server_.filePath(QStringLiteral("server.log")),
                                               journal_);
    context_ = std::make_unique<server::ServerContext>(serverPath(), passphrase_, *log_, journal_);
    // Each put gets a dated copy name of its own on the server.
    context_->clock = &serverClock_;
    remote_ = std::make_unique<server::RemoteServer>(*context_, [](const QString&, quint16) {});
    remote_->start(QHostAddress::LocalHost, 0);
    useServerAt(remote_->port());
    ASSERT_TRUE(QFile::copy(databasePath(), serverPath()));
    onServer(QStringLiteral("delete from WEB; insert into WEB (NAME) values ('server account')"));
  }

  void TearDown() override {
    remote_.reset();
    context_.reset();
  }

  QString serverPath() const { return server_.filePath(QStringLiteral("TRESORIA.DB3")); }

  void useServerAt(int port) {
    exec(QStringLiteral("update MASTERPASSWORD set HOST = '127.0.0.1', PORT = %1, "
                        "USERNAME = 'sync', PASSWORD = 's3cret'")
             .arg(port));
  }

  void onServer(const QString& sql) {
    db::Connection connection;
    connection.open(serverPath(), passphrase_);
    connection.exec(sql);
  }

  QStringList webNames(const QString& path) {
    return rows(QStringLiteral("select NAME from WEB order by ID"), path);
  }

  QTemporaryDir server_;
  QuietJournal journal_;
  std::unique_ptr<server::ServerLog> log_;
  ManualClock serverClock_{QDateTime::currentDateTime(), std::chrono::seconds(2)};
  std::unique_ptr<server::ServerContext> context_;
  std::unique_ptr<server::RemoteServer> remote_;
};

const QString kServerChanged = QStringLiteral(
    "The database on the server has changed since your last get or put. put --force puts "
    "anyway; the server keeps the replaced file as a dated copy.\n");
const QString kLocalChanged = QStringLiteral(
    "The database on this computer has changed since your last get or put. get --force gets "
    "anyway; the replaced file is kept as a dated copy.\n");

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
