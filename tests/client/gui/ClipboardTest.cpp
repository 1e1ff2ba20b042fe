// Secrets copied to the clipboard without being shown, marked for clipboard
// managers, and taken off again.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "client/ComputerEditor.h"
#include "client/RecordEditor.h"
#include "client/SecretClipboard.h"
#include "client/SubscriptionsWindow.h"

#include <QClipboard>
#include <QMimeData>
#include <QStatusBar>

namespace tresoria::test {
namespace {

QString Clipboard() {
  return QGuiApplication::clipboard()->text();
}

class ClipboardTest : public ClientHarness {
 protected:
  void SetUp() override {
    ClientHarness::SetUp();
    QGuiApplication::clipboard()->clear();
    Settings().set(Setting::ClipboardClearSeconds, 20);
    startWith({
        "insert into WEB (NAME, USER, PASS) values ('Mail', 'ann', 's3cret')",
        "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (4, 'Visa', 'Visa', "
        "'4111222233334444')",
        "insert into CARDSUBSCRIPTION (CARDID, NAME, USER, PASS) values (4, 'Music', 'bo', 'tune')",
        "insert into PCOMPUTER (ID, NAME, HOST) values (2, 'Desk', 'desk.lan')",
        "insert into COMPUTERPASSWORD (RID, NAME, USER, PASS) values (2, 'admin', 'root', 'toor')",
    });
  }

  // The key as a user presses it: in the active window, on the focused widget.
  void press(QWidget& widget, int key) {
    widget.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget.window()));
    widget.setFocus();
    QTest::keyClick(&widget, static_cast<Qt::Key>(key), Qt::ControlModifier);
  }
};

TEST_F(ClipboardTest, ACopiedSecretIsMarkedCountedDownAndTakenOff) {
  RecordGrid& web = Find<RecordGrid>(main(), "webList");
  web.setCurrentIndex(web.model()->index(0, 1));
  press(web, Qt::Key_C);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QStringLiteral("s3cret"));
  EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
  EXPECT_EQ(main().statusBar()->currentMessage(), QStringLiteral("Clipboard clears in 20 s"));
  clock_.advance(std::chrono::milliseconds(19500));
  client().clipboard().checkDeadline();  // what the ticker does each second
  EXPECT_EQ(main().statusBar()->currentMessage(), QStringLiteral("Clipboard clears in 1 s"));
  EXPECT_EQ(Clipboard(), QStringLiteral("s3cret"));
  clock_.advance(std::chrono::milliseconds(500));
  client().clipboard().checkDeadline();
  EXPECT_EQ(Clipboard(), QString());
  EXPECT_EQ(main().statusBar()->currentMessage(), QString());

  press(web, Qt::Key_B);
  EXPECT_EQ(Clipboard(), QStringLiteral("ann"));

  // Each page offers what it has: a card its number, nothing else.
  Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&Find<QWidget>(main(), "cardPage"));
  EXPECT_FALSE(Find<QAction>(main(), "copyPasswordAction").isVisible());
  RecordGrid& cards = Find<RecordGrid>(main(), "cardList");
  cards.setCurrentIndex(cards.model()->index(0, 1));
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(Find<QToolButton>(main(), "copySecretButton").toolTip(),
            QStringLiteral("Copy Card Number"));
  QTest::mouseClick(&Find<QToolButton>(main(), "copySecretButton"), Qt::LeftButton);
  EXPECT_EQ(Clipboard(), QStringLiteral("4111222233334444"));
  press(cards, Qt::Key_C);  // no password on this page: the number stays
  EXPECT_EQ(Clipboard(), QStringLiteral("4111222233334444"));
}

