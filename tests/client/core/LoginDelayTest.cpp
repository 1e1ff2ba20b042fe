/*
 * Checks the wait imposed after wrong master passwords: its doubling schedule, its persistence in
 * a file beside the database, and its behaviour when the clock goes back or the file is damaged.
 * Each LoginDelay is built fresh from the database path and a manual clock, so the tests act like
 * separate program runs that share only the file. The last test drives CheckMasterPassword with a
 * real password store.
 */
#include "ManualClock.h"
#include "client/core/LoginDelay.h"

#include "FileBytes.h"
#include "client/core/MasterPasswordStore.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/LocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

using std::chrono::seconds;

TEST(LoginDelayTest, EachWrongPasswordDoublesTheWaitUpToThirtySeconds) {
  const struct {
    int failures;
    int wait;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 30}, {7, 30}, {1000, 30}};
  for (const auto& entry : cases) {
    EXPECT_EQ(LoginDelay::DelayAfter(entry.failures), seconds(entry.wait)) << entry.failures;
  }
}

class LoginDelayFileTest : public ::testing::Test {
 protected:
  QString databasePath() const { return dir_.filePath(QStringLiteral("TRESORIA.DB3")); }
  // A new LoginDelay on every call, so state can carry over only through the file.
  LoginDelay delay() { return LoginDelay(databasePath(), clock_); }

  QTemporaryDir dir_;
  test::ManualClock clock_{QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC)};
};

TEST_F(LoginDelayFileTest, TheWaitOutlivesTheProgramAndEndsWithARightPassword) {
  delay().failed();
  delay().failed();
  delay().failed();
  // A new program run reads the same wait.
  EXPECT_EQ(delay().remaining(), seconds(4));
  clock_.advance(std::chrono::milliseconds(2500));
  EXPECT_EQ(delay().remaining(), seconds(2));  // 1.5 s left, shown as 2
  clock_.advance(std::chrono::seconds(2));
  EXPECT_EQ(delay().remaining(), seconds(0));
  // The file outlives the wait, and it lies in the database's folder.
  EXPECT_TRUE(QFile::exists(delay().path()));
  EXPECT_EQ(QFileInfo(delay().path()).dir(), QFileInfo(databasePath()).dir());

  delay().failed();
  // The fourth failure gives 8 s, so the count kept growing even after the previous wait ended.
  EXPECT_EQ(delay().remaining(), seconds(8));
  delay().succeeded();
  EXPECT_EQ(delay().remaining(), seconds(0));
  // succeeded removes the file, so the next failure starts again at 1 s.
  EXPECT_FALSE(QFile::exists(delay().path()));
  delay().failed();
  EXPECT_EQ(delay().remaining(), seconds(1));
}

TEST_F(LoginDelayFileTest, AClockSetBackOrADamagedFileNeverLocksTheOwnerOut) {
  for (int i = 0; i < 6; ++i) {
    delay().failed();
  }
  clock_.advance(-std::chrono::hours(24 * 365));  // set back
  // Even with the clock a year back, the wait stays at the 30 s cap for six failures and does not
  // grow.
  EXPECT_EQ(delay().remaining(), seconds(30));

  // An oversized count, an unreadable time, binary bytes and an empty file are each read as no
  // wait at all.
  for (const QByteArray& damaged :
       {QByteArray("failures 99999999999\nlast 2026-12-17T10:00:00Z\n"),
        QByteArray("failures 3\nlast yesterday\n"), QByteArray("\x00\x01", 2), QByteArray()}) {
    test::WriteBytes(delay().path(), damaged);
    EXPECT_EQ(delay().remaining(), seconds(0)) << damaged.toStdString();
  }
}

TEST_F(LoginDelayFileTest, OnlyAWrongPasswordCountsAndARightOneClears) {
  db::Connection connection;
  db::OpenLocalDatabase(connection, databasePath(), QStringLiteral("key"));
  MasterPasswordStore store(connection);
  LoginDelay wait = delay();
  EXPECT_EQ(CheckMasterPassword(store, wait, QStringLiteral("pw")), LoginResult::NoPasswordSet);
  // With no password saved, the check reports NoPasswordSet and no delay file is created.
  EXPECT_FALSE(QFile::exists(wait.path()));

  OwnerForm owner;
  owner.pass = owner.confirmPass = QStringLiteral("pw");
  owner.name = QStringLiteral("Owner");
  store.save(owner);
  EXPECT_EQ(CheckMasterPassword(store, wait, QStringLiteral("PW")), LoginResult::Invalid);
  EXPECT_EQ(CheckMasterPassword(store, wait, QStringLiteral("pw ")), LoginResult::Invalid);
  // Both a case change and a trailing space count as wrong, and two failures give 2 s.
  EXPECT_EQ(wait.remaining(), seconds(2));
  // The right password is accepted while 2 s are still pending, and the acceptance clears the
  // wait.
  EXPECT_EQ(CheckMasterPassword(store, wait, QStringLiteral("pw")), LoginResult::Accepted);
  EXPECT_EQ(wait.remaining(), seconds(0));
}

}  // namespace
}  // namespace tresoria
