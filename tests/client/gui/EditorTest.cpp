// The record editor for accounts, cards and bank accounts, opened from the
// main window's Add, Edit and Copy buttons.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "client/RecordEditor.h"

#include <functional>
#include <initializer_list>
#include <ostream>

namespace tresoria::test {
namespace {

// What the editor's fields hold, by their generic names.
struct Typed {
  // Generic field names shared by every kind. For a card, url holds the card type, email the
  // number, user the valid date, pass the CVC and confirm the PIN. For a bank account they hold
  // IBAN, BIG, currency, amount and type. The empty defaults let designated initializers such as
  // {.notes = "a note"} leave every other field blank.
  QString name{}, url{}, email{}, user{}, pass{}, confirm{}, holder{}, notes{};
  // Compares all eight fields in order. EXPECT_EQ(Shown(e), ...) relies on this, and any
  // difference, such as a trailing blank, fails it.
  friend bool operator==(const Typed&, const Typed&) = default;
};

// Found by gtest through argument-dependent lookup, so a failed comparison of Typed prints the
// eight fields joined by '|'. An empty field shows as two adjacent bars.
void PrintTo(const Typed& t, std::ostream* os) {
  *os << QStringList{t.name, t.url, t.email, t.user, t.pass, t.confirm, t.holder, t.notes}
             .join(u'|')
             .toStdString();
}

// Every field is set, blank ones included, so text from a loaded record or an earlier case in the
// same editor is overwritten. ASaveIsRefusedWithTheFirstFailedCheckAndItsField depends on this
// because it reuses one editor for several cases.
void Type(RecordEditor& e, const Typed& t) {
  Find<QLineEdit>(e, "nameEdit").setText(t.name);
  Find<QLineEdit>(e, "urlEdit").setText(t.url);
  Find<QLineEdit>(e, "emailEdit").setText(t.email);
  Find<QLineEdit>(e, "userEdit").setText(t.user);
  Find<QLineEdit>(e, "passwordEdit").setText(t.pass);
  Find<QLineEdit>(e, "confirmPasswordEdit").setText(t.confirm);
  Find<QLineEdit>(e, "cardHolderEdit").setText(t.holder);
  Find<QPlainTextEdit>(e, "notesEdit").setPlainText(t.notes);
}

// Reads the fields in the same order as Typed's members, so the result compares directly with what
// Type wrote.
Typed Shown(const RecordEditor& e) {
  return {Find<QLineEdit>(e, "nameEdit").text(),
          Find<QLineEdit>(e, "urlEdit").text(),
          Find<QLineEdit>(e, "emailEdit").text(),
          Find<QLineEdit>(e, "userEdit").text(),
          Find<QLineEdit>(e, "passwordEdit").text(),
          Find<QLineEdit>(e, "confirmPasswordEdit").text(),
          Find<QLineEdit>(e, "cardHolderEdit").text(),
          Find<QPlainTextEdit>(e, "notesEdit").toPlainText()};
}

// Only clicks Save. Whether the editor then closes depends on its checks, so callers test
// isVisible() afterwards.
void Save(RecordEditor& e) {
  QTest::mouseClick(&Find<QToolButton>(e, "saveButton"), Qt::LeftButton);
}

// Adds helpers that read back from the database and from the main window, so tests can check what
// a save wrote and what the list shows.
class EditorTest : public ClientHarness {
 protected:
  // Each row as one text, values joined by '|', NULL as <NULL>.
  QStringList rows(const char* sql) {
    // Runs the given SQL on the harness's database and formats every result row.
    db::Statement query(db(), QString::fromUtf8(sql));
    QStringList all;
    while (query.next()) {
      QStringList values;
      for (int i = 0; i < query.columnCount(); ++i) {
        // NULL and empty text must stay apart. For example, the card's edited row reads
        // "...|01/31|<NULL>|<NULL>|A SMITH|": the blank CVC and PIN are NULL, but the blank
        // comment is ''.
        values << (query.isNull(i) ? QStringLiteral("<NULL>") : query.text(i));
      }
      // Empty values leave adjacent bars, as in "Mail 2|mail2.example.com||ann2||".
      all << values.join(QLatin1Char('|'));
    }
    return all;
  }

  // The tab is found through its page widget, not by position, so tab order does not matter. Its
  // text carries the record count, as in "Account - 2".
  QString caption(RecordKind kind) {
    return Find<QTabWidget>(main(), "pageTabs")
        .tabText(Find<QTabWidget>(main(), "pageTabs").indexOf(&main().pageOf(kind)));
  }

