/*
 * Tests the record editor's functions on a fresh database from test::FreshDatabaseTest.
 * SaveErrorMessage turns a database error into the text shown, and LoadForm reads one row of a
 * RecordKind into a RecordForm. CheckForm validates a form and names the field at fault, and
 * SaveForm inserts when given no EditedRecord and updates otherwise. An edit follows a fixed
 * order: LoadForm, then setText, then SaveForm with the EditedRecord kept from the load. Keeping
 * that record lets the save refuse a row that another program changed in between.
 */
#include "client/core/EditRecord.h"

#include "TestSupport.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

// A UNIQUE constraint failure, whatever its letter case or columns, becomes the one shown text;
// every other error text, the empty one included, passes through as it is.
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
    // A fatal failure in the base SetUp only returns from it, so this check keeps the fixture from
    // going on with a half-made database.
    ASSERT_FALSE(HasFatalFailure());
  }

  // Runs one insert and gives the row ID it created.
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

  const QString kAmount = QStringLiteral("AMOUNT");
  // A NULL AMOUNT loads as empty text, not "0".
  const RecordForm blank = LoadForm(connection_, RecordKind::BankAccount, noAmount);
  EXPECT_EQ(blank.text(QStringLiteral("NAME")), QStringLiteral("Bank"));
  EXPECT_TRUE(blank.text(kAmount).isEmpty());
  // 12.50 loads as "12.5", and 100000 stays "100000" rather than an exponent form.
  EXPECT_EQ(LoadForm(connection_, RecordKind::BankAccount, amount).text(kAmount),
            QStringLiteral("12.5"));
  EXPECT_EQ(LoadForm(connection_, RecordKind::BankAccount, large).text(kAmount),
            QStringLiteral("100000"));

  const RecordForm cardForm = LoadForm(connection_, RecordKind::Card, card);
  EXPECT_EQ(cardForm.text(QStringLiteral("CARDTYPE")), QStringLiteral("Visa"));
  EXPECT_EQ(cardForm.text(QStringLiteral("CARDNUMBER")), QStringLiteral("4111"));
  // NAME, CVC and PIN were inserted as NULL, so each loads as empty text.
  for (const char* empty : {"Name", "CVC", "PIN"}) {
    EXPECT_TRUE(cardForm.text(QLatin1String(empty)).isEmpty()) << empty;
  }

  // A record deleted meanwhile loads as an empty form rather than failing.
  const RecordForm missing = LoadForm(connection_, RecordKind::Web, 999);
  for (const QString& text : missing.texts) {
    EXPECT_TRUE(text.isEmpty());
  }
  EXPECT_TRUE(missing.confirmPassword.isEmpty());
}

// A form of `kind` with the given column texts; "confirm" is the password
// typed again.
RecordForm Form(RecordKind kind, std::initializer_list<std::pair<const char*, const char*>> texts) {
  RecordForm form;
  form.kind = kind;
  for (const auto& [column, text] : texts) {
    // "confirm" is no column; it fills confirmPassword, and every other pair goes through setText.
    if (QLatin1String(column) == QLatin1String("confirm")) {
      form.confirmPassword = QString::fromUtf8(text);
    } else {
      form.setText(QLatin1String(column), QString::fromUtf8(text));
    }
  }
  return form;
}

