// Password fields typed through with the keyboard: the confirmation follows
// the password, and the buttons beside them come after both.

#include "ClientHarness.h"
#include "ComputerEditor.h"
#include "FindWidget.h"
#include "RecordEditor.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tresoria::test {
namespace {

// The widgets Tab reaches after `from`, in order, until the chain comes back.
std::vector<QWidget*> TabChainAfter(QWidget& from) {
  std::vector<QWidget*> chain;
  const QWidget* window = from.window();
  for (QWidget* widget = from.nextInFocusChain(); widget != &from && chain.size() < 200;
       widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) &&
        widget->isEnabled() && widget->focusProxy() == nullptr) {
      chain.push_back(widget);
    }
  }
  return chain;
}

std::ptrdiff_t PlaceIn(const std::vector<QWidget*>& chain, const QWidget* widget) {
  const auto found = std::find(chain.begin(), chain.end(), widget);
  return found == chain.end() ? -1 : found - chain.begin();
}

class PasswordFieldsTest : public ClientHarness {
 protected:
  void showPage(RecordKind kind) {
    Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&main().pageOf(kind));
  }

  // Runs `inWindow` while the modal window that `opener` opens is shown.
  void inModal(QToolButton& opener, const std::function<void()>& inWindow) {
    bool opened = false;
    whenModal([&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(window, nullptr);
      opened = true;
      inWindow();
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
  std::function<void(const std::function<void()>&)> show;
  QLineEdit* pass;
  QLineEdit* confirm;
  std::vector<QWidget*> buttons;
  QWidget* next;
  // Typed into both, with a blank: within a card's CVC limit of 3.
  const char* typed = "one two";
};

TEST_F(PasswordFieldsTest, TabGoesFromThePasswordToItsConfirmationAndThenToTheButtons) {
  startWith({});
  MasterPasswordWindow& master = masterPassword();
  RecordEditor& editor = *client().windows().editor;
  ComputerEditor& computer = *client().windows().computerEditor;
  const auto showMaster = [&](const std::function<void()>& check) {
    master.show();
    check();
    master.hide();
  };
  const auto showEditor = [&](RecordKind kind) {
    return [this, kind](const std::function<void()>& check) {
      showPage(kind);
      inModal(Find<QToolButton>(main(), "addButton"), check);
    };
  };
  const PasswordRow rows[] = {
      {"master password",
       showMaster,
       &Find<QLineEdit>(master, "passwordEdit"),
       &Find<QLineEdit>(master, "confirmPasswordEdit"),
       {&Find<RevealButton>(master, "passwordEye"),
        &Find<RevealButton>(master, "confirmPasswordEye"),
        &Find<GenerateButton>(master, "generateButton")},
       &Find<QLineEdit>(master, "nameEdit")},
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
       &Find<QPlainTextEdit>(editor, "notesEdit")},
      {"card",
       showEditor(RecordKind::Card),
       &Find<QLineEdit>(editor, "passwordEdit"),
       &Find<QLineEdit>(editor, "confirmPasswordEdit"),
       {&Find<RevealToggle>(editor, "passwordEye"), &Find<RevealToggle>(editor, "pinEye"),
        &Find<QToolButton>(editor, "copyNumberButton")},
       &Find<QLineEdit>(editor, "cardHolderEdit"),
       "1 2"},
      {"computer account",
       [&](const std::function<void()>& check) {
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
       &Find<QPlainTextEdit>(computer, "accountNotesEdit")},
  };
  for (const PasswordRow& row : rows) {
    SCOPED_TRACE(row.window);
    row.show([&] {
      QWidget* window = row.pass->window();
      QApplication::setActiveWindow(window);
      ASSERT_TRUE(window->isActiveWindow());
      const std::vector<QWidget*> chain = TabChainAfter(*row.pass);
      const std::ptrdiff_t next = PlaceIn(chain, row.next);
      ASSERT_GE(next, 0);
      if (row.confirm != nullptr) {
        EXPECT_EQ(PlaceIn(chain, row.confirm), 0);
      }
      for (const QWidget* button : row.buttons) {
        SCOPED_TRACE(button->toolTip().toStdString());
        const std::ptrdiff_t place = PlaceIn(chain, button);
        EXPECT_GE(place, row.confirm != nullptr ? 1 : 0);
        EXPECT_LT(place, next);
      }

      // As typed: a password, Tab, a confirmation with a blank in it.
      if (row.confirm != nullptr) {
        row.pass->clear();
        row.confirm->clear();
        row.pass->setFocus();
        const QString typed = QString::fromLatin1(row.typed);
        QTest::keyClicks(row.pass, typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), row.confirm);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        EXPECT_EQ(row.pass->text(), typed);
        EXPECT_EQ(row.confirm->text(), typed);
      }
    });
  }
}

// A generated master password is shown in both fields before it is saved;
// the next showing of the window masks them again.
TEST_F(PasswordFieldsTest, AGeneratedMasterPasswordIsShownUntilTheWindowIsShownAgain) {
  startClient();
  MasterPasswordWindow& form = masterPassword();
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    form.show();
    EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(form, "confirmPasswordEdit").echoMode(), QLineEdit::Password);
    QTest::mouseClick(&Find<GenerateButton>(form, "generateButton"), Qt::LeftButton);
    EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").text().size(), 20);
    EXPECT_EQ(Find<QLineEdit>(form, "confirmPasswordEdit").text(),
              Find<QLineEdit>(form, "passwordEdit").text());
    EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Find<QLineEdit>(form, "confirmPasswordEdit").echoMode(), QLineEdit::Normal);
    EXPECT_EQ(Find<QLineEdit>(form, "serverPasswordEdit").echoMode(), QLineEdit::Password)
        << "not the server password";
    form.hide();
  }
}

}  // namespace
}  // namespace tresoria::test
