/*
 * Tests the owner form's checks and the single-row MASTERPASSWORD store, using a real database
 * file opened with a passphrase in a temporary directory. The check cases run as a parameterized
 * suite. Each case gives a form, whether an owner password already exists, and the first problem
 * expected, and ExpectOutcome maps that outcome to the exact message and field. The fixture opens
 * the file in SetUp and shares one connection with the store. Reopen closes and reopens it, so
 * later reads come from the file. The storage tests cover hashing, NULL for blank country and
 * port, replacing the one row, keeping a stored hash, hashing plain-text passwords on login or
 * save, and leaving the row as it was when a save fails.
 */
#include "client/core/MasterPasswordStore.h"

#include "TestSupport.h"
#include "client/core/PasswordHash.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tresoria {

// Readable failures for the store's results.
inline void PrintTo(LoginResult result, std::ostream* os) {
  // The enum's integer value indexes this array, so the names must stay in the enumerators' order
  // and every enumerator needs an entry.
  constexpr const char* kNames[] = {"NoPasswordSet", "Invalid", "Accepted"};
  *os << kNames[static_cast<int>(result)];
}
// Indexed by the OwnerField value in the same way, so the order and count must match the
// enumerators.
inline void PrintTo(OwnerField field, std::ostream* os) {
  constexpr const char* kNames[] = {"Pass", "ConfirmPass", "Name", "Port"};
  *os << kNames[static_cast<int>(field)];
}

namespace {

using test::U;

// --- Checking the typed form ----------------------------------------------------

enum class Outcome { Passes, NothingEntered, EnterPassword, NotSame, InvalidPort, PortOutOfRange };

// The label becomes the test instance name through the lambda given to INSTANTIATE_TEST_SUITE_P.
// gtest needs it to be unique and made only of letters, digits and underscores.
struct CheckCase {
  const char* label;
  OwnerForm form;
  bool ownerExists;
  Outcome expected;
};

// A Passes outcome demands no problem at all. Every other outcome first requires a problem, then
// compares its exact message and the field it points at. PortOutOfRange only requires a non-blank
// message, because its wording is not fixed here.
void ExpectOutcome(const std::optional<OwnerFormProblem>& problem, Outcome expected) {
  if (expected == Outcome::Passes) {
    // gtest builds the streamed text only when the expectation fails, which means a problem
    // exists, so this dereference never reaches an empty optional.
    EXPECT_FALSE(problem.has_value()) << problem->message.toStdString();
    return;
  }
  // ASSERT_TRUE returns from this helper only. The calling test is marked failed, but the switch
  // below cannot dereference an empty optional.
  ASSERT_TRUE(problem.has_value());
  switch (expected) {
    case Outcome::NothingEntered:
      // The "o" of "not" is the Cyrillic U+043E in this message, on purpose.
      EXPECT_EQ(problem->message, U(u"You did n\u043Et enter anything!"));
      EXPECT_EQ(problem->field, OwnerField::Name);
      break;
    case Outcome::EnterPassword:
      EXPECT_EQ(problem->message, "Enter password!");
      EXPECT_EQ(problem->field, OwnerField::Pass);
      break;
    case Outcome::NotSame:
      EXPECT_EQ(problem->message, "The password and confirm password are not the same!");
      EXPECT_EQ(problem->field, OwnerField::ConfirmPass);
      break;
    case Outcome::InvalidPort:
      EXPECT_EQ(problem->message, "Invalid Port!");
      EXPECT_EQ(problem->field, OwnerField::Port);
      break;
    case Outcome::PortOutOfRange:
      EXPECT_FALSE(problem->message.trimmed().isEmpty());
      EXPECT_EQ(problem->field, OwnerField::Port);
      break;
    // Passes was handled at the top; it is listed so the switch names every enumerator.
    case Outcome::Passes:
      break;
  }
}

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.label;
}

class OwnerFormCheckTest : public ::testing::TestWithParam<CheckCase> {};