  // Reads column 1 of every row of the grid's model. This shows what the list displays, which may
  // lag behind the database until it is refreshed.
  QStringList names(RecordKind kind) {
    const RecordGrid& grid = main().gridOf(kind);
    QStringList texts;
    for (int row = 0; row < grid.records().rowCount(); ++row) {
      texts << grid.records().cell(row, 1);
    }
    return texts;
  }
};

// The three kinds the editor serves. The loops below open each one in turn.
constexpr RecordKind kEditorKinds[] = {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount};

// Checks the window title, the six row labels, the card-holder and browse widgets, the length
// limits, the initial focus and the notes limit for each kind under Add, Edit and Copy.
TEST_F(EditorTest, CaptionsLabelsAndLimitsFollowTheKindAndTheOperation) {
  // One record per kind is needed, because Edit and Copy open nothing on an empty page.
  startWith({
      "insert into WEB (NAME, URL) values ('w', 'w.org')",
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('c', 'Visa', '4111')",
      "insert into BANKACCOUNT (NAME, IBAN) values ('b', 'DE1')",
  });
  const struct {
    RecordKind kind;
    // Indexed by op, in the same order as the buttons array below.
    QStringList captions;  // add, edit, copy
    QStringList labels;
    bool cardHolder, browse;
    // Six limits for the name field through the confirm field, then, for cards only, the
    // card-holder limit at index 6. 32767 is QLineEdit's default maxLength, so the name field has
    // no limit of its own.
    std::vector<int> limits;  // name .. confirm, then card holder
  } cases[] = {
      {RecordKind::Web,
       {"Add Web", "Edit Web", "Copy Web"},
       {"Name:", "URL:", "Email:", "User:", "Password:", "Confirm Pass:"},
       false,
       true,
       {32767, 700, 400, 256, 256, 256}},
      {RecordKind::Card,
       {"Add Credit Card", "Edit Credit Card", "Copy Credit Card"},
       {"Name:", "Card type", "Card number:", "Card valid:", "CVC:", "PIN:"},
       true,
       false,
       {32767, 100, 16, 5, 3, 4, 300}},
      {RecordKind::BankAccount,
       {"Add Bank Account", "Edit Bank Account", "Copy Bank Account"},
       {"Name:", "IBAN:", "BIG:", "Currency", "Amount", "Type"},
       false,
       false,
       {32767, 27, 8, 3, 30, 100}},
  };
  for (const auto& c : cases) {
    showPage(c.kind);
    // Edit and Copy act on the selected row.
    selectRow(0);
    QToolButton* const buttons[] = {&Find<QToolButton>(main(), "addButton"),
                                    &Find<QToolButton>(main(), "editButton"),
                                    &Find<QToolButton>(main(), "copyButton")};
    for (int op = 0; op < 3; ++op) {
      SCOPED_TRACE(c.captions[op].toStdString());
      // withEditor reports whether a RecordEditor opened, and it runs the callback while that
      // editor is shown.
      const bool opened = withEditor(*buttons[op], [&](RecordEditor& e) {
        EXPECT_EQ(e.windowTitle(), c.captions[op]);
        // The labels change with the kind, even though the widgets behind them keep their generic
        // object names.
        EXPECT_EQ(
            (QStringList{Find<QLabel>(e, "nameLabel").text(), Find<QLabel>(e, "urlLabel").text(),
                         Find<QLabel>(e, "emailLabel").text(), Find<QLabel>(e, "userLabel").text(),
                         Find<QLabel>(e, "passwordLabel").text(),
                         Find<QLabel>(e, "confirmPasswordLabel").text()}),
            c.labels);
        // isVisible is true only when the widget is shown inside the visible editor, so this tests
        // whether the kind shows it.
        EXPECT_EQ(Find<QLabel>(e, "cardHolderLabel").isVisible(), c.cardHolder);
        EXPECT_EQ(Find<QLineEdit>(e, "cardHolderEdit").isVisible(), c.cardHolder);
        if (c.cardHolder) {
          EXPECT_EQ(Find<QLabel>(e, "cardHolderLabel").text(), QStringLiteral("Card Holder:"));
        }
        // Only web accounts offer the browse button.
        EXPECT_EQ(Find<QToolButton>(e, "browseButton").isVisible(), c.browse);
        const std::vector<int> limits{Find<QLineEdit>(e, "nameEdit").maxLength(),
                                      Find<QLineEdit>(e, "urlEdit").maxLength(),
                                      Find<QLineEdit>(e, "emailEdit").maxLength(),
                                      Find<QLineEdit>(e, "userEdit").maxLength(),
                                      Find<QLineEdit>(e, "passwordEdit").maxLength(),
                                      Find<QLineEdit>(e, "confirmPasswordEdit").maxLength()};
        // Only the first six limits are compared here. The seventh applies to cards alone.
        EXPECT_EQ(limits, std::vector<int>(c.limits.begin(), c.limits.begin() + 6));
        if (c.cardHolder) {
          EXPECT_EQ(Find<QLineEdit>(e, "cardHolderEdit").maxLength(), c.limits[6]);
        }
        // Focus starts on the name field for every kind and operation.
        EXPECT_EQ(e.focusWidget(), &Find<QLineEdit>(e, "nameEdit"));
        // Text set while the editor is open is cut to 500 characters: 600 go in and 500 remain. A
        // stored longer text loaded at opening is kept whole, as the next test shows.
        Find<QPlainTextEdit>(e, "notesEdit").setPlainText(QString(600, QLatin1Char('n')));
        EXPECT_EQ(Find<QPlainTextEdit>(e, "notesEdit").toPlainText().size(), 500);
      });
      EXPECT_TRUE(opened);
    }
  }
}

// A stored text longer than its field's limit is shown whole; the limit
// comes back for the next record.
TEST_F(EditorTest, AStoredTextLongerThanTheLimitIsShownWhole) {
  // 600 characters exceed the 500-character notes limit. The 'a' half and the 'z' half make a cut
  // at either end visible.
  const QString notes = QString(300, QLatin1Char('a')) + QString(300, QLatin1Char('z'));
  // A 20-digit number is longer than the card-number field's limit of 16.
  startWith(
      {"insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('c', 'Visa', "
       "'41111111111111112222')"});
  // Written straight to the database after startWith, so the editor loads a comment that it would
  // never accept as typed input.
  seed(QStringLiteral("update CREDITCARD set COMMENT = '%1'").arg(notes));
  showPage(RecordKind::Card);
  selectRow(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&notes](RecordEditor& e) {
    // The card number sits in emailEdit and appears whole, all 20 digits.
    EXPECT_EQ(Find<QLineEdit>(e, "emailEdit").text(), QStringLiteral("41111111111111112222"));
    EXPECT_EQ(Find<QPlainTextEdit>(e, "notesEdit").toPlainText(), notes);
    // Typing into the long notes is refused, and nothing of them is lost.
    Find<QPlainTextEdit>(e, "notesEdit").moveCursor(QTextCursor::Start);
    QTest::keyClicks(&Find<QPlainTextEdit>(e, "notesEdit"), QStringLiteral("xy"));
    EXPECT_EQ(Find<QPlainTextEdit>(e, "notesEdit").toPlainText(), notes);
    // Saving writes both long texts back unchanged, as the row check after the editor closes
    // confirms.
    Save(e);
    EXPECT_FALSE(e.isVisible());
  }));
  EXPECT_EQ(rows("select CARDNUMBER, COMMENT from CREDITCARD"),
            QStringList{"41111111111111112222|" + notes});
  // The next Add sees the limit of 16 again. Of 501 typed characters, 500 stay.
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [](RecordEditor& e) {
    EXPECT_EQ(Find<QLineEdit>(e, "emailEdit").maxLength(), 16);
    QTest::keyClicks(&Find<QPlainTextEdit>(e, "notesEdit"), QString(501, QLatin1Char('n')));
    EXPECT_EQ(Find<QPlainTextEdit>(e, "notesEdit").toPlainText().size(), 500);
  }));
}

