#include "client/core/PasswordHash.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace tresoria {
namespace {

using test::U;

// Every hash and every check costs a noticeable fraction of a second, so each
// test makes only the ones it needs.
class PasswordHashTest : public ::testing::Test {
 protected:
  // The suite's main runs at the least cost; these tests are about the real one.
  void SetUp() override { SetHashCost(HashCost::Interactive); }
  void TearDown() override { SetHashCost(HashCost::LeastForTests); }
};

TEST_F(PasswordHashTest, HashIsSaltedArgon2id) {
  const QString first = HashPassword("secret");
  const QString second = HashPassword("secret");
  EXPECT_TRUE(first.startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << first.toStdString();
  EXPECT_FALSE(first.contains("secret"));
  EXPECT_TRUE(IsPasswordHash(first));
  EXPECT_NE(first, second);
  EXPECT_TRUE(VerifyPassword("secret", first));
  EXPECT_TRUE(VerifyPassword("secret", second));
}

// Test runs may choose the least cost; a hash keeps its cost, so it verifies
// whatever the cost in force.
TEST_F(PasswordHashTest, TheLeastCostIsForTestsOnlyAndHashesStayVerifiable) {
  SetHashCost(HashCost::LeastForTests);
  const QString cheap = HashPassword("secret");
  SetHashCost(HashCost::Interactive);
  EXPECT_TRUE(cheap.startsWith("$argon2id$v=19$m=8,t=1,p=1$")) << cheap.toStdString();
  EXPECT_TRUE(VerifyPassword("secret", cheap));
  EXPECT_FALSE(VerifyPassword("Secret", cheap));
}

TEST_F(PasswordHashTest, VerifyIsExactAndCaseSensitive) {
  const QString hash = HashPassword("secret");
  for (const char* typed : {"Secret", "secret ", " secret", ""}) {
    SCOPED_TRACE(testing::Message() << "'" << typed << "'");
    EXPECT_FALSE(VerifyPassword(typed, hash));
  }
}

TEST_F(PasswordHashTest, PlainTextIsNotAHash) {
  for (const char* text : {"secret", "", "old secret", "argon2id", "$ARGON2ID$v=19$"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(IsPasswordHash(text));
  }
  // A password kept as typed must never verify as if it were a hash.
  EXPECT_FALSE(VerifyPassword("secret", "secret"));
  EXPECT_FALSE(VerifyPassword("", ""));
}

// A lossy text conversion would make any two Cyrillic words of equal length
// verify against each other.
TEST_F(PasswordHashTest, NonLatinPasswordsAreComparedExactly) {
  const QString hash = HashPassword(U(u"\u043F\u0430\u0440\u043E\u043B\u044C \u00FC"));
  EXPECT_TRUE(VerifyPassword(U(u"\u043F\u0430\u0440\u043E\u043B\u044C \u00FC"), hash));
  EXPECT_FALSE(VerifyPassword(U(u"\u0441\u0435\u043A\u0440\u0435\u0442 \u00FC"), hash));
}

}  // namespace
}  // namespace tresoria