// Only the first problem is reported. For example, MismatchBeforeBadPort has both a password
// mismatch and port "abc", and it must report NotSame.
TEST_P(OwnerFormCheckTest, FirstFailedCheckWins) {
  const CheckCase& c = GetParam();
  ExpectOutcome(MasterPasswordStore::check(c.form, c.ownerExists), c.expected);
}

// The order the cases imply is: nothing entered, then a missing password, then a mismatched
// confirmation, then the port. A typed password counts as entered, but notes and server fields do
// not. An existing owner lets empty password fields pass, but fields holding only blanks still
// count as no password. The comparison is exact ("pw" against "pw " fails), while the same outer
// blanks on both sides pass. The port is trimmed and must lie in 1..65535, and an empty or blank
// port passes.
const CheckCase kCheckCases[] = {
    {"EmptyForm", {}, false, Outcome::NothingEntered},
    // The kept password counts as entered, as it did when the window showed it.
    {"EmptyFormOwnerExists", {}, true, Outcome::Passes},
    {"OnlyBlanks",
     {.pass = " ",
      .confirmPass = "\t",
      .name = "  ",
      .phone = " ",
      .email = " ",
      .country = " ",
      .state = " ",
      .province = " ",
      .city = " ",
      .address = "\n"},
     false,
     Outcome::NothingEntered},
    {"OnlyNotes", {.notes = "a note"}, false, Outcome::NothingEntered},
    {"OnlyServerFields",
     {.host = "sync.example.org", .port = "8080", .user = "ann", .password = "pw"},
     false,
     Outcome::NothingEntered},
    {"OnlyServerFieldsWithBadPort", {.host = "h", .port = "abc"}, false, Outcome::NothingEntered},
    {"OnlyPasswordPair", {.pass = "pw", .confirmPass = "pw"}, false, Outcome::Passes},
    {"OnlyPassTyped", {.pass = "pw"}, false, Outcome::NotSame},
    {"OnlyConfirmTyped", {.confirmPass = "pw"}, false, Outcome::EnterPassword},
    {"BlankPassword",
     {.pass = "   ", .confirmPass = "   ", .name = "Ann"},
     false,
     Outcome::EnterPassword},
    {"BlankPasswordOwnerExists",
     {.pass = "   ", .confirmPass = "   ", .name = "Ann"},
     true,
     Outcome::EnterPassword},
    {"EmptyPasswordNoOwner", {.name = "Ann"}, false, Outcome::EnterPassword},
    {"EmptyPasswordOwnerExistsKeepsStored", {.name = "Ann"}, true, Outcome::Passes},
    {"OnlyConfirmOwnerExists", {.confirmPass = "pw", .name = "Ann"}, true, Outcome::EnterPassword},
    {"OnlyPassOwnerExists", {.pass = "pw", .name = "Ann"}, true, Outcome::NotSame},
    {"ConfirmHasTrailingBlank",
     {.pass = "pw", .confirmPass = "pw ", .name = "Ann"},
     false,
     Outcome::NotSame},
    {"ConfirmDiffersInCase",
     {.pass = "pw", .confirmPass = "PW", .name = "Ann"},
     false,
     Outcome::NotSame},
    {"PasswordWithOuterBlanks",
     {.pass = " pw ", .confirmPass = " pw ", .name = "Ann"},
     false,
     Outcome::Passes},
    {"MismatchBeforeBadPort",
     {.pass = "pw", .confirmPass = "px", .name = "Ann", .port = "abc"},
     false,
     Outcome::NotSame},
    {"PortNotANumber",
     {.pass = "pw", .confirmPass = "pw", .port = "abc"},
     false,
     Outcome::InvalidPort},
    {"PortWithLetters",
     {.pass = "pw", .confirmPass = "pw", .port = "80a"},
     false,
     Outcome::InvalidPort},
    {"PortWithFraction",
     {.pass = "pw", .confirmPass = "pw", .port = "80.5"},
     false,
     Outcome::InvalidPort},
    {"PortZero", {.pass = "pw", .confirmPass = "pw", .port = "0"}, false, Outcome::PortOutOfRange},
    {"PortAboveRange",
     {.pass = "pw", .confirmPass = "pw", .port = "65536"},
     false,
     Outcome::PortOutOfRange},
    {"PortFarAboveRange",
     {.pass = "pw", .confirmPass = "pw", .port = "99999"},
     false,
     Outcome::PortOutOfRange},
    {"PortNegative",
     {.pass = "pw", .confirmPass = "pw", .port = "-1"},
     false,
     Outcome::PortOutOfRange},
    {"PortLowest", {.pass = "pw", .confirmPass = "pw", .port = "1"}, false, Outcome::Passes},
    {"PortHighest", {.pass = "pw", .confirmPass = "pw", .port = "65535"}, false, Outcome::Passes},
    {"PortWithBlanks",
     {.pass = "pw", .confirmPass = "pw", .port = " 8080 "},
     false,
     Outcome::Passes},
    {"PortEmpty", {.pass = "pw", .confirmPass = "pw", .port = ""}, false, Outcome::Passes},
    {"PortBlank", {.pass = "pw", .confirmPass = "pw", .port = "   "}, false, Outcome::Passes},
    {"KeptPasswordStillChecksPort",
     {.name = "Ann", .port = "70000"},
     true,
     Outcome::PortOutOfRange},
};