// One add, edit and copy scenario per kind. The Typed values are what is entered, and the strings
// are the rows that rows(select) must return.
struct WriteCase {
  RecordKind kind;
  // Ordering by ID keeps the edited original ahead of the copy.
  const char* select;  // the written columns, oldest record first
  QString captionPrefix;
  Typed add;
  // This differs from add only where the stored value reads back differently: the bank amount
  // "12.50" comes back as "12.5".
  Typed addShown;  // what Edit then shows
  QString added;
  // Copy opens pre-filled with this edited record.
  Typed edit;  // Copy then shows this
  QString edited;
  Typed copy;
  QString copied;
};

// Names the parameter in test output by indexing kNames with the kind's integer value.
void PrintTo(const WriteCase& c, std::ostream* os) {
  constexpr const char* kNames[] = {"Web", "Card", "BankAccount"};
  *os << kNames[static_cast<int>(c.kind)];
}

// Combines the editor fixture with gtest parameters so one test body covers all three kinds.
class EditorWriteTest : public EditorTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(EditorWriteTest, AddEditAndCopyWriteTheirColumnsAndRefreshTheList) {
  const WriteCase& c = GetParam();
  // Starts from empty tables so that the captions count from 1.
  startWith({});
  showPage(c.kind);

  ASSERT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](RecordEditor& e) {
    Type(e, c.add);
    Save(e);
    EXPECT_FALSE(e.isVisible());
  }));
  // dialogs_ records every message the editor shows. None may appear on a valid save, and on
  // failure the last one is printed.
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  EXPECT_EQ(rows(c.select), QStringList{c.added});
  // The tab caption is the kind's prefix plus the record count, here 1.
  EXPECT_EQ(caption(c.kind), c.captionPrefix + "1");
  // The list is refreshed with the new name right after the save.
  EXPECT_EQ(names(c.kind), QStringList{c.add.name});

  selectRow(0);
  ASSERT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& e) {
    // Edit must show the stored values, including the reformatted amount.
    EXPECT_EQ(Shown(e), c.addShown);
    Type(e, c.edit);
    Save(e);
  }));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  EXPECT_EQ(rows(c.select), QStringList{c.edited});
  EXPECT_EQ(caption(c.kind), c.captionPrefix + "1");
  EXPECT_EQ(names(c.kind), QStringList{c.edit.name});

  selectRow(0);
  ASSERT_TRUE(withEditor(Find<QToolButton>(main(), "copyButton"), [&](RecordEditor& e) {
    // Copy is pre-filled from the selected, already-edited record.
    EXPECT_EQ(Shown(e), c.edit);
    Type(e, c.copy);
    Save(e);
  }));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  // Copy adds a second row and leaves the original as edited.
  EXPECT_EQ(rows(c.select), (QStringList{c.edited, c.copied}));
  EXPECT_EQ(caption(c.kind), c.captionPrefix + "2");
  EXPECT_EQ(names(c.kind), (QStringList{c.edit.name, c.copy.name}));
}

