// Forms typed through with the keyboard: the confirmation follows the
// password, and the buttons beside the fields come after the fields.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "client/ComputerEditor.h"
#include "client/RecordEditor.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tresoria::test {
namespace {

// The widgets Tab reaches after `from`, in order, until the chain comes back.
std::vector<QWidget*> TabChainAfter(QWidget& from) {
  // Walks the focus chain, which is circular, from the widget after `from`.
  std::vector<QWidget*> chain;
  const QWidget* window = from.window();
  // Stops on coming back to `from`, or after 200 widgets in case the chain never returns to it.
  for (QWidget* widget = from.nextInFocusChain(); widget != &from && chain.size() < 200;
       widget = widget->nextInFocusChain()) {
    // Keeps only the widgets Tab would stop on: ones that take Tab focus, are visible within the
    // window, and are enabled; a widget with a focus proxy is skipped, since focus goes to the
    // proxy instead.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) &&
        widget->isEnabled() && widget->focusProxy() == nullptr) {
      chain.push_back(widget);
    }
  }
  return chain;
}

// Index of the widget in the chain, or -1 if it is absent; for a chain of confirmation, two eyes,
// Generate and host field, the host field gives 4.
std::ptrdiff_t PlaceIn(const std::vector<QWidget*>& chain, const QWidget* widget) {
  const auto found = std::find(chain.begin(), chain.end(), widget);
  return found == chain.end() ? -1 : found - chain.begin();
}

class PasswordFieldsTest : public ClientHarness {
 protected:
  // Runs `inWindow` while the modal window that `opener` opens is shown.
  void inModal(QToolButton& opener, const std::function<void()>& inWindow) {
    // Set inside the modal callback, so the test fails if no modal window appeared; an ASSERT
    // inside the lambda only leaves the lambda.
    bool opened = false;
    whenModal([&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(window, nullptr);
      opened = true;
      inWindow();
      // Rejecting ends the modal loop, so the mouseClick below returns and nothing typed is saved.
      window->done(QDialog::Rejected);
    });
    QTest::mouseClick(&opener, Qt::LeftButton);
    EXPECT_TRUE(opened);
  }
};

// Each password field with its confirmation (none for the server password),
// the buttons that serve them, and the field Tab reaches after those buttons.
struct PasswordRow {
  const char* window;
  // Runs the given check while this row's window is shown, then puts the window away again.
  std::function<void(const std::function<void()>&)> show;
  QLineEdit* pass;
  // Null for the server password, which has no confirmation field.
  QLineEdit* confirm;
  // Every button that must sit between the fields and `next` in Tab order.
  std::vector<QWidget*> buttons;
  QWidget* next;
  // Typed into both, with a blank: within a card's CVC limit of 3.
  const char* typed = "one two";
};