// Each instance is named after its label, for example
// Cases/OwnerFormCheckTest.FirstFailedCheckWins/PortZero.
INSTANTIATE_TEST_SUITE_P(Cases, OwnerFormCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Which fields count as "something entered": the owner's details do, the notes
// and the server settings do not.
TEST(OwnerFormCountedFieldsTest, OnlyOwnerDetailsCountAsEntered) {
  // Pointers to members let one loop set each field alone on an otherwise empty form.
  QString OwnerForm::*const counted[] = {
      &OwnerForm::name,  &OwnerForm::phone,    &OwnerForm::email, &OwnerForm::country,
      &OwnerForm::state, &OwnerForm::province, &OwnerForm::city,  &OwnerForm::address};
  QString OwnerForm::*const ignored[] = {&OwnerForm::notes, &OwnerForm::host, &OwnerForm::port,
                                         &OwnerForm::user, &OwnerForm::password};
  for (const auto field : counted) {
    OwnerForm form;
    form.*field = "x";
    SCOPED_TRACE("counted field");
    // A counted field alone gets past the nothing-entered check and stops at the missing password,
    // which shows that it counted.
    ExpectOutcome(MasterPasswordStore::check(form, false), Outcome::EnterPassword);
  }
  for (const auto field : ignored) {
    OwnerForm form;
    form.*field = "1";
    SCOPED_TRACE("ignored field");
    // Each ignored field alone still gives NothingEntered. The value "1" is also a valid port, so
    // a port problem cannot hide the result.
    ExpectOutcome(MasterPasswordStore::check(form, false), Outcome::NothingEntered);
  }
}

// --- The stored row -------------------------------------------------------------

const QString kPassphrase = QStringLiteral("Kx0oH3fC2iT1nO2oX3kL9jP");

// The outer blanks, tab, newline and non-ASCII letter test that save keeps the text as typed. The
// port " 8080 " tests trimming to an integer.
OwnerForm FullForm() {
  return {.pass = "Horse battery 9",
          .confirmPass = "Horse battery 9",
          .name = "  Ann Lee  ",
          .phone = "+49 30 1234",
          .email = "ann@example.org",
          .country = "Chad",
          .state = "Berlin",
          .province = "Mitte",
          .city = U(u"Z\u00FCrich"),
          .address = "Main St 1\nFlat 2",
          .notes = "spare key\twith neighbour ",
          .host = "sync.example.org",
          .port = " 8080 ",
          .user = "ann",
          .password = "Server pw "};
}

class MasterPasswordStoreTest : public ::testing::Test {
 protected:
  // An ASSERT failing in SetUp skips the test body, so no test runs without a temporary directory
  // and an open database.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_NO_THROW(db::OpenLocalDatabase(connection_, path_, kPassphrase));
  }

  // What is checked then is what reached the file.
  void Reopen() {
    // Same path and passphrase as SetUp, so the store sees the same file through the same
    // connection object.
    connection_.close();
    connection_.open(path_, kPassphrase);
  }

  // Each row as one text, values joined by '|', NULL as <NULL>.
  QStringList Rows(const QString& sql) { return test::Rows(connection_, sql); }

  // Expects exactly one row. With none, value(0) returns an empty string instead of reading out of
  // range.
  QString StoredPass() {
    const QStringList passes = Rows("select pass from MASTERPASSWORD");
    EXPECT_EQ(passes.size(), 1);
    return passes.value(0);
  }

  // Members are built in declaration order. dir_ must come before path_, whose initializer calls
  // it, and connection_ must come before store_, which is constructed from it.
  QTemporaryDir dir_;
  QString path_ = dir_.filePath(QString::fromLatin1(db::kDatabaseFileName));
  db::Connection connection_;
  MasterPasswordStore store_{connection_};
};

