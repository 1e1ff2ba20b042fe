// SynchronizeDatabase against a real server on 127.0.0.1, with a transfer
// runner that lets another hand act between the steps: another program
// writing to the wallet while it is merged, another client putting to the
// server before the merged file goes there.

#include "client/core/DatabaseSession.h"
#include "client/core/DatabaseTransfers.h"
#include "client/core/MasterPasswordStore.h"

#include "TestRows.h"
#include "common/Database.h"
#include "common/wire/RemoteClient.h"
#include "server/EventLog.h"
#include "server/RemoteServer.h"
#include "server/ServerContext.h"
#include "server/ServerLog.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tresoria::test {
namespace {

// Drops every event it is given; one instance serves both the server's log and its context, so the
// tests write no event log.
class QuietEvents final : public server::EventLog {
 public:
  void WriteEventLog(const QString&, std::uint16_t) noexcept override {}
};

// Which call of the runner a synchronization that merges makes for each step.
enum Call { ServerVersion = 1, Receive = 2, MergeFiles = 3 };

// Each test gets its own temporary folder holding the wallet, the server's copy of it and the
// server log, with a server listening on localhost; members are built in declaration order, so
// dir_ exists before session_ takes its path.
class WalletSyncTest : public ::testing::Test {
 protected:
  // The order matters: the owner is saved before the server context takes the session's
  // passphrase, the server listens before its port goes into MASTERPASSWORD, and the wallet is
  // copied to the server only after the 'Mail' row is inserted, so both copies hold it. The
  // closing sync must reach the merge step.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    session_.open();
    OwnerForm owner;
    owner.pass = owner.confirmPass = QStringLiteral("pw");
    owner.name = QStringLiteral("Owner");
    MasterPasswordStore(session_.connection()).save(owner);
    log_ =
        std::make_unique<server::ServerLog>(dir_.filePath(QStringLiteral("server.log")), events_);
    context_ = std::make_unique<server::ServerContext>(serverPath(), session_.passphrase(), *log_,
                                                       events_);
    remote_ = std::make_unique<server::RemoteServer>(*context_, [](const QString&, quint16) {});
    // Port 0 leaves the choice of a free port to the system; remote_->port() reads back the one
    // chosen.
    remote_->start(QHostAddress::LocalHost, 0);
    session_.connection().exec(
        QStringLiteral("update MASTERPASSWORD set HOST = '127.0.0.1', PORT = %1, "
                       "USERNAME = 'sync', PASSWORD = 's3cret';"
                       "insert into WEB (NAME) values ('Mail')")
            .arg(remote_->port()));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("server"))));
    ASSERT_TRUE(QFile::copy(session_.databasePath(), serverPath()));
    // Both sides start with the same records and a base.
    ASSERT_EQ(sync().step, DatabaseTransferResult::Step::Merge);
  }

  // Stops the server before the context it was built on, while the temporary folder still exists.
  void TearDown() override {
    remote_.reset();
    context_.reset();
  }

  QString serverPath() const { return dir_.filePath(QStringLiteral("server/TRESORIA.DB3")); }

  // Runs each step at once, calling `between` with the call's number before
  // (`before`) or after it.
  DatabaseTransferResult sync(const std::function<void(int call, bool before)>& between = {}) {
    // Counted over the whole synchronization, not per round, so a step repeated after another
    // receive gets a number above MergeFiles.
    int calls = 0;
    const TransferRunner run = [&](std::optional<std::int64_t>, TransferProgress&,
                                   const std::function<TransferResult()>& work) {
      ++calls;
      if (between) {
        between(calls, true);
      }
      TransferResult result = work();
      if (between) {
        between(calls, false);
      }
      return result;
    };
    // A fixed stamp, name and date keep every run of a test alike.
    return SynchronizeDatabase(
        session_, ReadServerSettings(session_.connection()),
        {QStringLiteral("20261217120000"), QStringLiteral("desk"), QDate(2026, 12, 17)}, run);
  }

  // Opens its own connection to the wallet file, as another program would, rather than going
  // through session_.
  void writeToWallet(const QString& sql) {
    db::Connection other;
    other.open(session_.databasePath(), session_.passphrase());
    other.exec(sql);
  }

  // Another client gets the server's file, runs `sql` on it and puts it.
  void putFromAnotherClient(const QString& sql) {
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("TRESORIA.DB3"));
    // Works on a copy in a folder of its own, so the server's file changes only through the put.
    ASSERT_TRUE(QFile::copy(serverPath(), file));
    {
      // The inner scope closes this connection before the file is sent.
      db::Connection other;
      other.open(file, session_.passphrase());
      other.exec(sql);
    }
    wire::RemoteClient another;
    another.connectToServer(QStringLiteral("127.0.0.1"), remote_->port(), QStringLiteral("sync"),
                            QStringLiteral("s3cret"), session_.passphrase());
    another.PutDatabase(file);
  }

  // Reads the WEB names sorted and read-only, so the check leaves the file as it is.
  QStringList names(const QString& path) {
    db::Connection connection;
    connection.open(path, session_.passphrase(), db::Connection::Mode::ReadOnly);
    return Rows(connection, QStringLiteral("select NAME from WEB order by NAME"));
  }

  QTemporaryDir dir_;
  DatabaseSession session_{dir_.path()};
  QuietEvents events_;
  std::unique_ptr<server::ServerLog> log_;
  std::unique_ptr<server::ServerContext> context_;
  std::unique_ptr<server::RemoteServer> remote_;
};

