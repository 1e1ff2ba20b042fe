// The other suites write their files at the tests' least key cost. Here the
// programs' own cost: every way a wallet comes to be encrypted derives its key
// with the cipher's standard rounds, and the page check agrees with them.

#include "KeyCost.h"
#include "TestSupport.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"
#include "common/PageAuthenticator.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria::db {
namespace {

using test::kOtherPassphrase;
using test::kPassphrase;
using test::ReadBytes;

// Opens `path` keyed through the engine's own statements with the rounds
// given here, so that it proves what a file holds, whatever the cost in force.
bool OpensWithRounds(const QString& path, const QString& passphrase, int rounds) {
  Connection connection;
  connection.openPlain(path, Connection::Mode::ReadOnly);
  QString escaped = passphrase;
  escaped.replace(QLatin1Char('\''), QLatin1String("''"));
  connection.exec(QStringLiteral("PRAGMA key = '%1'").arg(escaped));
  if (connection.cipherMajorVersion() >= 4) {
    connection.exec(QStringLiteral("PRAGMA cipher_compatibility = 3"));
  }
  connection.exec(QStringLiteral("PRAGMA kdf_iter = %1").arg(rounds));
  try {
    Statement probe(connection, QStringLiteral("SELECT count(*) FROM MASTERPASSWORD"));
    return probe.next();
  } catch (const DatabaseError&) {
    return false;
  }
}

class KeyCostTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString path_ = dir_.filePath(QString::fromLatin1(kDatabaseFileName));
};

TEST_F(KeyCostTest, TheProgramsDeriveTheStandardRounds) {
  EXPECT_EQ(kStandardKeyIterations, 64000);
  const test::StandardKeyCost standard;
  EXPECT_EQ(KeyIterations(), kStandardKeyIterations);
}

TEST_F(KeyCostTest, ANewWalletOpensOnlyWithTheStandardRounds) {
  {
    const test::StandardKeyCost standard;
    Connection connection;
    ASSERT_NO_THROW(OpenLocalDatabase(connection, path_, kPassphrase));
    connection.close();
    EXPECT_NO_THROW(CheckDatabaseFile(path_, kPassphrase));
  }
  EXPECT_TRUE(OpensWithRounds(path_, kPassphrase, kStandardKeyIterations));
  EXPECT_FALSE(OpensWithRounds(path_, kPassphrase, KeyIterations()));
  EXPECT_FALSE(OpensWithRounds(path_, kOtherPassphrase, kStandardKeyIterations));
}

TEST_F(KeyCostTest, APlainFileIsEncryptedWithTheStandardRounds) {
  test::MakePlainDatabase(path_, QStringLiteral("CREATE TABLE MASTERPASSWORD (pass TEXT)"));
  {
    const test::StandardKeyCost standard;
    Connection connection;
    ASSERT_NO_THROW(OpenLocalDatabase(connection, path_, kPassphrase));
  }
  EXPECT_TRUE(OpensWithRounds(path_, kPassphrase, kStandardKeyIterations));
  EXPECT_FALSE(OpensWithRounds(path_, kPassphrase, KeyIterations()));
}

TEST_F(KeyCostTest, ThePageCheckAgreesWithTheStandardRounds) {
  const test::StandardKeyCost standard;
  {
    Connection connection;
    ASSERT_NO_THROW(OpenLocalDatabase(connection, path_, kPassphrase));
    connection.exec(
        QStringLiteral("INSERT INTO MASTERPASSWORD (pass, USERNAME) VALUES ('h', 'u')"));
  }
  const QByteArray wallet = ReadBytes(path_);
  PageAuthenticator pages(kPassphrase);
  pages.add(wallet.constData(), wallet.size());
  const PageCheck check = pages.result();
  ASSERT_EQ(check.outcome, PageCheck::Outcome::Sound);
  // The key it hands on opens the file without deriving it again.
  EXPECT_NO_THROW(CheckWholeDatabase(path_, kPassphrase, check));

  PageAuthenticator foreign(kOtherPassphrase);
  foreign.add(wallet.constData(), wallet.size());
  EXPECT_EQ(foreign.result().outcome, PageCheck::Outcome::Damaged);
}

}  // namespace
}  // namespace tresoria::db