// With no row, login reports NoPasswordSet for any text, even an empty one, and never Invalid.
TEST_F(MasterPasswordStoreTest, EmptyTableHasNoOwnerAndNoPassword) {
  EXPECT_FALSE(store_.load().exists);
  EXPECT_FALSE(store_.hasPassword());
  EXPECT_EQ(store_.login(""), LoginResult::NoPasswordSet);
  EXPECT_EQ(store_.login("anything"), LoginResult::NoPasswordSet);
}

// Reads happen after Reopen, so the values come from the file. Notes come back as comment. The
// port " 8080 " comes back as 8080.
TEST_F(MasterPasswordStoreTest, SaveStoresEveryFieldAsTypedAndOnlyAHashOfThePassword) {
  const OwnerForm form = FullForm();
  store_.save(form);
  Reopen();

  const OwnerRecord record = store_.load();
  EXPECT_TRUE(record.exists);
  EXPECT_EQ(record.name, form.name);
  EXPECT_EQ(record.phone, form.phone);
  EXPECT_EQ(record.email, form.email);
  EXPECT_EQ(record.country, form.country);
  EXPECT_EQ(record.state, form.state);
  EXPECT_EQ(record.province, form.province);
  EXPECT_EQ(record.city, form.city);
  EXPECT_EQ(record.address, form.address);
  EXPECT_EQ(record.comment, form.notes);
  EXPECT_EQ(record.host, form.host);
  EXPECT_EQ(record.port, std::optional<int>(8080));
  EXPECT_EQ(record.userName, form.user);
  EXPECT_EQ(record.password, form.password);

  // typeof shows PORT was stored as an integer, not as the text " 8080 ", while Name keeps its
  // outer blanks.
  EXPECT_EQ(Rows("select Name, typeof(PORT), PORT from MASTERPASSWORD"),
            QStringList{"  Ann Lee  |integer|8080"});
  // The pass column must hold an argon2id hash string that does not contain the typed password.
  const QString pass = StoredPass();
  EXPECT_TRUE(pass.startsWith("$argon2id$")) << pass.toStdString();
  EXPECT_FALSE(pass.contains(form.pass));

  EXPECT_TRUE(store_.hasPassword());
  EXPECT_EQ(store_.login(form.pass), LoginResult::Accepted);
}