TEST_F(ClipboardTest, WhatTheUserCopiedSinceStaysAndTheEndTakesOursOff) {
  RecordGrid& web = Find<RecordGrid>(main(), "webList");
  web.setCurrentIndex(web.model()->index(0, 1));
  press(web, Qt::Key_C);
  QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
  clock_.advance(std::chrono::seconds(20));
  client().clipboard().checkDeadline();
  EXPECT_EQ(Clipboard(), QStringLiteral("mine"));

  Settings().set(Setting::ClipboardClearSeconds, 0);  // never by time
  closeMainWindow();
  startWith({});
  press(Find<RecordGrid>(main(), "webList"), Qt::Key_C);
  EXPECT_EQ(Clipboard(), QStringLiteral("s3cret"));
  closeMainWindow();
  EXPECT_EQ(Clipboard(), QString());
}

TEST_F(ClipboardTest, SubscriptionsAndComputerAccountsCopyTheirLogIns) {
  Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&Find<QWidget>(main(), "cardPage"));
  Find<RecordGrid>(main(), "cardList")
      .setCurrentIndex(Find<RecordGrid>(main(), "cardList").model()->index(0, 1));
  whenModal([this] {
    auto* window = qobject_cast<SubscriptionsWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    Find<SubscriptionGrid>(*window, "subscriptionGrid")
        .setCurrentIndex(Find<SubscriptionTable>(*window, "subscriptions").index(0, 1));
    Find<QAction>(*window, "copyPasswordAction").trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("tune"));
    Find<QAction>(*window, "copyUserNameAction").trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("bo"));
    Find<QAction>(*window, "generatePasswordAction").trigger();  // stored when the window closes
    window->close();
  });
  QTest::mouseClick(&Find<QToolButton>(main(), "subscriptionsButton"), Qt::LeftButton);
  const Rows generated = rows("select PASS from CARDSUBSCRIPTION");
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated.front().size(), 20u);
  EXPECT_NE(generated.front(), "tune");

  Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&Find<QWidget>(main(), "computerPage"));
  Find<RecordGrid>(main(), "computerList")
      .setCurrentIndex(Find<RecordGrid>(main(), "computerList").model()->index(0, 1));
  whenModal([this] {
    auto* editor = qobject_cast<ComputerEditor*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    Find<QTabWidget>(*editor, "pageTabs").setCurrentWidget(&Find<QWidget>(*editor, "accountsPage"));
    Find<QTableView>(*editor, "accountList")
        .setCurrentIndex(Find<RecordRowsModel>(*editor, "accounts").index(0, 0));
    press(Find<QTableView>(*editor, "accountList"), Qt::Key_C);
    EXPECT_EQ(Clipboard(), QStringLiteral("toor"));
    press(Find<QTableView>(*editor, "accountList"), Qt::Key_B);
    EXPECT_EQ(Clipboard(), QStringLiteral("root"));
    static_cast<QDialog*>(editor)->done(QDialog::Rejected);
  });
  QTest::mouseClick(&Find<QToolButton>(main(), "editButton"), Qt::LeftButton);
}

TEST_F(ClipboardTest, EditorsCopyWhatIsTypedWithoutShowingIt) {
  whenModal([this] {
    auto* editor = qobject_cast<RecordEditor*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(Find<QToolButton>(*editor, "copyNumberButton").isVisible());
    Find<QLineEdit>(*editor, "passwordEdit").setText(QStringLiteral("typed secret"));
    QTest::mouseClick(&Find<QToolButton>(*editor, "copyPasswordButton"), Qt::LeftButton);
    EXPECT_EQ(Clipboard(), QStringLiteral("typed secret"));
    EXPECT_EQ(Find<QLineEdit>(*editor, "passwordEdit").echoMode(), QLineEdit::Password);
    press(Find<QLineEdit>(*editor, "nameEdit"), Qt::Key_B);
    EXPECT_EQ(Clipboard(), QStringLiteral("ann"));
    static_cast<QDialog*>(editor)->done(QDialog::Rejected);
  });
  QTest::mouseClick(&Find<QToolButton>(main(), "editButton"), Qt::LeftButton);
}

}  // namespace
}  // namespace tresoria::test
