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

  using namespace edit_row;
  const EditFields blank = LoadEditFields(connection_, RecordKind::BankAccount, noAmount);
  EXPECT_EQ(blank.rows[kName], QStringLiteral("Bank"));
  EXPECT_TRUE(blank.rows[kAmount].isEmpty());
  EXPECT_EQ(LoadEditFields(connection_, RecordKind::BankAccount, amount).rows[kAmount],
            QStringLiteral("12.5"));
  EXPECT_EQ(LoadEditFields(connection_, RecordKind::BankAccount, large).rows[kAmount],
            QStringLiteral("100000"));

  const EditFields cardFields = LoadEditFields(connection_, RecordKind::Card, card);
  EXPECT_EQ(cardFields.rows[kCardType], QStringLiteral("Visa"));
  EXPECT_EQ(cardFields.rows[kCardNumber], QStringLiteral("4111"));
  EXPECT_TRUE(cardFields.rows[kName].isEmpty());
  EXPECT_TRUE(cardFields.rows[kCvc].isEmpty());
  EXPECT_TRUE(cardFields.rows[kPin].isEmpty());

  // A record deleted meanwhile loads as an empty form rather than failing.
  const EditFields missing = LoadEditFields(connection_, RecordKind::Web, 999);
  EXPECT_EQ(missing.rows, EditFields{}.rows);
}

// Each kind's rows in the editor's order, then the notes.
EditFields Form(std::initializer_list<const char*> rows, const char* notes = "") {
  EditFields fields;
  int at = 0;
  for (const char* row : rows) {
    fields.rows[at++] = QString::fromUtf8(row);
  }
  fields.notes = QString::fromUtf8(notes);
  return fields;
}

TEST(EditorCheckTest, TheFirstFailedCheckWinsWithItsRow) {
  using namespace edit_row;
  struct Case {
    const char* name;
    RecordKind kind;
    EditFields fields;
    const char* message;  // none: accepted
    int row;
  };
  const char* nothing = "You did n\u043Et enter anything!";
  const Case cases[] = {
      {"web empty", RecordKind::Web, Form({}), nothing, kName},
      {"web blanks only", RecordKind::Web, Form({" ", "\t", "", "  "}, "notes count for nothing"),
       nothing, kName},
      {"web passwords differ", RecordKind::Web, Form({"Mail", "", "", "", "a", "b"}),
       "The password and confirm password are not the same!", kConfirmPassword},
      {"web password differs by a blank", RecordKind::Web, Form({"Mail", "", "", "", "a", "a "}),
       "The password and confirm password are not the same!", kConfirmPassword},
      {"web url alone", RecordKind::Web, Form({"", "example.com"}), nullptr, 0},
      {"card holder alone", RecordKind::Card, Form({"", "", "", "", "", "", "ANN"}),
       "Enter card type!", kCardType},
      {"card without number", RecordKind::Card, Form({"Visa card", "Visa", " "}),
       "Enter card number!", kCardNumber},
      {"card complete", RecordKind::Card, Form({"", "Visa", "4111"}), nullptr, 0},
      {"bank holder row is not shown", RecordKind::BankAccount,
       Form({"", "", "", "", "", "", "ANN"}), nothing, kName},
      {"bank without name", RecordKind::BankAccount, Form({"", "DE89"}), "Enter Name!", kName},
      {"bank comma amount", RecordKind::BankAccount, Form({"Bank", "", "", "", "12,50"}),
       "Invalid Ammout!", kAmount},
      {"bank point amount", RecordKind::BankAccount, Form({"Bank", "", "", "", "12.50"}), nullptr,
       0},
      {"bank blank amount", RecordKind::BankAccount, Form({"Bank", "", "", "", "  "}), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<EditProblem> problem = CheckEditFields(c.kind, c.fields);
    if (c.message == nullptr) {
      EXPECT_FALSE(problem.has_value()) << problem->message.toStdString();
      continue;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->message, QString::fromUtf8(c.message));
    EXPECT_EQ(problem->row, c.row);
  }
}

TEST_F(EditorFieldsTest, SavedRowsLandInTheirColumnsWithNullsWhereBlankMeansNone) {
  struct Case {
    const char* name;
    RecordKind kind;
    EditFields fields;
    const char* select;
    QStringList stored;
  };
  const Case cases[] = {
      {"web",
       RecordKind::Web,
       Form({"Mail", "mail.example.com", "ann@example.com", "ann", "pw", "pw"}, "n"),
       "select NAME, URL, EMAIL, USER, PASS, COMMENT from WEB",
       {"Mail|mail.example.com|ann@example.com|ann|pw|n"}},
      {"card, blank CVC and PIN",
       RecordKind::Card,
       Form({"Visa card", "Visa", "4111", "12/30", " ", "", "ANN"}, "c"),
       "select NAME, CARDTYPE, CARDNUMBER, CARDVALID, CVC, PIN, CARDHOLDER, COMMENT from "
       "CREDITCARD",
       {"Visa card|Visa|4111|12/30|<NULL>|<NULL>|ANN|c"}},
      {"card, CVC and PIN",
       RecordKind::Card,
       Form({"", "Visa", "4111", "", "123", "0042"}),
       "select CVC, PIN, NAME, CARDHOLDER from CREDITCARD",
       {"123|0042||"}},
      {"bank",
       RecordKind::BankAccount,
       Form({"Bank", "DE89", "COBADEFF", "EUR", "12.50", "Giro"}),
       "select NAME, IBAN, BIG, CURRENCY, AMOUNT, BANKTYPE, COMMENT from BANKACCOUNT",
       {"Bank|DE89|COBADEFF|EUR|12.5|Giro|"}},
      {"bank, blank amount",
       RecordKind::BankAccount,
       Form({"Bank", "", "", "", " "}),
       "select AMOUNT from BANKACCOUNT",
       {"<NULL>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection_.exec(
        QStringLiteral("delete from WEB; delete from CREDITCARD; delete from BANKACCOUNT"));
    ASSERT_NO_THROW(SaveEditFields(connection_, c.kind, c.fields, std::nullopt));
    EXPECT_EQ(rows(QString::fromLatin1(c.select)), c.stored);
  }
}

TEST_F(EditorFieldsTest, AnUpdateChangesOnlyItsRecordAndAClashChangesNothing) {
  using namespace edit_row;
  const std::int64_t first = Insert(
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('first', 'Visa', '1111')");
  Insert("insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('second', 'Visa', '2222')");

  EditFields edited = LoadEditFields(connection_, RecordKind::Card, first);
  edited.rows[kName] = QStringLiteral("first, renamed");
  ASSERT_NO_THROW(SaveEditFields(connection_, RecordKind::Card, edited, first));
  const QStringList after = {"first, renamed|1111", "second|2222"};
  EXPECT_EQ(rows(QStringLiteral("select NAME, CARDNUMBER from CREDITCARD order by ID")), after);

  // Copying the second card unchanged clashes with it on the unique index.
  const EditFields copy =
      LoadEditFields(connection_, RecordKind::Card, connection_.lastInsertRowId());
  try {
    SaveEditFields(connection_, RecordKind::Card, copy, std::nullopt);
    ADD_FAILURE() << "a duplicate card was stored";
  } catch (const db::DatabaseError& error) {
    EXPECT_EQ(SaveErrorMessage(error.text()), QStringLiteral("Record already exists!"));
  }
  EXPECT_EQ(rows(QStringLiteral("select NAME, CARDNUMBER from CREDITCARD order by ID")), after);
}

}  // namespace
}  // namespace tresoria
