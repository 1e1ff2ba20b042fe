// Opening an account's address from the main window and from the editor.

#include "ClientHarness.h"
#include "Eventually.h"
#include "FindWidget.h"
#include "StandInTool.h"
#include "client/RecordEditor.h"

#include <QTemporaryFile>

#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace tresoria::test {
namespace {

// The browser is stood in for by the desktop's opener (see StandInTool).
class BrowseTest : public ClientHarness {
 protected:
  void selectRow(RecordGrid& grid, int row) { grid.setCurrentIndex(grid.model()->index(row, 1)); }

  int savedAccounts() {
    db::Statement count(db(), QStringLiteral("select count(*) from WEB"));
    count.next();
    return static_cast<int>(count.integer(0));
  }

  StandInTool opener_{QStringLiteral("xdg-open")};
};

// The three ways to ask for it: the toolbar, the main menu, the list's context menu.
TEST_F(BrowseTest, EveryBrowseCommandOpensTheSelectedAccountWithItsLogIn) {
  startWith(
      {"insert into WEB (NAME, URL, USER, PASS) values "
       "('A', 'https://example.com/path', 'ann', 's3cret'), "
       "('B', 'www.example.org/x', 'bob@home', 'p/w:1')"});
  MainWindow& w = main();
  const std::vector<std::pair<const char*, std::function<void()>>> commands{
      {"toolbar",
       [&w] { QTest::mouseClick(&Find<QToolButton>(w, "browseButton"), Qt::LeftButton); }},
      {"menu", [&w] { Find<QAction>(w, "browseAction").trigger(); }},
      {"context menu", [&w] { Find<QAction>(w, "browseContextAction").trigger(); }},
  };
  for (const auto& [what, browse] : commands) {
    SCOPED_TRACE(what);
    selectRow(Find<RecordGrid>(w, "webList"), 0);
    opener_.reset();
    browse();
    EXPECT_EVENTUALLY_EQ(opener_.arguments(), QStringList{"https://ann:s3cret@example.com/path"});

    selectRow(Find<RecordGrid>(w, "webList"), 1);
    opener_.reset();
    browse();
    EXPECT_EVENTUALLY_EQ(opener_.arguments(),
                         QStringList{"http://bob%40home:p%2Fw:1@www.example.org/x"});
  }
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

TEST_F(BrowseTest, OtherPagesOpenNothing) {
  startWith({
      "insert into WEB (NAME, URL) values ('A', 'https://example.com')",
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('c', 'Visa', '4111')",
      "insert into BANKACCOUNT (NAME, IBAN) values ('b', 'DE1')",
      "insert into PCOMPUTER (NAME, HOST) values ('pc', 'www.example.com')",
  });
  MainWindow& w = main();
  selectRow(Find<RecordGrid>(w, "webList"), 0);
  for (const RecordKind kind : {RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
    Find<QTabWidget>(w, "pageTabs").setCurrentWidget(&w.pageOf(kind));
    selectRow(w.gridOf(kind), 0);
    QTest::mouseClick(&Find<QToolButton>(w, "browseButton"), Qt::LeftButton);
    Find<QAction>(w, "browseAction").trigger();
    Find<QAction>(w, "browseContextAction").trigger();
  }
  EXPECT_EQ(StandInTool::running(), 0);
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

TEST_F(BrowseTest, AnAddressThatIsNoWebAddressIsReportedAndNotOpened) {
  startWith(
      {"insert into WEB (NAME, URL, USER, PASS) values "
       "('a', 'mailto:a@b.com', 'ann', 'pw'), ('b', 'localhost', '', ''), "
       "('c', '   ', 'ann', 'pw'), ('d', 'file:///etc/passwd.txt', '', '')"});
  MainWindow& w = main();
  const struct {
    int row;
    QStringList warnings;
  } cases[] = {
      {0, {"Invalid url!\n\rmailto:a@b.com"}},
      {1, {"Invalid url!\n\rlocalhost"}},
      {2, {}},  // nothing to open, nothing to say
      {3, {"Invalid url!\n\rfile:///etc/passwd.txt"}},
  };
  for (const auto& c : cases) {
    selectRow(Find<RecordGrid>(w, "webList"), c.row);
    dialogs_.clear();
    QTest::mouseClick(&Find<QToolButton>(w, "browseButton"), Qt::LeftButton);
    EXPECT_EQ(dialogs_.texts(), c.warnings) << c.row;
    for (const auto& shown : dialogs_.shown) {
      EXPECT_EQ(shown.kind, ScriptedDialogs::Kind::Warning);
    }
  }
  EXPECT_EQ(StandInTool::running(), 0);
}

TEST_F(BrowseTest, TheEditorOpensWhatIsTypedWithoutSavingIt) {
  startWith(
      {"insert into WEB (NAME, URL, USER, PASS) values ('A', 'stored.example.com', 'x', "
       "'y')"});
  MainWindow& w = main();
  selectRow(Find<RecordGrid>(w, "webList"), 0);
  for (QToolButton* button :
       {&Find<QToolButton>(w, "addButton"), &Find<QToolButton>(w, "editButton")}) {
    opener_.reset();
    whenModal([this] {
      auto* editor = qobject_cast<RecordEditor*>(QApplication::activeModalWidget());
      if (editor == nullptr) {
        ADD_FAILURE() << "the editor did not open";
        return;
      }
      Find<QLineEdit>(*editor, "urlEdit").setText(QStringLiteral("www.example.com/login"));
      Find<QLineEdit>(*editor, "userEdit").setText(QStringLiteral("ann"));
      Find<QLineEdit>(*editor, "passwordEdit").setText(QStringLiteral("p@ss"));
      Find<QLineEdit>(*editor, "confirmPasswordEdit").setText(QStringLiteral("other"));
      QTest::mouseClick(&Find<QToolButton>(*editor, "browseButton"), Qt::LeftButton);
      EXPECT_TRUE(editor->isVisible());
      static_cast<QDialog*>(editor)->done(QDialog::Rejected);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(opener_.arguments(),
                         QStringList{"http://ann:p%40ss@www.example.com/login"});
  }
  EXPECT_EQ(savedAccounts(), 1);
  db::Statement stored(db(), QStringLiteral("select URL, USER, PASS from WEB"));
  ASSERT_TRUE(stored.next());
  EXPECT_EQ(stored.text(0), QStringLiteral("stored.example.com"));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

// The list shows no current row until one is clicked, yet Browse is offered:
// it must take the first account, never an unset one.
TEST_F(BrowseTest, BrowseBeforeAnyRowIsClickedOpensTheFirstAccount) {
  startWith(
      {"insert into WEB (NAME, URL) values ('A', 'https://a.example.com'), "
       "('B', 'https://b.example.com')"});
  Find<RecordGrid>(main(), "webList").setCurrentIndex(QModelIndex());
  QTest::mouseClick(&Find<QToolButton>(main(), "browseButton"), Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(opener_.arguments(), QStringList{"https://a.example.com"});
}

// With no browser on the machine the desktop's opener complains, naming the
// address it was given: none of that may reach the terminal or the session's
// log, where the log-in would be kept.
TEST_F(BrowseTest, WhatTheOpenerSaysNeverReachesTheProgramsOutput) {
  startWith(
      {"insert into WEB (NAME, URL, USER, PASS) values "
       "('A', 'https://example.com/path', 'ann', 's3cret')"});
  opener_.setStatus(3);
  QTemporaryFile output;
  ASSERT_TRUE(output.open());
  const int standardError = ::dup(STDERR_FILENO);
  const int standardOutput = ::dup(STDOUT_FILENO);
  ::dup2(output.handle(), STDERR_FILENO);
  ::dup2(output.handle(), STDOUT_FILENO);

  Find<QAction>(main(), "browseAction").trigger();
  // The opener has said its piece once it has noted its arguments.
  EXPECT_EVENTUALLY_TRUE(opener_.ran());
  EXPECT_EVENTUALLY_EQ(StandInTool::running(), 0);

  ::dup2(standardError, STDERR_FILENO);
  ::dup2(standardOutput, STDOUT_FILENO);
  ::close(standardError);
  ::close(standardOutput);
  ASSERT_TRUE(output.seek(0));
  const QByteArray printed = output.readAll();
  EXPECT_FALSE(printed.contains("s3cret")) << printed.toStdString();
  EXPECT_FALSE(printed.contains("example.com")) << printed.toStdString();
  EXPECT_TRUE(dialogs_.shown.empty()) << "a failure to open is not reported";
}

}  // namespace
}  // namespace tresoria::test