// Cases per kind. Web stores no confirmation and no holder. A card's blank CVC and PIN become NULL
// while its blank comment stays ''. A bank amount "12.50" is stored as real 12.5, a blank amount
// as NULL of type null, and "-3" as -3.0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorWriteTest,
    ::testing::Values(
        WriteCase{RecordKind::Web,
                  "select NAME, URL, EMAIL, USER, PASS, COMMENT from WEB order by ID",
                  "Account - ",
                  {"Mail", "mail.example.com", "ann@example.com", "ann", "pw 1", "pw 1", "",
                   "two\nlines"},
                  {"Mail", "mail.example.com", "ann@example.com", "ann", "pw 1", "pw 1", "",
                   "two\nlines"},
                  "Mail|mail.example.com|ann@example.com|ann|pw 1|two\nlines",
                  {"Mail 2", "mail2.example.com", "", "ann2", "", "", "", ""},
                  "Mail 2|mail2.example.com||ann2||",
                  {"Mail 3", "mail2.example.com", "x@y.org", "ann2", "pw", "pw", "", "c"},
                  "Mail 3|mail2.example.com|x@y.org|ann2|pw|c"},
        WriteCase{
            RecordKind::Card,
            "select NAME, CARDTYPE, CARDNUMBER, CARDVALID, CVC, PIN, CARDHOLDER, COMMENT "
            "from CREDITCARD order by ID",
            "Card - ",
            {"Visa card", "Visa", "4111111111111111", "12/30", "123", "9876", "ANN SMITH", "n"},
            {"Visa card", "Visa", "4111111111111111", "12/30", "123", "9876", "ANN SMITH", "n"},
            "Visa card|Visa|4111111111111111|12/30|123|9876|ANN SMITH|n",
            {"Visa", "Visa", "4111111111111111", "01/31", "", "", "A SMITH", ""},
            "Visa|Visa|4111111111111111|01/31|<NULL>|<NULL>|A SMITH|",
            {"Visa 2", "Visa", "4222222222222222", "01/31", "321", "", "B", "c"},
            "Visa 2|Visa|4222222222222222|01/31|321|<NULL>|B|c"},
        WriteCase{
            RecordKind::BankAccount,
            "select NAME, IBAN, BIG, CURRENCY, AMOUNT, typeof(AMOUNT), BANKTYPE, COMMENT "
            "from BANKACCOUNT order by ID",
            "Bank account - ",
            {"Savings", "DE89370400440532013000", "COBADEFF", "EUR", "12.50", "Giro", "", "n"},
            {"Savings", "DE89370400440532013000", "COBADEFF", "EUR", "12.5", "Giro", "", "n"},
            "Savings|DE89370400440532013000|COBADEFF|EUR|12.5|real|Giro|n",
            {"Savings", "DE89370400440532013000", "COBADEFF", "USD", "", "Giro", "", ""},
            "Savings|DE89370400440532013000|COBADEFF|USD|<NULL>|null|Giro|",
            {"Second", "DE02", "", "", "-3", "", "", ""},
            "Second|DE02|||-3.0|real||"}));

