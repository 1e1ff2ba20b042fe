// Backup and restore of the whole database on real files: the round trip, the
// dated copy of what a restore replaced, and the files a restore refuses.

#include "client/core/DatabaseBackup.h"

#include "client/core/DatabaseSession.h"
#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tresoria {
namespace {

// Ordered by NAME, so comparisons do not depend on insert order.
QStringList Names(db::Connection& connection) {
  db::Statement rows(connection, QStringLiteral("select NAME from WEB order by NAME"));
  QStringList names;
  while (rows.next()) {
    names << rows.text(0);
  }
  return names;
}

// A missing or unreadable file gives an empty array, so comparisons after a refusal never throw.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DatabaseBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid() && elsewhere_.isValid());
    // Every test starts from an open session holding an owner row and the WEB rows "mail" and
    // "bank".
    session_.open();
    exec("insert into MASTERPASSWORD (pass, Name) values ('h', 'Me')");
    exec("insert into WEB (NAME) values ('mail'), ('bank')");
  }

  void exec(const char* sql) { session_.connection().exec(QString::fromLatin1(sql)); }
  QString backup() const { return elsewhere_.filePath(QStringLiteral("TRESORIA_1.DB3")); }
  // The dated copy goes into a subfolder, and dataFiles lists only top-level files, hidden ones
  // included, so any file a restore left behind would show.
  QString datedCopy() const { return data_.filePath(QStringLiteral("Tresoria/TRESORIA_2.DB3")); }
  QStringList dataFiles() const {
    return QDir(data_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir data_;
  QTemporaryDir elsewhere_;
  // Declared after data_, so it is built from an already created folder.
  DatabaseSession session_{data_.path()};
};

TEST_F(DatabaseBackupTest, ABackupRestoredBringsItsRowsBackAndKeepsWhatItReplaced) {
  // Traced: the first backup holds mail and bank; bank is deleted and the second backup replaces
  // it with mail only; shop is added live. The restore gives mail, and the dated copy keeps mail
  // and shop.
  BackupDatabase(session_.connection(), session_.passphrase(), backup());
  exec("delete from WEB where NAME = 'bank'");
  // A second backup within the same stamp replaces the first without a question.
  BackupDatabase(session_.connection(), session_.passphrase(), backup());
  exec("insert into WEB (NAME) values ('shop')");
  // The backup file must carry no group or other read or write bits.
  EXPECT_FALSE(QFile::permissions(backup()) &
               (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
  const QByteArray chosen = Bytes(backup());

  RestoreDatabase(session_, backup(), datedCopy());

  ASSERT_TRUE(session_.isOpen());
  EXPECT_EQ(Names(session_.connection()), QStringList{"mail"});
  EXPECT_EQ(Bytes(backup()), chosen) << "the chosen file itself is never changed";
  db::Connection replaced;
  replaced.open(datedCopy(), session_.passphrase(), db::Connection::Mode::ReadOnly);
  EXPECT_EQ(Names(replaced), (QStringList{"mail", "shop"}));
  EXPECT_EQ(dataFiles(), (QStringList{"TRESORIA.DB3", "TRESORIA.KEY"}));
}

TEST_F(DatabaseBackupTest, APlainFileOfAnOlderVersionIsRestoredEncryptedAndUpToDate) {
  // A plain, unencrypted file with the old MASTERPASSWORD columns. After the restore, HOST and
  // PORT exist, and the live file no longer starts with SQLite's plain header text.
  const QString older = elsewhere_.filePath(QStringLiteral("old.db3"));
  {
    db::Connection file;
    file.openPlain(older, db::Connection::Mode::ReadWriteCreate);
    file.exec(QStringLiteral(
        "create table MASTERPASSWORD (pass Char(256) Not null, Name Char(200)); insert into "
        "MASTERPASSWORD values ('h', 'old owner'); create table WEB (ID integer primary key, "
        "NAME Char(200), URL Char(700), EMAIL Char(400), USER Char(256), PASS Char(256), "
        "COMMENT Char(500)); insert into WEB (NAME) values ('from before')"));
  }
  const QByteArray chosen = Bytes(older);

  RestoreDatabase(session_, older, datedCopy());

  EXPECT_EQ(Names(session_.connection()), QStringList{"from before"});
  EXPECT_NO_THROW(exec("select HOST, PORT from MASTERPASSWORD"));
  EXPECT_EQ(Bytes(older), chosen);
  EXPECT_FALSE(Bytes(session_.databasePath()).startsWith("SQLite format 3"));
}

TEST_F(DatabaseBackupTest, ARefusedRestoreLeavesTheDatabaseOpenAsItWasAndNothingBehind) {
  const QString chosen = elsewhere_.filePath(QStringLiteral("chosen.db3"));
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"another key",
       [&] {
         db::Connection file;
         file.open(chosen, QStringLiteral("another pass phrase"),
                   db::Connection::Mode::ReadWriteCreate);
         file.exec(
             QStringLiteral("create table MASTERPASSWORD (pass, Name); insert into "
                            "MASTERPASSWORD values ('h', 'x')"));
       }},
      {"not a database",
       [&] {
         QFile file(chosen);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("a shopping list, not a wallet\n");
       }},
      {"empty file",
       [&] {
         QFile file(chosen);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
      {"tables that cannot be brought up to date",
       [&] {
         db::Connection file;
         file.openPlain(chosen, db::Connection::Mode::ReadWriteCreate);
         file.exec(
             QStringLiteral("create table MASTERPASSWORD (pass, Name); insert into "
                            "MASTERPASSWORD values ('h', 'x'); create table WEB (ID)"));
       }},
      {"missing file", [] {}},
  };
  // Taken once: each refused case must leave these exact bytes, only the two data files, and no
  // dated copy.
  const QByteArray before = Bytes(session_.databasePath());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(chosen);
    c.make();

    EXPECT_THROW(RestoreDatabase(session_, chosen, datedCopy()), Error);

    ASSERT_TRUE(session_.isOpen());
    EXPECT_EQ(Names(session_.connection()), (QStringList{"bank", "mail"}));
    EXPECT_EQ(Bytes(session_.databasePath()), before);
    EXPECT_EQ(dataFiles(), (QStringList{"TRESORIA.DB3", "TRESORIA.KEY"}));
    EXPECT_FALSE(QFileInfo::exists(datedCopy()));
  }
}

// Another program that died in the middle of a large write: its journal is on
// disk and the database already holds some of the new pages.
void KillAWriterHalfway(const QString& path, const QString& passphrase) {
  // The writer runs in a child, so SIGKILL ends it mid-transaction without ending the test.
  // Exceptions are swallowed and _exit(1) is used, so the child never runs on into the test
  // framework; the parent's SIGKILL check then fails instead.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      db::Connection writer;
      writer.open(path, passphrase);
      // A small cache goes to disk early, as a large write does with any.
      writer.exec(QStringLiteral(
          "PRAGMA cache_size = 10; BEGIN; delete from WEB; "
          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
          "insert into WEB (NAME, COMMENT) select 'new ' || i, hex(randomblob(200)) from n"));
      ::kill(::getpid(), SIGKILL);
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  QFile journal(path + QStringLiteral("-journal"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  // The journal must still exist with the header the test expects, so the next reader finds a
  // journal it must roll back.
  ASSERT_EQ(journal.read(8), QByteArray::fromHex("d9d505f920a163d7")) << "not a hot journal";
}

TEST_F(DatabaseBackupTest, AfterAWriterDiedReadingSeesTheDataOfBeforeItsWrite) {
  // Closing the session leaves the child and the reads as the only users of the file.
  session_.close();
  const QString path = session_.databasePath();
  const QString passphrase = session_.passphrase();
  const struct {
    const char* name;
    std::function<QStringList()> read;
  } cases[] = {
      {"the window's backup",
       [&] {
         BackupDatabaseFile(path, passphrase, backup());
         db::Connection copy;
         copy.open(backup(), passphrase, db::Connection::Mode::ReadOnly);
         return Names(copy);
       }},
      {"a session for reading",
       [&] {
         DatabaseSession reading(data_.path());
         reading.openForReading();
         return Names(reading.connection());
       }},
  };
  // Each case kills a new writer and then reads. Seeing bank and mail with the journal gone shows
  // the half-done write was rolled back before the read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KillAWriterHalfway(path, passphrase);
    QStringList names;
    EXPECT_NO_THROW(names = c.read());
    EXPECT_EQ(names, (QStringList{"bank", "mail"}));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
  }
}

// A backup aimed at the live database path throws FileError. The insert, the reopen and the
// listing show the database is still whole and no extra file was left.
TEST_F(DatabaseBackupTest, ABackupOverTheDatabaseItselfIsRefused) {
  EXPECT_THROW(
      BackupDatabase(session_.connection(), session_.passphrase(), session_.databasePath()),
      FileError);
  exec("insert into WEB (NAME) values ('after')");
  session_.close();
  session_.open();
  EXPECT_EQ(Names(session_.connection()), (QStringList{"after", "bank", "mail"}));
  EXPECT_EQ(dataFiles(), (QStringList{"TRESORIA.DB3", "TRESORIA.KEY"}));
}

}  // namespace
}  // namespace tresoria