TEST_F(PasswordFieldsTest, TabGoesFromThePasswordToItsConfirmationAndThenToTheButtons) {
  startWith({});
  MasterPasswordWindow& master = masterPassword();
  RecordEditor& editor = client().windows().editor();
  ComputerEditor& computer = client().windows().computerEditor();
  // The master password window is shown without a modal loop, so the check runs directly between
  // show and hide.
  const auto showMaster = [&](const std::function<void()>& check) {
    master.show();
    check();
    master.hide();
  };
  // Yields a show function for each kind that opens the add editor as a modal window, on that
  // kind's page.
  const auto showEditor = [&](RecordKind kind) {
    return [this, kind](const std::function<void()>& check) {
      showPage(kind);
      inModal(Find<QToolButton>(main(), "addButton"), check);
    };
  };
  // The widgets are found here, before any window is shown; the editors are the same objects the
  // add buttons later open.
  const PasswordRow rows[] = {
      {"master password",
       showMaster,
       &Find<QLineEdit>(master, "passwordEdit"),
       &Find<QLineEdit>(master, "confirmPasswordEdit"),
       {&Find<RevealButton>(master, "passwordEye"),
        &Find<RevealButton>(master, "confirmPasswordEye"),
        &Find<GenerateButton>(master, "generateButton")},
       &Find<QLineEdit>(master, "hostEdit")},
      {"server password",
       showMaster,
       &Find<QLineEdit>(master, "serverPasswordEdit"),
       nullptr,
       {&Find<RevealButton>(master, "serverPasswordEye"),
        &Find<GenerateButton>(master, "generateServerPasswordButton")},
       &Find<QToolButton>(master, "saveButton")},
      {"web account",
       showEditor(RecordKind::Web),
       &Find<QLineEdit>(editor, "passwordEdit"),
       &Find<QLineEdit>(editor, "confirmPasswordEdit"),
       {&Find<RevealToggle>(editor, "passwordEye"), &Find<GenerateButton>(editor, "generateButton"),
        &Find<QToolButton>(editor, "copyPasswordButton")},
       &Find<QToolButton>(editor, "browseButton")},
      {"card",
       showEditor(RecordKind::Card),
       &Find<QLineEdit>(editor, "passwordEdit"),
       &Find<QLineEdit>(editor, "confirmPasswordEdit"),
       {&Find<RevealToggle>(editor, "passwordEye"), &Find<RevealToggle>(editor, "pinEye"),
        &Find<QToolButton>(editor, "copyNumberButton")},
       &Find<QToolButton>(editor, "saveButton"),
       "1 2"},
      {"computer account",
       [&](const std::function<void()>& check) {
         // The account fields sit on the accounts tab, which is made current before the check
         // runs.
         showPage(RecordKind::Computer);
         inModal(Find<QToolButton>(main(), "addButton"), [&] {
           Find<QTabWidget>(computer, "pageTabs")
               .setCurrentWidget(&Find<QWidget>(computer, "accountsPage"));
           check();
         });
       },
       &Find<QLineEdit>(computer, "passwordEdit"),
       &Find<QLineEdit>(computer, "confirmPasswordEdit"),
       {&Find<RevealToggle>(computer, "passwordEye"),
        &Find<GenerateButton>(computer, "generateButton"),
        &Find<QToolButton>(computer, "copyPasswordButton")},
       &Find<QPushButton>(computer, "confirmAccountButton")},
  };
  for (const PasswordRow& row : rows) {
    SCOPED_TRACE(row.window);
    row.show([&] {
      QWidget* window = row.pass->window();
      QApplication::setActiveWindow(window);
      // The window has to be active for setFocus and the key clicks below to move focus.
      ASSERT_TRUE(window->isActiveWindow());
      const std::vector<QWidget*> chain = TabChainAfter(*row.pass);
      const std::ptrdiff_t next = PlaceIn(chain, row.next);
      // The field after the buttons has to be reachable by Tab at all.
      ASSERT_GE(next, 0);
      if (row.confirm != nullptr) {
        // The confirmation has to be the very first Tab stop after the password.
        EXPECT_EQ(PlaceIn(chain, row.confirm), 0);
      }
      for (const QWidget* button : row.buttons) {
        SCOPED_TRACE(button->toolTip().toStdString());
        const std::ptrdiff_t place = PlaceIn(chain, button);
        // Each button lies after the confirmation (or right after the password when there is none)
        // and before `next`; in the master window, for example, confirmation 0, the eyes and
        // Generate 1 to 3, the host field 4.
        EXPECT_GE(place, row.confirm != nullptr ? 1 : 0);
        EXPECT_LT(place, next);
      }

      // As typed: a password, Tab, a confirmation with a blank in it.
      if (row.confirm != nullptr) {
        // Both fields are emptied, so the text checks below see only what was typed.
        row.pass->clear();
        row.confirm->clear();
        row.pass->setFocus();
        const QString typed = QString::fromLatin1(row.typed);
        QTest::keyClicks(row.pass, typed);
        // Tab goes to whatever has focus, exactly as a user's key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), row.confirm);
        // Typed into the focused widget rather than into row.confirm, so a blank would go to a
        // button if Tab had landed on one.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        EXPECT_EQ(row.pass->text(), typed);
        EXPECT_EQ(row.confirm->text(), typed);
      }
    });
  }
}