// A refused save shows one error, focuses the failing field, keeps the editor open with its input
// and writes nothing.
TEST_F(EditorTest, ASaveIsRefusedWithTheFirstFailedCheckAndItsField) {
  startWith({});
  const QString nothing = QString::fromUtf16(u"You did n\u043Et enter anything!");
  // Within a kind the cases run in order in one editor. Each case overwrites all fields, so no
  // case depends on the one before it.
  const struct {
    const char* what;
    RecordKind kind;
    Typed typed;
    QString message;
    // The object name of the field that must hold focus after the refusal.
    const char* focus;
  } cases[] = {
      {"only notes", RecordKind::Web, {.notes = "a note"}, nothing, "nameEdit"},
      {"only blanks",
       RecordKind::Web,
       {.name = " ", .url = "  ", .notes = "n"},
       nothing,
       "nameEdit"},
      {"confirmation with a trailing blank",
       RecordKind::Web,
       {.name = "Mail", .url = "a.org", .pass = "pw", .confirm = "pw "},
       "The password and confirm password are not the same!",
       "confirmPasswordEdit"},
      {"confirmation in other case",
       RecordKind::Web,
       {.pass = "Pw", .confirm = "pw"},
       "The password and confirm password are not the same!",
       "confirmPasswordEdit"},
      {"only notes", RecordKind::Card, {.notes = "a note"}, nothing, "nameEdit"},
      {"number but no type", RecordKind::Card, {.email = "4111"}, "Enter card type!", "urlEdit"},
      {"blank type",
       RecordKind::Card,
       {.url = "  ", .email = "4111"},
       "Enter card type!",
       "urlEdit"},
      {"only the holder", RecordKind::Card, {.holder = "ANN"}, "Enter card type!", "urlEdit"},
      {"type but no number",
       RecordKind::Card,
       {.name = "c", .url = "Visa"},
       "Enter card number!",
       "emailEdit"},
      {"only notes", RecordKind::BankAccount, {.notes = "a note"}, nothing, "nameEdit"},
      {"blank name", RecordKind::BankAccount, {.url = "DE89"}, "Enter Name!", "nameEdit"},
      {"blank name before a bad amount",
       RecordKind::BankAccount,
       {.name = "  ", .pass = "12,50"},
       "Enter Name!",
       "nameEdit"},
      {"decimal comma",
       RecordKind::BankAccount,
       {.name = "Savings", .pass = "12,50"},
       "Invalid Ammout!",
       "passwordEdit"},
      {"words as amount",
       RecordKind::BankAccount,
       {.name = "Savings", .pass = "ten"},
       "Invalid Ammout!",
       "passwordEdit"},
  };
  // Each kind gets a single Add editor, and all of its cases run inside it. This works only
  // because a refused save leaves the editor open.
  for (const RecordKind kind : kEditorKinds) {
    showPage(kind);
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](RecordEditor& e) {
      for (const auto& c : cases) {
        if (c.kind != kind) {
          continue;
        }
        SCOPED_TRACE(e.windowTitle().toStdString() + ": " + c.what);
        Type(e, c.typed);
        // Cleared before each Save so that shown holds only this save's dialogs.
        dialogs_.clear();
        Save(e);
        // Exactly one error: only the first failed check is reported. "blank name before a bad
        // amount" yields "Enter Name!" and nothing about "12,50".
        ASSERT_EQ(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
        EXPECT_EQ(dialogs_.shown[0].text, c.message);
        EXPECT_EQ(e.focusWidget(), &Find<QLineEdit>(e, c.focus));
        EXPECT_TRUE(e.isVisible());
        // The input survives unchanged, including the trailing blank in "pw ".
        EXPECT_EQ(Shown(e), c.typed) << "the input stays";
      }
    }));
  }
  // Not one record reached any of the three tables.
  EXPECT_EQ(rows("select (select count(*) from WEB) + (select count(*) from CREDITCARD) + "
                 "(select count(*) from BANKACCOUNT)"),
            QStringList{"0"});
}

// Web accounts have no required field, unlike cards and bank accounts.
TEST_F(EditorTest, AnAccountNeedsNeitherNameNorPassword) {
  startWith({});
  // The first account has no name. The second has no password and no confirmation.
  for (const Typed& typed : {Typed{.url = "a.org", .pass = "pw", .confirm = "pw"},
                             Typed{.name = "No password", .user = "ann"}}) {
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](RecordEditor& e) {
      Type(e, typed);
      Save(e);
      EXPECT_FALSE(e.isVisible());
    }));
  }
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  // Both PASS values are non-NULL. A blank password is stored as '', unlike a card's blank CVC or
  // PIN, which become NULL.
  EXPECT_EQ(rows("select NAME, URL, USER, PASS, PASS is null from WEB order by ID"),
            (QStringList{"|a.org||pw|0", "No password||ann||0"}));
  EXPECT_EQ(caption(RecordKind::Web), QStringLiteral("Account - 2"));
}

