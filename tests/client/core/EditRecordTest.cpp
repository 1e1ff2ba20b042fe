#include "EditRecord.h"

#include "Database.h"
#include "LocalDatabase.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

TEST(EditorSaveErrorTest, OnlyAUniqueClashBecomesRecordAlreadyExists) {
  const struct {
    const char* error;
    const char* shown;
  } cases[] = {
      {"UNIQUE constraint failed: BANKACCOUNT.IBAN", "Record already exists!"},
      {"UNIQUE constraint failed: CREDITCARD.CARDTYPE, CREDITCARD.CARDNUMBER",
       "Record already exists!"},
      {"unique constraint failed: x.y", "Record already exists!"},
      {"NOT NULL constraint failed: BANKACCOUNT.NAME",
       "NOT NULL constraint failed: BANKACCOUNT.NAME"},
      {"database is locked", "database is locked"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveErrorMessage(QString::fromLatin1(c.error)), QString::fromLatin1(c.shown))
        << c.error;
  }
}

class EditorFieldsTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
  }

  std::int64_t Insert(const QString& sql) {
    connection_.exec(sql);
    return connection_.lastInsertRowId();
  }
};

TEST_F(EditorFieldsTest, NullColumnsLoadAsEmptyTextAndAnAmountAsItsShortestText) {
  const std::int64_t noAmount =
      Insert("insert into BANKACCOUNT (NAME, IBAN, AMOUNT) values ('Bank', 'DE1', NULL)");
  const std::int64_t amount =
      Insert("insert into BANKACCOUNT (NAME, IBAN, AMOUNT) values ('Bank', 'DE2', 12.50)");
  const std::int64_t large =
      Insert("insert into BANKACCOUNT (NAME, IBAN, AMOUNT) values ('Bank', 'DE3', 100000)");
  const std::int64_t card = Insert(
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER, CVC, PIN) values "
      "(NULL, 'Visa', '4111', NULL, NULL)");

  const EditFields blank = LoadEditFields(connection_, RecordKind::BankAccount, noAmount);
  EXPECT_EQ(blank.name, QStringLiteral("Bank"));
  EXPECT_TRUE(blank.pass.isEmpty());
  EXPECT_EQ(LoadEditFields(connection_, RecordKind::BankAccount, amount).pass,
            QStringLiteral("12.5"));
  EXPECT_EQ(LoadEditFields(connection_, RecordKind::BankAccount, large).pass,
            QStringLiteral("100000"));

  const EditFields cardFields = LoadEditFields(connection_, RecordKind::Card, card);
  EXPECT_EQ(cardFields.url, QStringLiteral("Visa"));
  EXPECT_EQ(cardFields.email, QStringLiteral("4111"));
  EXPECT_TRUE(cardFields.name.isEmpty());
  EXPECT_TRUE(cardFields.pass.isEmpty());
  EXPECT_TRUE(cardFields.confirmPass.isEmpty());

  // A record deleted meanwhile loads as an empty form rather than failing.
  const EditFields missing = LoadEditFields(connection_, RecordKind::Web, 999);
  EXPECT_TRUE(missing.name.isEmpty());
  EXPECT_TRUE(missing.url.isEmpty());
}

}  // namespace
}  // namespace tresoria
