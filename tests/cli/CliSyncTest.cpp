// tresoria-cli sync: two computers, each with a data folder of its own, and a
// real server on 127.0.0.1 between them.

#include "CliServerHarness.h"
#include "FileBytes.h"
#include "common/Tables.h"

#include <QDate>
#include <QSysInfo>

#include <functional>
#include <vector>

#include <signal.h>
#include <sys/stat.h>

namespace tresoria::test {
namespace {

// The whole standard output expected from a sync when neither the wallet nor the server changed
// since the last one, trailing newline included, so a test can compare it with `==`.
const QString kNothing =
    QStringLiteral("The wallet and the server hold the same data: nothing to synchronize.\n");

// The harness's folder plays the desk computer and `laptop_` a second computer. Both run the same
// tresoria-cli against the one server started by CliServerHarness.
class CliSyncTest : public CliServerHarness {
 protected:
  void SetUp() override {
    // This runs first so that the desk wallet already carries the server's host, port and login
    // from `useServerAt` when it is copied. Without that, the laptop would have no server to sync
    // with.
    CliServerHarness::SetUp();
    ASSERT_TRUE(laptop_.isValid());
    // The second computer starts from the same wallet, key and server settings.
    for (const QString& name : {QStringLiteral("TRESORIA.DB3"), QStringLiteral("TRESORIA.KEY")}) {
      // QFile::copy does not overwrite an existing file, so the copies must land in a fresh laptop
      // folder.
      ASSERT_TRUE(QFile::copy(dir_.filePath(name), laptop_.filePath(name)));
    }
  }

  QString laptopPath() const { return laptop_.filePath(QStringLiteral("TRESORIA.DB3")); }
  CliRun onDesk(const QStringList& command) { return cli(command); }
  CliRun onLaptop(const QStringList& command) { return RunCliOn(laptop_.path(), command); }
  // `true` runs the sync in the desk folder and `false` in the laptop folder.
  CliRun sync(bool desk) { return desk ? onDesk({"sync"}) : onLaptop({"sync"}); }

  // Every row of every table, in ID order: what a wallet holds.
  QStringList everything(const QString& path) {
    db::Connection connection;
    connection.open(path, passphrase_, db::Connection::Mode::ReadOnly);
    QStringList all;
    // Each row is prefixed with its table's name, as in "WEB|1|Mail|…". Rows of different tables
    // with equal values then stay distinct when two wallets' lists are compared.
    for (const db::Table* table : db::AllTables()) {
      for (const QString& row :
           Rows(connection,
                QStringLiteral("select * from %1 order by rowid").arg(table->tableName()))) {
        all << table->tableName() + QLatin1Char('|') + row;
      }
    }
    return all;
  }