// The two cases are a blank country with an empty port, and an empty country with a blank port.
// Both must store NULL and load back as "" and nullopt. Both saves use the same file, so the
// one-row result also relies on save replacing the row.
TEST_F(MasterPasswordStoreTest, BlankCountryAndPortAreStoredAsNull) {
  struct Case {
    const char* country;
    const char* port;
  };
  for (const Case& c : {Case{"   ", ""}, Case{"", "   "}}) {
    SCOPED_TRACE(testing::Message() << "country '" << c.country << "' port '" << c.port << "'");
    OwnerForm form = FullForm();
    form.country = c.country;
    form.port = c.port;
    store_.save(form);

    // A single "1|1" row means both columns are NULL and only one row exists.
    EXPECT_EQ(Rows("select Country is null, PORT is null from MASTERPASSWORD"), QStringList{"1|1"});
    const OwnerRecord record = store_.load();
    EXPECT_EQ(record.country, "");
    EXPECT_EQ(record.port, std::nullopt);
  }
}

// The second save leaves one row. The new hash accepts only the new password, and the empty port
// becomes NULL.
TEST_F(MasterPasswordStoreTest, SavingAgainReplacesTheOneRow) {
  store_.save(FullForm());
  OwnerForm second = FullForm();
  second.pass = second.confirmPass = "second pw";
  second.name = "Bob";
  second.port = "";
  store_.save(second);
  Reopen();

  EXPECT_EQ(Rows("select count(*) from MASTERPASSWORD"), QStringList{"1"});
  const OwnerRecord record = store_.load();
  EXPECT_EQ(record.name, "Bob");
  EXPECT_EQ(record.port, std::nullopt);
  EXPECT_EQ(store_.login("second pw"), LoginResult::Accepted);
  EXPECT_EQ(store_.login(FullForm().pass), LoginResult::Invalid);
}

// With an owner password stored, check accepts empty password fields. Save then keeps the hash
// unchanged and rewrites every other column from the form, so the unset host becomes "" and the
// port NULL.
TEST_F(MasterPasswordStoreTest, EmptyPasswordFieldsKeepTheStoredHashAndRewriteTheRest) {
  store_.save(FullForm());
  const QString hash = StoredPass();

  const OwnerForm details{.name = "Bob", .city = "Oslo"};
  ASSERT_EQ(MasterPasswordStore::check(details, store_.hasPassword()), std::nullopt);
  store_.save(details);
  Reopen();

  EXPECT_EQ(StoredPass(), hash);
  const OwnerRecord record = store_.load();
  EXPECT_EQ(record.name, "Bob");
  EXPECT_EQ(record.city, "Oslo");
  EXPECT_EQ(record.host, "");
  EXPECT_EQ(record.port, std::nullopt);
  EXPECT_EQ(store_.login(FullForm().pass), LoginResult::Accepted);
}

// The stored password ends with a blank. Login neither trims nor folds case, so only the exact
// text is accepted.
TEST_F(MasterPasswordStoreTest, LoginIsExactToTheLastBlank) {
  store_.save({.pass = "pass ", .confirmPass = "pass ", .name = "Ann"});
  struct Case {
    const char* typed;
    LoginResult expected;
  };
  const Case cases[] = {
      {"pass ", LoginResult::Accepted},
      {"pass", LoginResult::Invalid},
      {"Pass ", LoginResult::Invalid},
      {"pass  ", LoginResult::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.typed << "'");
    EXPECT_EQ(store_.login(c.typed), c.expected);
  }
}

// Rows written by older files hold the password as typed.
TEST_F(MasterPasswordStoreTest, PlainStoredPasswordIsHashedOnFirstLogin) {
  // Writes a plain-text pass directly, bypassing save. A non-empty plain value counts as a
  // password.
  connection_.exec("insert into MASTERPASSWORD (pass, Name) values ('old secret', 'X')");
  EXPECT_TRUE(store_.hasPassword());

  // A successful login rewrites pass as a hash, which is checked after Reopen. Name is left alone,
  // and the same text still logs in afterwards.
  EXPECT_EQ(store_.login("old secret"), LoginResult::Accepted);
  Reopen();

  const QString pass = StoredPass();
  EXPECT_TRUE(IsPasswordHash(pass)) << pass.toStdString();
  EXPECT_EQ(Rows("select Name from MASTERPASSWORD"), QStringList{"X"});
  EXPECT_EQ(store_.login("old secret"), LoginResult::Accepted);
  EXPECT_EQ(store_.login("Old secret"), LoginResult::Invalid);
}

