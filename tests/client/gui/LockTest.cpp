// The lock: after a while without input, or on the Lock command, every window
// but the login hides until the master password is typed; each comes back as
// it was left.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "client/ClientLock.h"
#include "client/RecordEditor.h"
#include "client/SecretClipboard.h"

#include <QClipboard>

#include <chrono>

namespace tresoria::test {
namespace {

using namespace std::chrono_literals;

class LockTest : public ClientHarness {
 protected:
  // Two web records: 'Mail' sorts first and has a password to copy, and 'News' is the record the
  // editor opens on.
  void SetUp() override {
    ClientHarness::SetUp();
    startWith({"insert into WEB (NAME, URL, PASS) values ('Mail', 'mail.example.com', 's3cret')",
               "insert into WEB (NAME) values ('News')"});
  }

  ClientLock& lock() { return client().clientLock(); }

  // The row count of the web list. It is zero while locked, because the lock empties the list.
  int gridRows() { return Find<RecordGrid>(main(), "webList").model()->rowCount(); }
};

TEST_F(LockTest, IdleTimeHidesAnOpenEditorWhichTheMasterPasswordBringsBackAsItWas) {
  // Copies Mail's password first so the test can show that locking clears the clipboard.
  Find<RecordGrid>(main(), "webList")
      .setCurrentIndex(Find<RecordGrid>(main(), "webList").model()->index(0, 1));
  Find<QAction>(main(), "copyPasswordAction").trigger();
  ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("s3cret"));
  // Moves the selection to News, so the Edit click below opens the editor on record 2.
  Find<RecordGrid>(main(), "webList")
      .setCurrentIndex(Find<RecordGrid>(main(), "webList").model()->index(1, 1));
  bool checked = false;
  // These checks run while the editor opened by the Edit click at the end is modal. `checked`
  // proves they ran.
  whenModal([&] {
    auto* editor = qobject_cast<RecordEditor*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    Find<QPlainTextEdit>(*editor, "notesEdit").setPlainText(QStringLiteral("typed, not saved"));
    lock().setIdle(5min);
    // With the manual clock, stopping 1 ms short of the idle time must not lock. The next
    // millisecond reaches exactly 5 minutes and locks.
    clock_.advance(5min - 1ms);
    lock().checkIdle();  // what the idle timer does when it runs out
    EXPECT_FALSE(login().isVisible()) << "not yet";
    clock_.advance(1ms);
    lock().checkIdle();
    EXPECT_TRUE(login().isVisible());
    EXPECT_TRUE(lock().isLocked());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(main().isVisible());
    EXPECT_EQ(gridRows(), 0);  // no record's text is held while locked
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());

    // A wrong password keeps everything locked and the editor hidden.
    typeAndLogin(QStringLiteral("wrong"));
    EXPECT_EQ(dialogs_.last(), QStringLiteral("Invalid password!"));
    EXPECT_FALSE(editor->isVisible());

    lock().setIdle(0ms);
    typeAndLogin(QStringLiteral("pw"));
    EXPECT_FALSE(lock().isLocked());
    EXPECT_FALSE(login().isVisible());
    EXPECT_TRUE(main().isVisible());
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), editor);
    EXPECT_EQ(Find<QPlainTextEdit>(*editor, "notesEdit").toPlainText(),
              QStringLiteral("typed, not saved"));
    EXPECT_EQ(Find<QLineEdit>(*editor, "nameEdit").text(), QStringLiteral("News"));
    EXPECT_EQ(gridRows(), 2);
    // Unlocking refills the list and selects again the record that was current, News with ID 2.
    EXPECT_EQ(Find<RecordGrid>(main(), "webList").selectedId(), 2);
    checked = true;
    // The editor is still the one its Edit opened: saving it stores the text.
    QTest::mouseClick(&Find<QToolButton>(*editor, "saveButton"), Qt::LeftButton);
  });
  QTest::mouseClick(&Find<QToolButton>(main(), "editButton"), Qt::LeftButton);
  EXPECT_TRUE(checked);
  // The note typed before the lock reaches the database through the editor's Save after unlocking.
  EXPECT_EQ(rows("select COMMENT from WEB where NAME = 'News'"), Rows{"typed, not saved"});
}

TEST_F(LockTest, TheLockCommandLocksAndClosingTheLoginThenEndsTheProgram) {
  // The Ctrl+L shortcut reaches the main window only once it is the active window, so the test
  // waits for that first.
  main().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main()));
  QTest::keyClick(&main(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(lock().isLocked());
  EXPECT_TRUE(login().isVisible());
  EXPECT_FALSE(main().isVisible());
  EXPECT_FALSE(ended_);

  // While locked, the login is the only window, and closing it ends the program.
  login().close();
  EXPECT_TRUE(ended_);
}

// An editor blocks the main window's shortcut; the key still locks.
TEST_F(LockTest, CtrlLInAnEditorLocksToo) {
  bool locked = false;
  whenModal([&] {
    auto* editor = qobject_cast<RecordEditor*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(&Find<QLineEdit>(*editor, "nameEdit"), Qt::Key_L, Qt::ControlModifier);
    locked = lock().isLocked();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Find<QLineEdit>(*editor, "nameEdit").text(),
              QStringLiteral("Mail"));  // the key typed nothing
    typeAndLogin(QStringLiteral("pw"));
    EXPECT_TRUE(editor->isVisible());
    // Rejecting closes the editor without saving, which ends the modal loop of the Edit click.
    static_cast<QDialog*>(editor)->done(QDialog::Rejected);
  });
  QTest::mouseClick(&Find<QToolButton>(main(), "editButton"), Qt::LeftButton);
  EXPECT_TRUE(locked);
}

TEST_F(LockTest, NothingLocksBeforeTheFirstLogin) {
  // Restarts the client so no login has happened yet. A lock request at that point is ignored.
  closeMainWindow();
  startClient();
  lock().lock();
  EXPECT_FALSE(lock().isLocked());
  EXPECT_TRUE(login().isVisible());
  EXPECT_FALSE(main().isVisible());
}

}  // namespace
}  // namespace tresoria::test