  // This is the name the merge gives a local copy it keeps, built from the machine's host name and
  // today's date as yyyy-MM-dd.
  static QString conflictCopy(const QString& name) {
    return QStringLiteral("%1 (conflict %2 %3)")
        .arg(name, QSysInfo::machineHostName(),
             QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
  }

  // Both computers synchronized once: each has a base, all three files hold
  // the union of the wallet and the server's first file.
  void syncBoth() {
    // The desk goes first, so its records reach the server before the laptop syncs and takes them.
    const CliRun desk = sync(true);
    ASSERT_EQ(desk.status, 0) << desk;
    const CliRun laptop = sync(false);
    ASSERT_EQ(laptop.status, 0) << laptop;
  }

  QTemporaryDir laptop_;
};

TEST_F(CliSyncTest, TwoComputersThatBothChangedEndWithEveryChangeOfBoth) {
  // First contact on both sides: no base, so a union of what each holds.
  const CliRun first = sync(true);
  ASSERT_EQ(first.status, 0) << first;
  EXPECT_EQ(first.out, QStringLiteral("merged: 1 from the server, 3 from here, 0 conflicts\n"));
  // The laptop holds the same records the desk just sent, so it adds nothing and takes only
  // "server account".
  const CliRun second = sync(false);
  ASSERT_EQ(second.status, 0) << second;
  EXPECT_EQ(second.out, QStringLiteral("merged: 1 from the server, 0 from here, 0 conflicts\n"));
  const QString base = dataDir() + QStringLiteral("/Tresoria/TRESORIA.SYNCBASE_1.DB3");
  struct stat info {};
  // The base is the file the next sync compares both sides against. The 0777 mask drops the
  // file-type bits, leaving only the permissions, which must be owner read and write.
  ASSERT_EQ(::stat(QFile::encodeName(base).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Diverging edits, one record (Mail) changed on both sides in different fields.
  exec(
      QStringLiteral("update WEB set USER = 'ann.desk' where NAME = 'Mail';"
                     "insert into WEB (NAME) values ('desk only');"
                     "delete from WEB where NAME = 'Bank site';"
                     "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'Video');"));
  execOn(laptopPath(), QStringLiteral("update WEB set PASS = 'pw laptop' where NAME = 'Mail';"
                                      "update CREDITCARD set CVC = '123';"
                                      "insert into COMPUTERIP (RID, IP) values (1, '10.0.0.7');"
                                      "insert into WEB (NAME) values ('laptop only');"));

  // Only the desk changed since its base, so it sends its whole file.
  const CliRun deskPut = sync(true);
  ASSERT_EQ(deskPut.status, 0) << deskPut;
  EXPECT_EQ(deskPut.out, QStringLiteral("Database sended.\n"));
  // The server and the laptop both changed, so the laptop merges: the desk's 4 changes come in and
  // its own 4 go out.
  const CliRun merged = sync(false);
  ASSERT_EQ(merged.status, 0) << merged;
  EXPECT_EQ(merged.out, QStringLiteral("merged: 4 from the server, 4 from here, 0 conflicts\n"));
  // Only the server changed since the desk's base, so the desk takes the server's file.
  const CliRun deskGet = sync(true);
  ASSERT_EQ(deskGet.status, 0) << deskGet;
  EXPECT_EQ(deskGet.out, QStringLiteral("Database received.\n"));

  const QStringList all = everything(serverPath());
  EXPECT_EQ(everything(databasePath()), all);
  EXPECT_EQ(everything(laptopPath()), all);
  // Mail is merged field by field, with USER from the desk and PASS from the laptop. "Bank site"
  // is gone, and the tab and trailing space of the third name survive.
  EXPECT_EQ(rows(QStringLiteral("select NAME, USER, PASS from WEB order by NAME"), laptopPath()),
            (QStringList{"Mail|ann.desk|pw laptop", "desk only||", "laptop only||",
                         "server account||", "tab\tname ||"}));
  EXPECT_EQ(rows(QStringLiteral("select C.CVC, S.NAME from CREDITCARD C join CARDSUBSCRIPTION S "
                                "on S.CARDID = C.ID order by S.NAME"),
                 laptopPath()),
            (QStringList{"123|Music", "123|Video"}));
  EXPECT_EQ(rows(QStringLiteral("select IP from COMPUTERIP"), laptopPath()),
            QStringList{"10.0.0.7"});

  // A second sync from either side changes nothing.
  const QByteArray server = ReadBytes(serverPath());
  for (const bool desk : {true, false}) {
    const CliRun again = sync(desk);
    EXPECT_EQ(again.status, 0) << again;
    EXPECT_EQ(again.out, kNothing);
  }
  EXPECT_EQ(ReadBytes(serverPath()), server);
}

TEST_F(CliSyncTest, AFieldChangedOnBothSidesKeepsTheServersValueAndALocalCopyWithItsChildren) {
  // This gives both computers a base, so the edits below are judged as changes since it.
  syncBoth();
  exec(
      QStringLiteral("update CREDITCARD set CARDNUMBER = '4222' where NAME = 'Visa';"
                     "delete from BANKACCOUNT where NAME = 'Savings';"));
  execOn(laptopPath(),
         QStringLiteral("update CREDITCARD set CARDNUMBER = '4333' where NAME = "
                        "'Visa';"
                        "update BANKACCOUNT set IBAN = 'BG99' where NAME = 'Savings';"));
  // The desk sends CARDNUMBER 4222 first, so the laptop's 4333 meets it in the merge and
  // conflicts.
  ASSERT_EQ(sync(true).status, 0);

  const CliRun merged = sync(false);
  ASSERT_EQ(merged.status, 0) << merged;
  EXPECT_EQ(merged.out,
            QStringLiteral("merged: 1 from the server, 1 from here, 1 conflicts\n"
                           "conflict: card \"Visa\" changed on both sides; this computer's "
                           "version is kept as \"%1\"\n")
                .arg(conflictCopy(QStringLiteral("Visa"))));
  EXPECT_EQ(merged.err, QString());
  // "Visa" keeps the server's 4222. The laptop's 4333 lives on in the conflict copy, which also
  // got its own copy of the Music subscription.
  const QStringList cards{"Visa|4222|Music", conflictCopy(QStringLiteral("Visa")) + "|4333|Music"};
  EXPECT_EQ(rows(QStringLiteral("select C.NAME, C.CARDNUMBER, S.NAME from CREDITCARD C join "
                                "CARDSUBSCRIPTION S on S.CARDID = C.ID order by C.ID"),
                 serverPath()),
            cards);
  // Deleted on one side, changed on the other: kept, with the change.
  EXPECT_EQ(rows(QStringLiteral("select NAME, IBAN from BANKACCOUNT"), serverPath()),
            QStringList{"Savings|BG99"});
  EXPECT_EQ(everything(laptopPath()), everything(serverPath()));
  // The laptop's file of before the merge is kept for Restore.
  EXPECT_FALSE(QDir(laptop_.filePath(QStringLiteral("Tresoria")))
                   .entryList({QStringLiteral("TRESORIA_*.DB3")}, QDir::Files)
                   .isEmpty());
}

TEST_F(CliSyncTest, ABaseThatIsNotTheOneRememberedIsNotTrusted) {
  syncBoth();
  // The base was replaced by another file: had it been trusted, the laptop's
  // record missing from it would read as deleted on the server.
  const QString base = laptop_.filePath(QStringLiteral("Tresoria/TRESORIA.SYNCBASE_1.DB3"));
  // The laptop's base is written directly, so it claims to already know "laptop only". If it were
  // believed, the server's lack of that record would read as a deletion.
  execOn(base, QStringLiteral("insert into WEB (NAME) values ('laptop only')"));
  execOn(laptopPath(), QStringLiteral("insert into WEB (NAME) values ('laptop only')"));
  exec(QStringLiteral("insert into WEB (NAME) values ('desk only')"));
  ASSERT_EQ(sync(true).status, 0);

  const CliRun merged = sync(false);
  ASSERT_EQ(merged.status, 0) << merged;
  EXPECT_TRUE(webNames(serverPath()).contains(QStringLiteral("laptop only")));
  EXPECT_TRUE(webNames(serverPath()).contains(QStringLiteral("desk only")));
}

// Whether `folder` holds a file whose name matches `pattern`.
int CountOf(const QString& folder, const QString& pattern) {
  // QDir::Hidden is needed because the temporary files looked for below begin with a dot.
  return static_cast<int>(
      QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System).size());
}

TEST_F(CliSyncTest, AKillAtAnyMomentOfASyncLeavesTheWalletAndTheServersFileWhole) {
  // Large enough that each step of a sync takes a while.
  exec(
      QStringLiteral("insert into WEB (NAME, COMMENT) select 'bulk ' || i, hex(randomblob(150)) "
                     "from (with recursive n(i) as (select 1 union all select i + 1 from n "
                     "where i < 10000) select i from n)"));
  syncBoth();
  // On the desk this touches IDs 100, 200 … 10000, which is 100 rows. The laptop's ID % 100 = 50
  // gives 50 … 9950, another 100 rows, and the two sets never overlap.
  exec(
      QStringLiteral("update WEB set COMMENT = 'desk' where ID % 100 = 0;"
                     "insert into WEB (NAME) values ('desk only')"));
  // The desk sends first, so the laptop's sync has to merge and passes through every step below.
  ASSERT_EQ(sync(true).status, 0);
  execOn(laptopPath(), QStringLiteral("update WEB set USER = 'laptop' where ID % 100 = 50;"
                                      "insert into WEB (NAME) values ('laptop only')"));
  const QStringList laptopBefore = everything(laptopPath());
  const QStringList serverBefore = everything(serverPath());

  // Each sync is killed at a later step: receiving, merging, replacing the
  // wallet, sending. What either file holds after each is noted, to be
  // compared with the end.
  const QString tresoria = laptop_.filePath(QStringLiteral("Tresoria"));
  // The third moment waits for one more dated copy than there is now.
  const int datedCopies = CountOf(tresoria, QStringLiteral("TRESORIA_*.DB3"));
  // Each predicate spots a temporary file that one step creates. The four steps are a new base, a
  // new wallet, a dated copy of the old wallet, and an upload landing on the server.
  const std::vector<std::function<bool()>> moments{
      [&] { return CountOf(tresoria, QStringLiteral(".TRESORIA.SYNCBASE_1.DB3.tmp-*")) > 0; },
      [&] { return CountOf(laptop_.path(), QStringLiteral(".TRESORIA.DB3.tmp-*")) > 0; },
      [&] { return CountOf(tresoria, QStringLiteral("TRESORIA_*.DB3")) > datedCopies; },
      [&] { return CountOf(server_.path(), QStringLiteral(".TRESORIA-put-*")) > 0; },
  };
  std::vector<QStringList> laptopSeen;
  std::vector<QStringList> serverSeen;
  for (const auto& reached : moments) {
    RunningCli running(laptop_.path(), {QStringLiteral("sync")});
    // The loop spins without sleeping, so the kill lands as soon as the file shows. If the sync
    // finishes before that, the kill comes after it ends.
    while (!reached() && !running.ended()) {
    }
    // SIGKILL cannot be caught, so the process gets no chance to tidy up.
    running.signal(SIGKILL);
    ASSERT_TRUE(running.ended(30'000));
    EXPECT_NO_THROW(db::CheckDatabaseFile(laptopPath(), passphrase_));
    EXPECT_NO_THROW(db::CheckWholeDatabase(serverPath(), passphrase_));
    laptopSeen.push_back(everything(laptopPath()));
    serverSeen.push_back(everything(serverPath()));
  }

  // A normal sync after the kills still has to finish the merge from whatever state they left.
  const CliRun finished = sync(false);

  ASSERT_EQ(finished.status, 0) << finished;
  ASSERT_EQ(sync(true).status, 0);
  const QStringList merged = everything(serverPath());
  EXPECT_EQ(everything(laptopPath()), merged);
  EXPECT_EQ(everything(databasePath()), merged);
  EXPECT_TRUE(webNames(serverPath()).contains(QStringLiteral("desk only")));
  EXPECT_TRUE(webNames(serverPath()).contains(QStringLiteral("laptop only")));
  // The first count also needs USER to be null, which shows the laptop's updates did not land on
  // the desk's rows.
  EXPECT_EQ(rows(QStringLiteral("select count(*) from WEB where COMMENT = 'desk' and USER is null "
                                "union all select count(*) from WEB where USER = 'laptop'"),
                 serverPath()),
            (QStringList{"100", "100"}));
  // Each snapshot must match either the state before the sync or the final merge, never something
  // in between.
  for (const QStringList& seen : laptopSeen) {
    EXPECT_TRUE(seen == laptopBefore || seen == merged);
  }
  for (const QStringList& seen : serverSeen) {
    EXPECT_TRUE(seen == serverBefore || seen == merged);
  }
}

TEST_F(CliSyncTest, AServerThatCannotBeReachedIsOneLineAndChangesNothing) {
  const QByteArray before = ReadBytes(databasePath());
  // The server is destroyed before the sync, and the test expects the connection to fail.
  remote_.reset();
  const CliRun refused = sync(true);
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_EQ(refused.out, QString());
  EXPECT_TRUE(refused.err.startsWith(QStringLiteral("YOU ARE NOT CONNECTED TO THE SERVER!!!")))
      << refused;
  // The whole error is a single line, and the wallet's bytes must be left untouched.
  EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused;
  EXPECT_EQ(ReadBytes(databasePath()), before);
}

}  // namespace
}  // namespace tresoria::test