// A save that would duplicate a stored card or bank account is refused. Web accounts may repeat.
TEST_F(EditorTest, AClashWithAStoredRecordKeepsTheEditorAndItsInput) {
  startWith({
      "insert into WEB (NAME, URL, EMAIL, USER, PASS, COMMENT) values "
      "('Mail', 'mail.org', 'a@b.org', 'ann', 'pw', 'c')",
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('Visa card', 'Visa', '4111')",
      // Accounts without an IBAN do not clash with each other.
      "insert into BANKACCOUNT (NAME, IBAN) values ('N1', NULL), ('N2', NULL), ('Savings', "
      "'DE89')",
  });
  // Three bank accounts are stored, two of them with NULL IBANs, and they coexist.
  EXPECT_EQ(caption(RecordKind::BankAccount), QStringLiteral("Bank account - 3"));
  // Builds an editor callback that saves, expects only the clash message, checks that the editor
  // and its input stay, and clears the recorded dialogs. expected is captured by value because the
  // returned callback outlives the call's argument.
  const auto refused = [this](const Typed& expected) {
    return [this, expected](RecordEditor& e) {
      Save(e);
      EXPECT_EQ(dialogs_.texts(), QStringList{"Record already exists!"});
      EXPECT_TRUE(e.isVisible());
      EXPECT_EQ(Shown(e), expected);
      dialogs_.clear();
    };
  };

  showPage(RecordKind::Card);
  selectRow(0);
  // A copy of the card saved unchanged clashes with the original.
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "copyButton"),
                         refused({.name = "Visa card", .url = "Visa", .email = "4111"})));
  EXPECT_EQ(rows("select count(*) from CREDITCARD"), QStringList{"1"});

  showPage(RecordKind::BankAccount);
  // Row 2 is "Savings" with IBAN DE89.
  selectRow(2);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "copyButton"), [&](RecordEditor& e) {
    // A new name does not avoid the clash, since the IBAN DE89 is still the same.
    Find<QLineEdit>(e, "nameEdit").setText(QStringLiteral("Other name"));
    refused({.name = "Other name", .url = "DE89"})(e);
  }));
  // A is saved with its IBAN left blank, and it is stored as '' rather than NULL, as the check
  // below shows.
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](RecordEditor& e) {
    Type(e, {.name = "A"});
    Save(e);
  }));
  // B's blank IBAN, also '', matches A's, so it is refused. The NULL IBANs of N1 and N2 never
  // clashed with each other.
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](RecordEditor& e) {
    Type(e, {.name = "B"});
    refused({.name = "B"})(e);
  }));
  // A's "0" shows that its IBAN is empty text, not NULL.
  EXPECT_EQ(rows("select NAME, IBAN is null from BANKACCOUNT order by ID"),
            (QStringList{"N1|1", "N2|1", "Savings|0", "A|0"}));
  // Only A was added, so the count is 4.
  EXPECT_EQ(caption(RecordKind::BankAccount), QStringLiteral("Bank account - 4"));

  // Accounts may repeat.
  showPage(RecordKind::Web);
  // An identical copy of a web account is saved without any message.
  selectRow(0);
  EXPECT_TRUE(
      withEditor(Find<QToolButton>(main(), "copyButton"), [](RecordEditor& e) { Save(e); }));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  EXPECT_EQ(rows("select NAME, URL, EMAIL, USER, PASS, COMMENT from WEB"),
            (QStringList{"Mail|mail.org|a@b.org|ann|pw|c", "Mail|mail.org|a@b.org|ann|pw|c"}));
  EXPECT_EQ(caption(RecordKind::Web), QStringLiteral("Account - 2"));
}

// Blank or all-blank CVC, PIN and amount become NULL. Non-blank values keep their text or are
// parsed.
TEST_F(EditorTest, BlankCvcPinAndAmountAreStoredAsNull) {
  startWith({});
  showPage(RecordKind::Card);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [](RecordEditor& e) {
    // The CVC is empty and the PIN is only spaces. Both count as blank.
    Type(e, {.name = "c", .url = "Visa", .email = "4111", .pass = "", .confirm = "   "});
    Save(e);
  }));
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [](RecordEditor& e) {
    // Leading zeros survive because CVC and PIN are stored as text.
    Type(e, {.name = "d", .url = "Visa", .email = "4222", .pass = "007", .confirm = "0123"});
    Save(e);
  }));
  // A blank card-valid date is stored as text, not NULL, unlike the CVC and PIN.
  EXPECT_EQ(rows("select CVC, typeof(CVC), PIN, typeof(PIN), typeof(CARDVALID) from CREDITCARD "
                 "order by ID"),
            (QStringList{"<NULL>|null|<NULL>|null|text", "007|text|0123|text|text"}));

  showPage(RecordKind::BankAccount);
  // "" and "  " become NULL. " 7 " is trimmed and stored as real 7.0.
  for (const auto& [iban, amount] : {std::pair{"DE1", ""}, {"DE2", "  "}, {"DE3", " 7 "}}) {
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](RecordEditor& e) {
      Type(e, {.name = "b", .url = iban, .pass = amount});
      Save(e);
      // If the save was refused, the failure shows the error that kept the editor open.
      EXPECT_FALSE(e.isVisible()) << dialogs_.last().toStdString();
    }));
  }
  EXPECT_EQ(rows("select IBAN, AMOUNT, typeof(AMOUNT) from BANKACCOUNT order by ID"),
            (QStringList{"DE1|<NULL>|null", "DE2|<NULL>|null", "DE3|7.0|real"}));
}