// Typing a form from top to bottom, Tab after each field, fills every field:
// no button sits between two fields, where a blank would press it (an eye
// would show a secret, Generate would replace both passwords).
TEST_F(PasswordFieldsTest, TypingThroughAFormFillsEachFieldAndPressesNoButton) {
  startWith({});
  MasterPasswordWindow& master = masterPassword();
  RecordEditor& editor = client().windows().editor();
  ComputerEditor& computer = client().windows().computerEditor();
  using Typed = std::vector<std::pair<QWidget*, const char*>>;
  // One form to type through: `typed` lists its fields in the order Tab should reach them.
  struct Form {
    const char* window;
    std::function<void(const std::function<void()>&)> show;
    Typed typed;  // a field with no text is only passed by Tab
    // Secret fields that must still be masked once typing is done; a pressed eye would have
    // unmasked them.
    std::vector<QLineEdit*> masked;
  };
  const auto inEditor = [this](RecordKind kind) {
    return [this, kind](const std::function<void()>& check) {
      showPage(kind);
      inModal(Find<QToolButton>(main(), "addButton"), check);
    };
  };
  const Form forms[] = {
      {"master password",
       [&](const std::function<void()>& check) {
         master.show();
         check();
         master.hide();
       },
       {{&Find<QLineEdit>(master, "passwordEdit"), "one two"},
        {&Find<QLineEdit>(master, "confirmPasswordEdit"), "one two"},
        {&Find<QLineEdit>(master, "nameEdit"), "Ann Lee"},
        {&Find<QLineEdit>(master, "phoneEdit"), "+1 555"},
        {&Find<QLineEdit>(master, "emailEdit"), "ann@example.com"},
        {&Find<QComboBox>(master, "countryCombo"), nullptr},
        {&Find<QLineEdit>(master, "stateEdit"), "New York"},
        {&Find<QLineEdit>(master, "provinceEdit"), "Up state"},
        {&Find<QLineEdit>(master, "cityEdit"), "San Jose"},
        {&Find<QLineEdit>(master, "addressEdit"), "1 Main St"},
        {&Find<QLineEdit>(master, "notesEdit"), "a note"}},
       {&Find<QLineEdit>(master, "passwordEdit"), &Find<QLineEdit>(master, "confirmPasswordEdit")}},
      {"web account",
       inEditor(RecordKind::Web),
       {{&Find<QLineEdit>(editor, "nameEdit"), "My Mail"},
        {&Find<QLineEdit>(editor, "urlEdit"), "mail.example"},
        {&Find<QLineEdit>(editor, "emailEdit"), "ann@example.com"},
        {&Find<QLineEdit>(editor, "userEdit"), "ann lee"},
        {&Find<QLineEdit>(editor, "passwordEdit"), "p w"},
        {&Find<QLineEdit>(editor, "confirmPasswordEdit"), "p w"},
        {&Find<QPlainTextEdit>(editor, "notesEdit"), "a note"}},
       {&Find<QLineEdit>(editor, "passwordEdit"), &Find<QLineEdit>(editor, "confirmPasswordEdit")}},
      {"card",
       inEditor(RecordKind::Card),
       {{&Find<QLineEdit>(editor, "nameEdit"), "Travel card"},
        {&Find<QLineEdit>(editor, "urlEdit"), "Visa Gold"},
        {&Find<QLineEdit>(editor, "emailEdit"), "4111"},
        {&Find<QLineEdit>(editor, "userEdit"), "12/30"},
        {&Find<QLineEdit>(editor, "passwordEdit"), "1 3"},
        {&Find<QLineEdit>(editor, "confirmPasswordEdit"), "1 34"},
        {&Find<QLineEdit>(editor, "cardHolderEdit"), "ANN LEE"},
        {&Find<QPlainTextEdit>(editor, "notesEdit"), "a note"}},
       {&Find<QLineEdit>(editor, "passwordEdit"), &Find<QLineEdit>(editor, "confirmPasswordEdit")}},
      {"computer account",
       [&](const std::function<void()>& check) {
         showPage(RecordKind::Computer);
         inModal(Find<QToolButton>(main(), "addButton"), [&] {
           Find<QTabWidget>(computer, "pageTabs")
               .setCurrentWidget(&Find<QWidget>(computer, "accountsPage"));
           check();
         });
       },
       {{&Find<QLineEdit>(computer, "accountNameEdit"), "home router"},
        {&Find<QLineEdit>(computer, "accountUrlEdit"), "http://router.lan"},
        {&Find<QLineEdit>(computer, "userEdit"), "ad min"},
        {&Find<QLineEdit>(computer, "passwordEdit"), "p w"},
        {&Find<QLineEdit>(computer, "confirmPasswordEdit"), "p w"},
        {&Find<QPlainTextEdit>(computer, "accountNotesEdit"), "a note"}},
       {&Find<QLineEdit>(computer, "passwordEdit"),
        &Find<QLineEdit>(computer, "confirmPasswordEdit")}},
  };
  // The typed fields are line edits or plain-text edits; entries with no text, such as the country
  // combo, are never passed here.
  const auto textOf = [](QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
      return line->text();
    }
    return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.window);
    form.show([&] {
      QApplication::setActiveWindow(form.typed.front().first->window());
      // Typing starts with focus on the form's first field, as a user would place it.
      form.typed.front().first->setFocus();
      for (const auto& [field, text] : form.typed) {
        // Each field must hold focus in turn, so Tab stopped at no other widget between two
        // fields.
        EXPECT_EQ(QApplication::focusWidget(), field) << (text ? text : "the field after");
        if (text != nullptr) {
          QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
        }
        // Tab follows every field, the last one too, as a user typing through the form would press
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      // The texts are checked only after the whole form is typed, so a button press that changed
      // an earlier field, such as Generate replacing both passwords, still shows.
      for (const auto& [field, text] : form.typed) {
        if (text != nullptr) {
          EXPECT_EQ(textOf(field), QString::fromLatin1(text));
        }
      }
      for (const QLineEdit* secret : form.masked) {
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << "an eye was pressed";
      }
    });
  }
}

