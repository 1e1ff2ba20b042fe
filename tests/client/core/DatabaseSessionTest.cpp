/*
 * Exercises DatabaseSession against real files in a temporary directory. Each test builds a
 * session on the directory and drives it through open, openInBackground with finishOpening,
 * openForReading, replaceWith or followFile. It then checks connection(), the files and their
 * modes on disk, and signal counts taken with QSignalSpy. The cases cover a first open that
 * creates the key and schema, refusal when an encrypted file has lost its key, a background open
 * whose result is reported once, read-only opening that still upgrades older files, and owner-only
 * permissions. They also cover checked replacement that keeps a dated copy, and telling the
 * session's own writes apart from those of other connections.
 */
#include "client/core/DatabaseSession.h"

#include "common/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <cstdio>

#include <sys/stat.h>

namespace tresoria {
namespace {

// A first run in an empty directory: the open creates eight tables besides sqlite_sequence and
// writes the key file next to the database. The second open must then succeed with that stored
// key.
TEST(DatabaseSessionTest, AFirstOpenMakesTheKeyAndAnUpToDateDatabase) {
  const QTemporaryDir dir;
  DatabaseSession session(dir.path());
  EXPECT_EQ(session.databasePath(), dir.filePath(QStringLiteral("TRESORIA.DB3")));
  session.open();
  ASSERT_TRUE(session.isOpen());
  // sqlite_sequence is left out because SQLite adds it by itself for AUTOINCREMENT tables, so only
  // the schema's own tables are counted.
  db::Statement tables(session.connection(),
                       QStringLiteral("select count(*) from sqlite_master where type = 'table' "
                                      "and name <> 'sqlite_sequence'"));
  ASSERT_TRUE(tables.next());
  EXPECT_EQ(tables.integer(0), 8);
  EXPECT_TRUE(QFileInfo::exists(KeyFilePathFor(session.databasePath())));

  session.close();
  EXPECT_FALSE(session.isOpen());
  session.open();  // again, with the key made the first time
  EXPECT_TRUE(session.isOpen());
}

// An encrypted database whose key file is gone is an error to show, never a
// reason to make a new key.
TEST(DatabaseSessionTest, AnEncryptedDatabaseWithoutItsKeyIsRefusedWithAText) {
  const QTemporaryDir dir;
  {
    // The first session is scoped so it is destroyed, closing the file, before its key file is
    // deleted.
    DatabaseSession first(dir.path());
    first.open();
  }
  // The key path comes from the database path through KeyFilePathFor, the same way the session
  // finds it.
  const QString key = KeyFilePathFor(dir.filePath(QStringLiteral("TRESORIA.DB3")));
  ASSERT_TRUE(QFile::remove(key));
  DatabaseSession session(dir.path());
  try {
    session.open();
    ADD_FAILURE() << "opened without its key";
  } catch (const FileError& error) {
    EXPECT_FALSE(error.text().isEmpty());
  }
  EXPECT_FALSE(session.isOpen());
  // The refused open must not have written a new key in place of the missing one.
  EXPECT_FALSE(QFileInfo::exists(key));
}

// The window shows while the key is derived on another thread: whatever uses
// the session meanwhile waits for the open, and its outcome is told once.
TEST(DatabaseSessionTest, AnOpenInTheBackgroundIsWaitedForAndToldOnce) {
  const QTemporaryDir dir;
  {
    DatabaseSession session(dir.path());
    QSignalSpy opened(&session, &DatabaseSession::opened);
    session.openInBackground();
    // openInBackground returns before any outcome is reported, so openingReported stays false
    // until finishOpening.
    EXPECT_FALSE(session.openingReported());
    // Using connection() here has to wait for the background open. The count uses >= because this
    // query does not leave out sqlite_sequence.
    db::Statement tables(session.connection(),
                         QStringLiteral("select count(*) from sqlite_master where type = 'table'"));
    ASSERT_TRUE(tables.next());
    EXPECT_GE(tables.integer(0), 8);
    session.finishOpening();
    // The second call checks that opened is not emitted again.
    session.finishOpening();
    ASSERT_EQ(opened.count(), 1);
    // An empty text in the opened signal means the open succeeded.
    EXPECT_EQ(opened.front().front().toString(), QString());
    EXPECT_TRUE(session.openingReported());
  }
  {
    DatabaseSession session(dir.path());
    // The session is destroyed with its open still pending; the test only needs this to return.
    session.openInBackground();  // and gone before anyone waited for it
  }

  // With the key gone, the next background open fails, and its failure reaches the opened signal
  // as a text that names the key file.
  ASSERT_TRUE(QFile::remove(KeyFilePathFor(dir.filePath(QStringLiteral("TRESORIA.DB3")))));
  DatabaseSession session(dir.path());
  QSignalSpy opened(&session, &DatabaseSession::opened);
  session.openInBackground();
  EXPECT_FALSE(session.isOpen());
  session.finishOpening();
  ASSERT_EQ(opened.count(), 1);
  EXPECT_TRUE(opened.front().front().toString().contains(QStringLiteral("TRESORIA.KEY")))
      << opened.front().front().toString().toStdString();
}

// Work that only reads opens the file read-only, unless it must change first.
TEST(DatabaseSessionTest, OpenForReadingWritesOnlyAFileThatNeedsAChange) {
  // The owner table as older files have it, without the HOST and PORT columns that the select at
  // the end of each case needs. Opening such a file therefore has to change it, even for reading.
  const char* const olderOwnerTable =
      "create table MASTERPASSWORD (pass Char(256) Not null, Name Char(200), Phone Char(100), "
      "EMAIL Char(400), Country Char(100), State Char(100), Province Char(100), City Char(200), "
      "Address Char(400), COMMENT CHAR(500))";
  // readOnly is what connection().isReadOnly() must report after openForReading.
  struct Case {
    const char* name;
    std::function<void(const QString& dir)> make;
    bool readOnly;
  } cases[] = {
      {"current", [](const QString& dir) { DatabaseSession(dir).open(); }, true},
      {"older, encrypted",
       [olderOwnerTable](const QString& dir) {
         // Opened once first so a key file exists; the database is then removed and recreated with
         // that key, holding only the older table.
         DatabaseSession(dir).open();
         const QString path = dir + QStringLiteral("/TRESORIA.DB3");
         QFile::remove(path);
         db::Connection older;
         // ReadPassphrase takes the database path and so reads the key stored for that file.
         older.open(path, ReadPassphrase(path), db::Connection::Mode::ReadWriteCreate);
         older.exec(QString::fromLatin1(olderOwnerTable));
       },
       false},
      {"older, plain",
       [olderOwnerTable](const QString& dir) {
         db::Connection older;
         // The plain case has no key file at all; openPlain makes an unencrypted database.
         older.openPlain(dir + QStringLiteral("/TRESORIA.DB3"));
         older.exec(QString::fromLatin1(olderOwnerTable));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QTemporaryDir dir;
    c.make(dir.path());
    DatabaseSession session(dir.path());
    ASSERT_NO_THROW(session.openForReading());
    EXPECT_EQ(session.connection().isReadOnly(), c.readOnly);
    // Whichever way it opened, every list can be read.
    EXPECT_NO_THROW(db::Statement(session.connection(),
                                  QStringLiteral("select HOST, PORT from MASTERPASSWORD, WEB"))
                        .exec());
  }
}

// Qt's User flags describe the current user's access and repeat the owner bits when the test runs
// as owner, so they are masked off to leave only owner, group and other bits.
QFile::Permissions ModeOf(const QString& path) {
  return QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// However a file came to be, under a usual umask, only its owner may read it.
TEST(DatabaseSessionTest, TheDatabaseIsItsOwnersAloneHoweverItCameToBe) {
  // Sets umask 022, under which new files would get group and other read; the guard puts back the
  // earlier mask when the test ends.
  const mode_t before = ::umask(022);
  const auto restore = qScopeGuard([before] { ::umask(before); });
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TRESORIA.DB3"));
  // The three opens run in order on one path: the first creates the file, and the other two find
  // it existing.
  const std::pair<const char*, std::function<void(DatabaseSession&)>> opens[] = {
      {"first start", [](DatabaseSession& session) { session.open(); }},
      {"opened again", [](DatabaseSession& session) { session.open(); }},
      {"opened for reading", [](DatabaseSession& session) { session.openForReading(); }},
  };
  for (const auto& [how, open] : opens) {
    SCOPED_TRACE(how);
    if (QFileInfo::exists(path)) {
      // Before each later open the file is made readable by group and others, so the check
      // afterwards shows that the open itself narrows the mode again.
      ASSERT_TRUE(QFile::setPermissions(path, kOwnerOnly | QFile::ReadGroup | QFile::ReadOther));
    }
    DatabaseSession session(dir.path());
    open(session);
    EXPECT_EQ(ModeOf(path), kOwnerOnly);
  }
}

// --- Replacing the database with a checked file --------------------------------

QString OwnerName(db::Connection& connection) {
  db::Statement owner(connection, QStringLiteral("select Name from MASTERPASSWORD"));
  return owner.next() ? owner.text(0) : QStringLiteral("<none>");
}

void Exec(db::Connection& connection, const char* sql) {
  connection.exec(QString::fromLatin1(sql));
}

class ReplaceTest : public ::testing::Test {
 public:  // the case table fills candidates
  // Every test starts with an open session whose owner row is named 'old', so the current data can
  // be told from a candidate's 'new'.
  void SetUp() override {
    session_.open();
    Exec(session_.connection(), "insert into MASTERPASSWORD (pass, Name) values ('h', 'old')");
  }

  QString candidate() const { return dir_.filePath(QStringLiteral(".candidate")); }
  // The dated copy lies in a Tresoria subfolder, which replaceWith must create; one refusal case
  // blocks it.
  QString datedCopy() const { return dir_.filePath(QStringLiteral("Tresoria/TRESORIA_1.DB3")); }

  // A database of this wallet's key, as another client's get or a backup brings it.
  void makeCandidate(const char* sql, const QString& passphrase) {
    db::Connection file;
    // An empty passphrase makes a plain, unencrypted file, as older versions left.
    if (passphrase.isEmpty()) {
      file.openPlain(candidate(), db::Connection::Mode::ReadWriteCreate);
    } else {
      file.open(candidate(), passphrase, db::Connection::Mode::ReadWriteCreate);
    }
    Exec(file, sql);
  }

  QTemporaryDir dir_;
  // Initialized from dir_, which works only because dir_ is declared first and members are built
  // in declaration order.
  DatabaseSession session_{dir_.path()};
};

TEST_F(ReplaceTest, AGoodFileTakesThePlaceKeepsTheOldOneAndTellsTheWindows) {
  struct Case {
    const char* name;
    bool plain;  // a file of an older version, not yet encrypted
  };
  // Each pass first sets the name back to 'old' and removes the previous pass's dated copy, since
  // the earlier replace left 'new' in place.
  for (const Case c : {Case{"encrypted", false}, Case{"plain, older version", true}}) {
    SCOPED_TRACE(c.name);
    Exec(session_.connection(), "update MASTERPASSWORD set Name = 'old'");
    QFile::remove(datedCopy());
    // An older file: no server columns yet, which the reopen must add.
    makeCandidate(
        "create table MASTERPASSWORD (pass Char(256) Not null, Name Char(200), Phone Char(100), "
        "EMAIL Char(400), Country Char(100), State Char(100), Province Char(100), City Char(200), "
        "Address Char(400), COMMENT CHAR(500)); insert into MASTERPASSWORD (pass, Name) values "
        "('h', 'new')",
        c.plain ? QString() : session_.passphrase());
    QSignalSpy replaced(&session_, &DatabaseSession::replaced);
    // Both readable by anyone, as a copy made by hand may be.
    const QFile::Permissions readable = kOwnerOnly | QFile::ReadGroup | QFile::ReadOther;
    // Both files are made readable by anyone, so the checks after the replace show it narrows the
    // new database and the dated copy to their owner.
    ASSERT_TRUE(QFile::setPermissions(candidate(), readable));
    ASSERT_TRUE(QFile::setPermissions(session_.databasePath(), readable));

    ASSERT_NO_THROW(session_.replaceWith(candidate(), datedCopy()));

    EXPECT_EQ(ModeOf(session_.databasePath()), kOwnerOnly);
    EXPECT_EQ(ModeOf(datedCopy()), kOwnerOnly);
    EXPECT_EQ(replaced.count(), 1);
    ASSERT_TRUE(session_.isOpen());
    EXPECT_EQ(OwnerName(session_.connection()), QStringLiteral("new"));
    // This select succeeds only if the reopen added HOST and PORT to the older table.
    EXPECT_NO_THROW(Exec(session_.connection(), "select HOST, PORT from MASTERPASSWORD"));
    // The candidate is moved, not copied: nothing is left under its name.
    EXPECT_FALSE(QFileInfo::exists(candidate()));
    db::Connection copy;
    // The dated copy holds the previous database, still under the session's passphrase.
    copy.open(datedCopy(), session_.passphrase(), db::Connection::Mode::ReadOnly);
    EXPECT_EQ(OwnerName(copy), QStringLiteral("old"));
  }
}

TEST_F(ReplaceTest, ARefusedFileChangesNothingAndTheDatabaseStaysOpen) {
  struct Case {
    const char* name;
    std::function<void(ReplaceTest&)> make;
  };
  // Each case makes a candidate that replaceWith must refuse, before or after its checks touch any
  // file.
  const Case cases[] = {
      {"another key",
       [](ReplaceTest& t) {
         t.makeCandidate(
             "create table MASTERPASSWORD (pass); insert into MASTERPASSWORD "
             "values ('x')",
             QStringLiteral("another pass phrase"));
       }},
      {"no MASTERPASSWORD",
       [](ReplaceTest& t) {
         t.makeCandidate("create table WEB (ID integer)", t.session_.passphrase());
       }},
      {"empty file",
       [](ReplaceTest& t) {
         QFile file(t.candidate());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
      {"not a database",
       [](ReplaceTest& t) {
         QFile file(t.candidate());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray(8192, 'x'));
       }},
      {"no folder for the dated copy",
       [](ReplaceTest& t) {
         t.makeCandidate(
             "create table MASTERPASSWORD (pass); insert into MASTERPASSWORD "
             "values ('x')",
             t.session_.passphrase());
         // A plain file stands where the Tresoria folder should be, so the dated copy cannot be
         // written although the candidate itself would pass.
         QFile inTheWay(QFileInfo(t.datedCopy()).absolutePath());
         ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(candidate());
    QFile::remove(datedCopy());
    c.make(*this);
    // The database bytes and the dated copy (empty when there is none) are taken before the
    // attempt, so the checks afterwards can prove that nothing on disk changed.
    QFile before(session_.databasePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    const QByteArray copyBefore = [&] {
      QFile copy(datedCopy());
      return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
    }();
    QSignalSpy replaced(&session_, &DatabaseSession::replaced);

    try {
      session_.replaceWith(candidate(), datedCopy());
      ADD_FAILURE() << "replaced";
    } catch (const Error& error) {
      EXPECT_FALSE(error.text().isEmpty());
    }

    EXPECT_EQ(replaced.count(), 0);
    ASSERT_TRUE(session_.isOpen());
    EXPECT_EQ(OwnerName(session_.connection()), QStringLiteral("old"));
    QFile after(session_.databasePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    QFile copy(datedCopy());
    EXPECT_EQ(copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray(), copyBefore);
  }
}

// What the session learns when it looks after each hand's work: its own writes
// are no news; another connection's commit is; a file renamed into its place is
// opened in the old one's stead.
TEST(DatabaseSessionTest, FollowingTheFileTellsOtherHandsWorkFromItsOwn) {
  const QTemporaryDir dir;
  DatabaseSession session(dir.path());
  session.open();
  // written counts changedElsewhere emissions across the whole test.
  QSignalSpy written(&session, &DatabaseSession::changedElsewhere);
  QSignalSpy replaced(&session, &DatabaseSession::replaced);
  using Change = DatabaseSession::OutsideChange;
  // Nothing has changed since the open, so followFile reports None.
  EXPECT_EQ(session.followFile(), Change::None);

  session.connection().exec(QStringLiteral("insert into WEB (NAME) values ('own')"));
  // A commit made through the session's own connection is not news.
  EXPECT_EQ(session.followFile(), Change::None);

  db::Connection other;
  // A second connection on the same file and key, so its commit counts as another hand's work.
  other.open(session.databasePath(), session.passphrase());
  other.exec(QStringLiteral("insert into WEB (NAME) values ('other')"));
  EXPECT_EQ(session.followFile(), Change::Written);
  // Each outside write is reported once; a call right after finds nothing new.
  EXPECT_EQ(session.followFile(), Change::None);

  other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
  // While the other connection holds an exclusive transaction, followFile reports Busy instead of
  // waiting or throwing.
  EXPECT_EQ(session.followFile(), Change::Busy);
  other.exec(QStringLiteral("ROLLBACK"));
  other.close();

  const QString copy = dir.filePath(QStringLiteral("copy.DB3"));
  // A changed copy is renamed over the database. A POSIX rename swaps the directory entry, so the
  // session still holds the old file until followFile notices and reopens.
  ASSERT_TRUE(QFile::copy(session.databasePath(), copy));
  {
    db::Connection changed;
    changed.open(copy, session.passphrase());
    changed.exec(QStringLiteral("delete from WEB"));
  }
  ASSERT_EQ(
      ::rename(copy.toLocal8Bit().constData(), session.databasePath().toLocal8Bit().constData()),
      0);
  EXPECT_EQ(session.followFile(), Change::Replaced);
  db::Statement count(session.connection(), QStringLiteral("select count(*) from WEB"));
  ASSERT_TRUE(count.next());
  // The reopened connection sees the copy's emptied WEB table.
  EXPECT_EQ(count.integer(0), 0);
  // Only the other connection's one commit raised changedElsewhere; the rename raised replaced
  // instead.
  EXPECT_EQ(written.count(), 1);
  EXPECT_EQ(replaced.count(), 1);
}

}  // namespace
}  // namespace tresoria