// Typed text is discarded after confirmation, yet the list still reloads and picks up rows added
// outside the editor.
TEST_F(EditorTest, ClosingWithoutSavingWritesNothingButRefreshesTheList) {
  startWith({
      "insert into WEB (NAME) values ('a')",
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('a', 'Visa', '1')",
      "insert into BANKACCOUNT (NAME, IBAN) values ('a', 'DE1')",
  });
  // Rows another part of the program added meanwhile.
  seed(
      "insert into WEB (NAME) values ('b');"
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('b', 'Visa', '2');"
      "insert into BANKACCOUNT (NAME, IBAN) values ('b', 'DE2')");
  // Three ways to close the editor: close(), the Escape key and reject(). Each kind tries one of
  // them.
  const struct {
    RecordKind kind;
    std::function<void(RecordEditor&)> close;
    QString caption;
  } cases[] = {
      {RecordKind::Web, [](RecordEditor& e) { e.close(); }, "Account - 2"},
      {RecordKind::Card, [](RecordEditor& e) { QTest::keyClick(&e, Qt::Key_Escape); }, "Card - 2"},
      {RecordKind::BankAccount, [](RecordEditor& e) { e.reject(); }, "Bank account - 2"},
  };
  for (const auto& c : cases) {
    showPage(c.kind);
    // The rows seeded after startWith are not listed yet.
    ASSERT_EQ(names(c.kind), QStringList{"a"});
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](RecordEditor& e) {
      // Fills fields that are non-empty for every kind, so each closing has changes to discard.
      Type(e, {.name = "typed", .url = "Visa", .email = "3"});
      // Queues Yes for the discard question.
      dialogs_.confirmAnswers = {true};
      c.close(e);
      EXPECT_FALSE(e.isVisible());
    }));
    // The caption and the list now show both rows, even though nothing was saved.
    EXPECT_EQ(caption(c.kind), c.caption);
    EXPECT_EQ(names(c.kind), (QStringList{"a", "b"}));
  }
  // One question per closing, so three in total.
  EXPECT_EQ(dialogs_.texts(), QStringList(3, QStringLiteral("Discard changes?")));
  // Only the seeded rows exist. The typed record was never written.
  EXPECT_EQ(rows("select NAME from WEB union all select NAME from CREDITCARD union all "
                 "select NAME from BANKACCOUNT"),
            (QStringList{"a", "b", "a", "b", "a", "b"}));
}

// Escape or the close box drop typed text only after a question, whose
// default keeps it; an editor left as it was shown closes at once.
TEST_F(EditorTest, ClosingWithTypedTextAsksBeforeDroppingIt) {
  // The stored password "old" must survive both closers.
  startWith({"insert into WEB (NAME, PASS) values ('a', 'old')"});
  const struct {
    const char* name;
    std::function<void(RecordEditor&)> close;
  } closers[] = {
      {"Escape", [](RecordEditor& e) { QTest::keyClick(&e, Qt::Key_Escape); }},
      {"close box", [](RecordEditor& e) { e.close(); }},
  };
  // Each closer runs the full sequence on a fresh dialog record.
  for (const auto& closer : closers) {
    SCOPED_TRACE(closer.name);
    dialogs_.clear();
    // An editor closed untouched asks nothing and closes.
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& e) {
      closer.close(e);
      EXPECT_FALSE(e.isVisible());
    }));
    EXPECT_TRUE(dialogs_.shown.empty());

    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& e) {
      Find<QLineEdit>(e, "passwordEdit").setText(QStringLiteral("new"));
      // No answer is queued, so the question takes its default answer, and the editor and its text
      // stay.
      closer.close(e);  // No, the default
      EXPECT_TRUE(e.isVisible());
      EXPECT_EQ(Find<QLineEdit>(e, "passwordEdit").text(), QStringLiteral("new"));
      // Yes for the second question, so the text is dropped.
      dialogs_.confirmAnswers = {true};
      closer.close(e);
      EXPECT_FALSE(e.isVisible());
    }));
    // Two questions per closer, counted since the clear at the start of the iteration.
    EXPECT_EQ(dialogs_.texts(), QStringList(2, QStringLiteral("Discard changes?")));
    // Nothing was saved.
    EXPECT_EQ(rows("select PASS from WEB"), QStringList{"old"});
  }
}

// A web account's password and a card's CVC and PIN open masked. The web
// account's eye shows password and confirmation together; a card has one eye
// for the CVC and one for the PIN, each showing only its own field until
// pressed again. A bank account's amount and type are no secrets: no eye.
TEST_F(EditorTest, SecretsOpenMaskedAndEachEyeShowsItsOwnFields) {
  // Each kind has stored values in the second and third row fields.
  startWith({
      "insert into WEB (NAME, PASS) values ('w', 'pw')",
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER, CVC, PIN) values "
      "('c', 'Visa', '4111', 123, 9876)",
      "insert into BANKACCOUNT (NAME, IBAN, AMOUNT) values ('b', 'DE1', 5)",
  });
  using Echo = QLineEdit::EchoMode;
  constexpr Echo kMasked = QLineEdit::Password;
  constexpr Echo kShown = QLineEdit::Normal;
  // The echo of the second row field (password or CVC) and the third
  // (confirmation or PIN): at the showing, after a click on each eye shown.
  struct Echoes {
    Echo pass, confirm;
  };
  // passEye and pinEye tell whether each eye is shown. The after-click echoes for an absent eye
  // are left empty and never checked.
  const struct {
    RecordKind kind;
    bool passEye, pinEye;
    Echoes opened, afterPassEye, afterPinEye;
  } cases[] = {
      {RecordKind::Web, true, false, {kMasked, kMasked}, {kShown, kShown}, {}},
      {RecordKind::Card, true, true, {kMasked, kMasked}, {kShown, kMasked}, {kMasked, kShown}},
      {RecordKind::BankAccount, false, false, {kShown, kShown}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    showPage(c.kind);
    // The editor is opened twice to prove that the second opening starts masked, even after the
    // first one ended with fields shown.
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening);
      EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& e) {
        const auto expectEchoes = [&](const Echoes& echoes) {
          EXPECT_EQ(Find<QLineEdit>(e, "passwordEdit").echoMode(), echoes.pass);
          EXPECT_EQ(Find<QLineEdit>(e, "confirmPasswordEdit").echoMode(), echoes.confirm);
        };
        expectEchoes(c.opened);
        EXPECT_EQ(Find<RevealToggle>(e, "passwordEye").isVisible(), c.passEye);
        EXPECT_EQ(Find<RevealToggle>(e, "pinEye").isVisible(), c.pinEye);
        if (c.passEye) {
          QTest::mouseClick(&Find<RevealToggle>(e, "passwordEye"), Qt::LeftButton);
          expectEchoes(c.afterPassEye);
          // A second click masks the fields again.
          QTest::mouseClick(&Find<RevealToggle>(e, "passwordEye"), Qt::LeftButton);
          expectEchoes(c.opened);
        }
        // The PIN eye is clicked once and left shown, which the second opening checks.
        if (c.pinEye) {
          QTest::mouseClick(&Find<RevealToggle>(e, "pinEye"), Qt::LeftButton);
          expectEchoes(c.afterPinEye);
        }
        // Left shown: the next showing starts masked again.
        if (c.passEye) {
          // A single click leaves the password field shown as well when this opening ends.
          QTest::mouseClick(&Find<RevealToggle>(e, "passwordEye"), Qt::LeftButton);
        }
      }));
    }
  }
}