// A generated master password is shown in both fields before it is saved;
// the next showing of the window masks them again.
TEST_F(PasswordFieldsTest, AGeneratedMasterPasswordIsShownUntilTheWindowIsShownAgain) {
  startClient();
  MasterPasswordWindow& form = masterPassword();
  // Two showings: the first proves that Generate unmasks, the second that showing the window again
  // masks the fields once more.
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    form.show();
    EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(form, "confirmPasswordEdit").echoMode(), QLineEdit::Password);
    QTest::mouseClick(&Find<GenerateButton>(form, "generateButton"), Qt::LeftButton);
    // The generated password has 20 characters, and the same text goes into the confirmation.
    EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").text().size(), 20);
    EXPECT_EQ(Find<QLineEdit>(form, "confirmPasswordEdit").text(),
              Find<QLineEdit>(form, "passwordEdit").text());
    EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Find<QLineEdit>(form, "confirmPasswordEdit").echoMode(), QLineEdit::Normal);
    // Generate unmasks only the master password and its confirmation.
    EXPECT_EQ(Find<QLineEdit>(form, "serverPasswordEdit").echoMode(), QLineEdit::Password)
        << "not the server password";
    // Hidden, so the next pass through the loop is a new showing of the window.
    form.hide();
  }
}

}  // namespace
}  // namespace tresoria::test