TEST(EditorCheckTest, TheFirstFailedCheckWinsWithItsField) {
  using K = RecordKind;
  struct Case {
    const char* name;
    RecordForm form;
    const char* message;  // none: accepted
    QString field;
  };
  // Each case names the first check that fails and the field it points at; a null message means
  // CheckForm returns nothing.
  const char* nothing = "You did n\u043Et enter anything!";
  const QString name = QStringLiteral("NAME");
  const Case cases[] = {
      {"web empty", Form(K::Web, {}), nothing, name},
      {"web blanks only",
       Form(K::Web,
            {{"NAME", " "}, {"URL", "\t"}, {"USER", "  "}, {"COMMENT", "notes count for nothing"}}),
       nothing, name},
      {"web passwords differ", Form(K::Web, {{"NAME", "Mail"}, {"PASS", "a"}, {"confirm", "b"}}),
       "The password and confirm password are not the same!", kConfirmPasswordField},
      {"web password differs by a blank",
       Form(K::Web, {{"NAME", "Mail"}, {"PASS", "a"}, {"confirm", "a "}}),
       "The password and confirm password are not the same!", kConfirmPasswordField},
      {"web url alone", Form(K::Web, {{"URL", "example.com"}}), nullptr, {}},
      {"card holder alone", Form(K::Card, {{"CARDHOLDER", "ANN"}}), "Enter card type!",
       QStringLiteral("CARDTYPE")},
      {"card without number", Form(K::Card, {{"Name", "Visa card"}, {"CARDTYPE", "Visa"}}),
       "Enter card number!", QStringLiteral("CARDNUMBER")},
      {"card complete", Form(K::Card, {{"CARDTYPE", "Visa"}, {"CARDNUMBER", "4111"}}), nullptr, {}},
      {"bank notes alone", Form(K::BankAccount, {{"COMMENT", "a note"}}), nothing, name},
      {"bank without name", Form(K::BankAccount, {{"IBAN", "DE89"}}), "Enter Name!", name},
      {"bank comma amount", Form(K::BankAccount, {{"NAME", "Bank"}, {"AMOUNT", "12,50"}}),
       "Invalid Ammout!", QStringLiteral("AMOUNT")},
      {"bank point amount",
       Form(K::BankAccount, {{"NAME", "Bank"}, {"AMOUNT", "12.50"}}),
       nullptr,
       {}},
      {"bank blank amount",
       Form(K::BankAccount, {{"NAME", "Bank"}, {"AMOUNT", "  "}}),
       nullptr,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<EditProblem> problem = CheckForm(c.form);
    if (c.message == nullptr) {
      // gtest evaluates the streamed text only when the expectation fails, that is only when
      // problem holds a value.
      EXPECT_FALSE(problem.has_value()) << problem->message.toStdString();
      continue;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->message, QString::fromUtf8(c.message));
    EXPECT_EQ(problem->field, c.field);
  }
}

TEST_F(EditorFieldsTest, SavedRowsLandInTheirColumnsWithNullsWhereBlankMeansNone) {
  struct Case {
    const char* name;
    RecordForm form;
    const char* select;
    QStringList stored;
  };
  // Rows come back joined by '|' with <NULL> for NULL. A blank CVC or PIN is stored as NULL, but
  // an empty NAME, CARDHOLDER or COMMENT is stored as empty text. "0042" keeps its leading zeros,
  // and "12.50" is stored as 12.5.
  const Case cases[] = {
      {"web",
       Form(RecordKind::Web, {{"NAME", "Mail"},
                              {"URL", "mail.example.com"},
                              {"EMAIL", "ann@example.com"},
                              {"USER", "ann"},
                              {"PASS", "pw"},
                              {"confirm", "pw"},
                              {"COMMENT", "n"}}),
       "select NAME, URL, EMAIL, USER, PASS, COMMENT from WEB",
       {"Mail|mail.example.com|ann@example.com|ann|pw|n"}},
      {"card, blank CVC and PIN",
       Form(RecordKind::Card, {{"Name", "Visa card"},
                               {"CARDTYPE", "Visa"},
                               {"CARDNUMBER", "4111"},
                               {"CARDVALID", "12/30"},
                               {"CVC", " "},
                               {"PIN", ""},
                               {"CARDHOLDER", "ANN"},
                               {"COMMENT", "c"}}),
       "select NAME, CARDTYPE, CARDNUMBER, CARDVALID, CVC, PIN, CARDHOLDER, COMMENT from "
       "CREDITCARD",
       {"Visa card|Visa|4111|12/30|<NULL>|<NULL>|ANN|c"}},
      {"card, CVC and PIN",
       Form(RecordKind::Card, {{"Name", ""},
                               {"CARDTYPE", "Visa"},
                               {"CARDNUMBER", "4111"},
                               {"CVC", "123"},
                               {"PIN", "0042"},
                               {"CARDHOLDER", ""}}),
       "select CVC, PIN, NAME, CARDHOLDER from CREDITCARD",
       {"123|0042||"}},
      {"bank",
       Form(RecordKind::BankAccount, {{"NAME", "Bank"},
                                      {"IBAN", "DE89"},
                                      {"BIG", "COBADEFF"},
                                      {"CURRENCY", "EUR"},
                                      {"AMOUNT", "12.50"},
                                      {"BANKTYPE", "Giro"},
                                      {"COMMENT", ""}}),
       "select NAME, IBAN, BIG, CURRENCY, AMOUNT, BANKTYPE, COMMENT from BANKACCOUNT",
       {"Bank|DE89|COBADEFF|EUR|12.5|Giro|"}},
      {"bank, blank amount",
       Form(RecordKind::BankAccount, {{"NAME", "Bank"}, {"AMOUNT", " "}}),
       "select AMOUNT from BANKACCOUNT",
       {"<NULL>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables, so its select returns only the row it saved.
    connection_.exec(
        QStringLiteral("delete from WEB; delete from CREDITCARD; delete from BANKACCOUNT"));
    ASSERT_NO_THROW(SaveForm(connection_, c.form, std::nullopt));
    EXPECT_EQ(rows(QString::fromLatin1(c.select)), c.stored);
  }
}

TEST_F(EditorFieldsTest, AnUpdateChangesOnlyItsRecordAndAClashChangesNothing) {
  const std::int64_t first = Insert(
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('first', 'Visa', '1111')");
  Insert("insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('second', 'Visa', '2222')");

  RecordForm edited = LoadForm(connection_, RecordKind::Card, first);
  // The loaded form is kept before the rename so SaveForm can compare it with the row.
  const EditedRecord loaded{first, edited};
  edited.setText(QStringLiteral("NAME"), QStringLiteral("first, renamed"));
  ASSERT_NO_THROW(SaveForm(connection_, edited, loaded));
  const QStringList after = {"first, renamed|1111", "second|2222"};
  EXPECT_EQ(rows(QStringLiteral("select NAME, CARDNUMBER from CREDITCARD order by ID")), after);

  // Copying the second card unchanged clashes with it on the unique index.
  const RecordForm copy = LoadForm(connection_, RecordKind::Card, connection_.lastInsertRowId());
  try {
    SaveForm(connection_, copy, std::nullopt);
    ADD_FAILURE() << "a duplicate card was stored";
  } catch (const db::DatabaseError& error) {
    // The DatabaseError carries SQLite's raw text, and SaveErrorMessage turns the clash into the
    // shown message.
    EXPECT_EQ(SaveErrorMessage(error.text()), QStringLiteral("Record already exists!"));
  }
  // The refused insert left both rows as they were.
  EXPECT_EQ(rows(QStringLiteral("select NAME, CARDNUMBER from CREDITCARD order by ID")), after);
}

// What another program did between the editor's load and its Save; an update
// over any of it would drop that change, or write into another record.
TEST_F(EditorFieldsTest, ASaveOverARecordChangedElsewhereStoresNothing) {
  const struct {
    const char* what;
    const char* elsewhere;
    SaveOutcome outcome;
    QStringList stored;
  } cases[] = {
      {"nothing", "", SaveOutcome::Saved, {"1|typed here|1111"}},
      {"removed", "delete from CREDITCARD", SaveOutcome::ChangedElsewhere, {}},
      {"renamed",
       "update CREDITCARD set NAME = 'renamed there'",
       SaveOutcome::ChangedElsewhere,
       {"1|renamed there|1111"}},
      {"notes changed",
       "update CREDITCARD set COMMENT = 'noted there'",
       SaveOutcome::ChangedElsewhere,
       {"1|Visa|1111"}},
      {"replaced by an import that reused the ID",
       "delete from CREDITCARD; insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) "
       "values (1, 'Master', 'MC', '5555')",
       SaveOutcome::ChangedElsewhere,
       {"1|Master|5555"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same single card with ID 1.
    connection_.exec(QStringLiteral(
        "delete from CREDITCARD; insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) "
        "values (1, 'Visa', 'VISA', '1111')"));
    const EditedRecord edited{1, LoadForm(connection_, RecordKind::Card, 1)};
    // An empty elsewhere text means nothing else happened before the save.
    if (*c.elsewhere != '\0') {
      connection_.exec(QString::fromLatin1(c.elsewhere));
    }
    RecordForm typed = edited.loaded;
    typed.setText(QStringLiteral("NAME"), QStringLiteral("typed here"));
    EXPECT_EQ(SaveForm(connection_, typed, edited), c.outcome);
    // Whatever the outcome, SaveForm leaves no transaction open.
    EXPECT_FALSE(connection_.inTransaction());
    EXPECT_EQ(
        test::Rows(connection_, QStringLiteral("select ID, NAME, CARDNUMBER from CREDITCARD")),
        c.stored);
  }
}

}  // namespace
}  // namespace tresoria