// Edit and Copy need a record. Add works on an empty page.
TEST_F(EditorTest, OnAnEmptyPageOnlyAddOpensTheEditor) {
  startWith({});
  for (const RecordKind kind : kEditorKinds) {
    showPage(kind);
    // withEditor returns false when no editor opened.
    EXPECT_FALSE(withEditor(Find<QToolButton>(main(), "editButton"), [](RecordEditor&) {}));
    EXPECT_FALSE(withEditor(Find<QToolButton>(main(), "copyButton"), [](RecordEditor&) {}));
    QString title;
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"),
                           [&](RecordEditor& e) { title = e.windowTitle(); }));
    EXPECT_TRUE(title.startsWith(QStringLiteral("Add "))) << title.toStdString();
  }
}

// Copying a card copies its fields but not its subscription rows.
TEST_F(EditorTest, ACopiedCardStartsWithoutSubscriptions) {
  // Card ID 1 is fixed so the subscriptions can reference it.
  startWith({
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (1, 'A', 'Visa', '4111')",
      "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'Music'), (1, 'Films')",
  });
  showPage(RecordKind::Card);
  selectRow(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "copyButton"), [](RecordEditor& e) {
    // A new name and number keep the copy from clashing with A.
    Find<QLineEdit>(e, "nameEdit").setText(QStringLiteral("B"));
    Find<QLineEdit>(e, "emailEdit").setText(QStringLiteral("4222"));
    Save(e);
  }));
  // The left join keeps B with a count of 0.
  EXPECT_EQ(rows("select C.NAME, count(S.ID) from CREDITCARD C left join CARDSUBSCRIPTION S "
                 "on S.CARDID = C.ID group by C.ID order by C.ID"),
            (QStringList{"A|2", "B|0"}));
  const RecordGrid& cards = Find<RecordGrid>(main(), "cardList");
  // Column 6 of the card list shows the subscription count. A card without subscriptions shows an
  // empty cell rather than "0".
  EXPECT_EQ(cards.records().cell(0, 6), QStringLiteral("2"));
  EXPECT_EQ(cards.records().cell(1, 6), QString());
}

// The list shows no current row until one is clicked, yet Edit and Copy are
// offered: they must act on a record the user can see, the first one.
TEST_F(EditorTest, EditAndCopyBeforeAnyRowIsClickedTakeTheFirstRecord) {
  // Two records, so "first" is distinguishable from any other row.
  startWith({"insert into WEB (NAME, URL) values ('First', 'first.org'), ('Second', 'b.org')"});
  for (QToolButton* button :
       {&Find<QToolButton>(main(), "editButton"), &Find<QToolButton>(main(), "copyButton")}) {
    // Clears the current row before each button, so neither Edit nor Copy inherits a selection.
    Find<RecordGrid>(main(), "webList").setCurrentIndex(QModelIndex());
    EXPECT_TRUE(withEditor(*button, [&](RecordEditor& e) {
      EXPECT_EQ(Find<QLineEdit>(e, "nameEdit").text().toStdString(), "First")
          << e.windowTitle().toStdString();
    }));
  }
  // Cleared again so that the following edit also relies on the first record being taken.
  Find<RecordGrid>(main(), "webList").setCurrentIndex(QModelIndex());
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& e) {
    Type(e, {.name = "Renamed", .url = "first.org"});
    Save(e);
    // The save must close the editor.
    EXPECT_FALSE(e.isVisible()) << "a save that does nothing must not leave the editor open";
  }));
  // Only the first record was renamed. The second is unchanged.
  EXPECT_EQ(rows("select NAME from WEB order by ID").join(u',').toStdString(), "Renamed,Second");
}

}  // namespace
}  // namespace tresoria::test