TEST_F(MasterPasswordStoreTest, WrongPasswordLeavesPlainStoredRowUntouched) {
  connection_.exec("insert into MASTERPASSWORD (pass, Name) values ('old secret', 'X')");
  // None of these wrong texts, including the empty one, may change the row, so it stays in plain
  // text.
  for (const char* typed : {"Old secret", "old secret ", "old", ""}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(store_.login(typed), LoginResult::Invalid);
  }
  EXPECT_EQ(Rows("select pass, Name from MASTERPASSWORD"), QStringList{"old secret|X"});
}

// Saving with empty password fields keeps the old password, but it is stored hashed from then on.
TEST_F(MasterPasswordStoreTest, KeptPlainStoredPasswordIsHashedOnSave) {
  connection_.exec("insert into MASTERPASSWORD (pass, Name) values ('old secret', 'X')");
  const OwnerForm details{.name = "Y"};
  ASSERT_EQ(MasterPasswordStore::check(details, store_.hasPassword()), std::nullopt);
  store_.save(details);

  EXPECT_TRUE(IsPasswordHash(StoredPass()));
  EXPECT_EQ(store_.load().name, "Y");
  EXPECT_EQ(store_.login("old secret"), LoginResult::Accepted);
}

// A row whose pass is blank means no master password yet: there is nothing to
// keep, so the details alone are refused and never become an empty password.
TEST_F(MasterPasswordStoreTest, ABlankStoredPasswordIsNotKept) {
  // An empty pass means no password, so check asks for one and save throws invalid_argument. "|X"
  // shows the row is unchanged: empty pass, Name X.
  connection_.exec("insert into MASTERPASSWORD (pass, Name) values ('', 'X')");
  ASSERT_FALSE(store_.hasPassword());
  const OwnerForm details{.name = "Y"};
  const auto problem = MasterPasswordStore::check(details, store_.hasPassword());
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->message, "Enter password!");

  EXPECT_THROW(store_.save(details), std::invalid_argument);
  EXPECT_FALSE(store_.hasPassword());
  EXPECT_EQ(Rows("select pass, Name from MASTERPASSWORD"), QStringList{"|X"});
}

// The trigger makes every insert fail with the message "boom". Save must raise DatabaseError
// carrying that text, leave no transaction open, and leave the earlier row exactly as it was, so
// the first password still logs in.
TEST_F(MasterPasswordStoreTest, FailedSaveLeavesThePreviousRow) {
  store_.save(FullForm());
  const QStringList before = Rows("select * from MASTERPASSWORD");
  connection_.exec(
      "CREATE TRIGGER fail BEFORE INSERT ON MASTERPASSWORD BEGIN SELECT RAISE(ABORT, 'boom'); "
      "END;");

  OwnerForm second = FullForm();
  second.pass = second.confirmPass = "second pw";
  second.name = "Bob";
  try {
    store_.save(second);
    // ADD_FAILURE rather than an ASSERT, so the checks after the try block still run.
    ADD_FAILURE() << "save went through despite the failing insert";
  } catch (const db::DatabaseError& error) {
    EXPECT_TRUE(error.text().contains("boom")) << error.text().toStdString();
  }

  EXPECT_FALSE(connection_.inTransaction());
  EXPECT_EQ(Rows("select * from MASTERPASSWORD"), before);
  EXPECT_EQ(store_.login(FullForm().pass), LoginResult::Accepted);
}

}  // namespace
}  // namespace tresoria