using Outcome = DatabaseTransferResult::Outcome;

TEST_F(WalletSyncTest, AWriteToTheWalletWhileItIsMergedIsMergedToo) {
  putFromAnotherClient(QStringLiteral("insert into WEB (NAME) values ('laptop')"));
  writeToWallet(QStringLiteral("insert into WEB (NAME) values ('desk')"));
  const DatabaseTransferResult result = sync([&](int call, bool before) {
    // Only after the merge step has run, so the row is written after the merge and still has to
    // reach both the wallet and the server.
    if (call == MergeFiles && !before) {
      writeToWallet(QStringLiteral("insert into WEB (NAME) values ('written meanwhile')"));
    }
  });
  ASSERT_EQ(result.outcome, Outcome::Done) << result.message.toStdString();
  const QStringList all{"Mail", "desk", "laptop", "written meanwhile"};
  EXPECT_EQ(names(session_.databasePath()), all);
  EXPECT_EQ(names(serverPath()), all);
}

TEST_F(WalletSyncTest, AServerThatChangesAgainBeforeThePutIsMergedAgain) {
  putFromAnotherClient(QStringLiteral("insert into WEB (NAME) values ('laptop')"));
  writeToWallet(QStringLiteral("insert into WEB (NAME) values ('desk')"));
  bool putOnce = false;
  const DatabaseTransferResult result = sync([&](int call, bool before) {
    // Before the first step after the merge, one put from another client makes the server newer
    // than the merge's base; the summary then counts 'laptop' and 'tablet' as 2 from the server
    // and 'desk' as 1 from here.
    if (call > MergeFiles && before && !putOnce) {
      putOnce = true;
      putFromAnotherClient(QStringLiteral("insert into WEB (NAME) values ('tablet')"));
    }
  });
  ASSERT_EQ(result.outcome, Outcome::Done) << result.message.toStdString();
  ASSERT_TRUE(result.merge);
  EXPECT_EQ(result.merge->summary(),
            QStringLiteral("merged: 2 from the server, 1 from here, 0 conflicts"));
  const QStringList all{"Mail", "desk", "laptop", "tablet"};
  EXPECT_EQ(names(session_.databasePath()), all);
  EXPECT_EQ(names(serverPath()), all);
}

TEST_F(WalletSyncTest, AServerThatKeepsChangingEndsTheSyncWithTheMergeKeptHere) {
  putFromAnotherClient(QStringLiteral("insert into WEB (NAME) values ('laptop')"));
  writeToWallet(QStringLiteral("insert into WEB (NAME) values ('desk')"));
  int puts = 0;
  const DatabaseTransferResult result = sync([&](int call, bool before) {
    // Before each send, after a receive and a merge of its own.
    if (call > MergeFiles && (call - MergeFiles) % 3 == 1 && before) {
      putFromAnotherClient(
          QStringLiteral("insert into WEB (NAME) values ('tablet %1')").arg(++puts));
    }
  });
  EXPECT_EQ(result.outcome, Outcome::Failed);
  EXPECT_TRUE(result.message.startsWith(
      QStringLiteral("The database on the server kept changing while this wallet was merged")));
  EXPECT_EQ(puts, 3);
  // The failed sync still leaves the local merge in the wallet.
  EXPECT_TRUE(names(session_.databasePath()).contains(QStringLiteral("desk")));

  // Once the server is left alone, the next sync ends with everything.
  ASSERT_EQ(sync().outcome, Outcome::Done);
  const QStringList all{"Mail", "desk", "laptop", "tablet 1", "tablet 2", "tablet 3"};
  EXPECT_EQ(names(session_.databasePath()), all);
  EXPECT_EQ(names(serverPath()), all);
}

}  // namespace
}  // namespace tresoria::test
