// Secrets copied to the clipboard without being shown, marked for clipboard
// managers, and taken off again.

#include "ClientHarness.h"
#include "Eventually.h"
#include "SecretClipboard.h"
#include "UCARDSUBSCRIPTION.h"
#include "UEdit.h"
#include "UEditComputer.h"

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
    QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"))
        .setValue(QStringLiteral("Clipboard/ClearSeconds"), 1);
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
  RecordGrid& web = main().StringGridWeb;
  web.setCurrentIndex(web.model()->index(0, 1));
  press(web, Qt::Key_C);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QStringLiteral("s3cret"));
  EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
  EXPECT_EQ(main().statusBar()->currentMessage(), QStringLiteral("Clipboard clears in 1 s"));
  EXPECT_EVENTUALLY_EQ(Clipboard(), QString());
  EXPECT_EQ(main().statusBar()->currentMessage(), QString());

  press(web, Qt::Key_B);
  EXPECT_EQ(Clipboard(), QStringLiteral("ann"));

  // Each page offers what it has: a card its number, nothing else.
  main().PageControl1.setCurrentWidget(&main().TabCreditCard);
  EXPECT_FALSE(main().CopyPassword.isVisible());
  RecordGrid& cards = main().StringGridCard;
  cards.setCurrentIndex(cards.model()->index(0, 1));
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(main().SBCopySecret.toolTip(), QStringLiteral("Copy Card Number"));
  QTest::mouseClick(&main().SBCopySecret, Qt::LeftButton);
  EXPECT_EQ(Clipboard(), QStringLiteral("4111222233334444"));
  press(cards, Qt::Key_C);  // no password on this page: the number stays
  EXPECT_EQ(Clipboard(), QStringLiteral("4111222233334444"));
}

TEST_F(ClipboardTest, WhatTheUserCopiedSinceStaysAndTheEndTakesOursOff) {
  RecordGrid& web = main().StringGridWeb;
  web.setCurrentIndex(web.model()->index(0, 1));
  press(web, Qt::Key_C);
  QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
  QTest::qWait(1500);
  EXPECT_EQ(Clipboard(), QStringLiteral("mine"));

  QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"))
      .setValue(QStringLiteral("Clipboard/ClearSeconds"), 0);  // never by time
  closeMainWindow();
  startWith({});
  press(main().StringGridWeb, Qt::Key_C);
  EXPECT_EQ(Clipboard(), QStringLiteral("s3cret"));
  closeMainWindow();
  EXPECT_EQ(Clipboard(), QString());
}

TEST_F(ClipboardTest, SubscriptionsAndComputerAccountsCopyTheirLogIns) {
  main().PageControl1.setCurrentWidget(&main().TabCreditCard);
  main().StringGridCard.setCurrentIndex(main().StringGridCard.model()->index(0, 1));
  whenModal([this] {
    auto* window = qobject_cast<TFrmCARDSUBSCRIPTION*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    window->DBG.setCurrentIndex(window->QSelCARDSUBSCRIPTION.index(0, 1));
    window->CopyPassword.trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("tune"));
    window->CopyUserName.trigger();
    EXPECT_EQ(Clipboard(), QStringLiteral("bo"));
    window->GeneratePassword1.trigger();  // stored when the window closes
    window->close();
  });
  QTest::mouseClick(&main().SBSubscriptions, Qt::LeftButton);
  const Rows generated = rows("select PASS from CARDSUBSCRIPTION");
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated.front().size(), 20u);
  EXPECT_NE(generated.front(), "tune");

  main().PageControl1.setCurrentWidget(&main().TabComputer);
  main().StringGridComputer.setCurrentIndex(main().StringGridComputer.model()->index(0, 1));
  whenModal([this] {
    auto* editor = qobject_cast<TFrmEditComputer*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    editor->PageControl1.setCurrentWidget(&editor->TabPCWeb);
    editor->GridWeb.setCurrentIndex(editor->kbmCOMPUTERPASSWORD.index(0, 0));
    press(editor->GridWeb, Qt::Key_C);
    EXPECT_EQ(Clipboard(), QStringLiteral("toor"));
    press(editor->GridWeb, Qt::Key_B);
    EXPECT_EQ(Clipboard(), QStringLiteral("root"));
    static_cast<QDialog*>(editor)->done(QDialog::Rejected);
  });
  QTest::mouseClick(&main().SBEdit, Qt::LeftButton);
}

TEST_F(ClipboardTest, EditorsCopyWhatIsTypedWithoutShowingIt) {
  whenModal([this] {
    auto* editor = qobject_cast<TFrmEdit*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->CopyNumber.isVisible());
    editor->EdPass.setText(QStringLiteral("typed secret"));
    QTest::mouseClick(&editor->CopyPass, Qt::LeftButton);
    EXPECT_EQ(Clipboard(), QStringLiteral("typed secret"));
    EXPECT_EQ(editor->EdPass.echoMode(), QLineEdit::Password);
    press(editor->EdName, Qt::Key_B);
    EXPECT_EQ(Clipboard(), QStringLiteral("ann"));
    static_cast<QDialog*>(editor)->done(QDialog::Rejected);
  });
  QTest::mouseClick(&main().SBEdit, Qt::LeftButton);
}

}  // namespace
}  // namespace tresoria::test
