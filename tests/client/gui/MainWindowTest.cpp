// The main window: layout, remembered size and look, the style menu, the
// subscription controls, the context menu and the choice of editor.

#include "ClientHarness.h"
#include "Styles.h"
#include "UEdit.h"
#include "UEditComputer.h"

#include <QFile>
#include <QMenuBar>
#include <QStyle>

namespace tresoria::test {
namespace {

class MainWindowTest : public ClientHarness {
 protected:
  void startLoggedIn() {
    if (!registered_) {
      registerOwner(QStringLiteral("pw"));
      registered_ = true;
    }
    startClient();
    typeAndLogin(QStringLiteral("pw"));
    ASSERT_TRUE(main().isVisible());
  }

  bool registered_ = false;

  static QSettings Registry() {
    return QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"));
  }

  QStringList styleEntries(bool checkedOnly = false) {
    QStringList names;
    for (const QAction* entry : main().StyleMenu.actions()) {
      if (!checkedOnly || entry->isChecked()) {
        names << entry->text();
      }
    }
    return names;
  }
};

TEST_F(MainWindowTest, ShowsItsPagesToolbarAndMenus) {
  registerOwner(QStringLiteral("pw"));
  registered_ = true;
  startClient();
  for (const RecordGrid* grid : {&main().StringGridWeb, &main().StringGridCard,
                                 &main().StringGridBankAccount, &main().StringGridComputer}) {
    EXPECT_EQ(grid->model()->rowCount(), 1) << "one blank row under the header until shown";
  }
  startLoggedIn();
  TFrmPasswordMain& w = main();

  EXPECT_EQ(w.windowTitle(), QStringLiteral("Tresoria"));
  ASSERT_EQ(w.PageControl1.count(), 4);
  EXPECT_EQ(w.PageControl1.currentWidget(), &w.TabWeb);
  const QStringList captions{"Account - 0", "Card - 0", "Bank account - 0", "Computer - 0"};
  const std::vector<RecordGrid*> grids{&w.StringGridWeb, &w.StringGridCard,
                                       &w.StringGridBankAccount, &w.StringGridComputer};
  const std::vector<int> columns{4, 7, 3, 4};
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(w.PageControl1.tabText(page), captions[page]);
    EXPECT_FALSE(w.PageControl1.tabIcon(page).isNull());
    EXPECT_EQ(grids[page]->model()->columnCount(), columns[page]);
    EXPECT_EQ(grids[page]->model()->rowCount(), 0) << "only the header when empty";
    EXPECT_EQ(grids[page]->columnWidth(0), 0) << "the ID column is hidden";
    EXPECT_FALSE(grids[page]->hasRecords());
  }

  // Left to right: two at the left edge, then ten packed against the right edge.
  const std::vector<std::pair<QToolButton*, QString>> toolbar{
      {&w.SBMasterPass, "Master Passwor Setting"},
      {&w.SBSettings, "Settings"},
      {&w.SBSubscriptions, "Subscriptions"},
      {&w.SBExcel, "Export to Excel"},
      {&w.SBViewItem, "View Item"},
      {&w.SBShareItem, "Share Item"},
      {&w.SBShareFile, "Share File"},
      {&w.SBBrowse, "Browse"},
      {&w.SBCopy, "Copy"},
      {&w.SBAdd, "Add"},
      {&w.SBEdit, "Edit"},
      {&w.SBDelete, "Delete"}};
  int left = -1;
  for (const auto& [button, hint] : toolbar) {
    EXPECT_EQ(button->toolTip(), hint);
    EXPECT_FALSE(button->icon().isNull()) << hint.toStdString();
    EXPECT_EQ(button->size(), QSize(48, 39)) << hint.toStdString();
    if (button->isVisible()) {
      EXPECT_GT(button->x(), left) << hint.toStdString();
      left = button->x();
    }
  }
  EXPECT_EQ(w.SBDelete.geometry().right(), w.ToolBar.width() - 1);
  EXPECT_LT(w.SBSettings.x(), w.width() / 2);

  const QList<QAction*> menus = w.menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("Menu"));
  EXPECT_EQ(menus[1]->text(), QStringLiteral("Server"));
  QStringList entries;
  for (const QAction* entry : w.MainMenu.actions()) {
    entries << entry->text();
  }
  EXPECT_EQ(entries, (QStringList{"Subscriptions", "Browse", "Share Files", "Backup", "Restore",
                                  "Export To XML", "Import From XML", "CSV Export Bitwarden",
                                  "Share Item", "View Item", "About"}));
  EXPECT_EQ(w.Getdatabase1.text(), QStringLiteral("Get database from server"));
  EXPECT_EQ(w.Putdatabase1.text(), QStringLiteral("Put database to server"));
}

TEST_F(MainWindowTest, SubscriptionControlsFollowTheCardPage) {
  startLoggedIn();
  TFrmPasswordMain& w = main();
  const auto subscriptionsShown = [&w] {
    return std::array{w.SBSubscriptions.isVisible(), w.Supscription.isVisible(),
                      w.Subscriptions1.isVisible()};
  };
  EXPECT_EQ(subscriptionsShown(), (std::array{false, false, false}));
  w.PageControl1.setCurrentWidget(&w.TabCreditCard);
  EXPECT_EQ(subscriptionsShown(), (std::array{true, true, true}));
  w.PageControl1.setCurrentWidget(&w.TabBankAccount);
  EXPECT_EQ(subscriptionsShown(), (std::array{false, false, false}));
}

TEST_F(MainWindowTest, ContextMenuShowsSubscriptionsOnCardsAndBrowseOnAccounts) {
  startLoggedIn();
  TFrmPasswordMain& w = main();
  const struct {
    QWidget* page;
    bool subscriptions, browse;
  } cases[] = {{&w.TabWeb, false, true},
               {&w.TabCreditCard, true, false},
               {&w.TabBankAccount, false, false},
               {&w.TabComputer, false, false}};
  for (const auto& c : cases) {
    w.PageControl1.setCurrentWidget(c.page);
    emit w.PopupFunction.aboutToShow();
    EXPECT_EQ(w.Subscriptions1.isVisible(), c.subscriptions);
    EXPECT_EQ(w.Browse1.isVisible(), c.browse);
    EXPECT_TRUE(w.ShareItem1.isVisible());
    EXPECT_TRUE(w.ViewItem1.isVisible());
  }
}

TEST_F(MainWindowTest, AddOpensTheComputerEditorOnlyOnTheComputerPage) {
  startLoggedIn();
  TFrmPasswordMain& w = main();
  for (QWidget* page : {&w.TabWeb, &w.TabCreditCard, &w.TabBankAccount, &w.TabComputer}) {
    w.PageControl1.setCurrentWidget(page);
    w.WhatAction = 0;
    QWidget* opened = nullptr;
    whenModal([&opened] {
      opened = QApplication::activeModalWidget();
      if (opened != nullptr) {
        opened->close();
      }
    });
    QTest::mouseClick(&w.SBAdd, Qt::LeftButton);
    EXPECT_EQ(w.WhatAction, 1);
    if (page == &w.TabComputer) {
      EXPECT_NE(dynamic_cast<TFrmEditComputer*>(opened), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<TFrmEdit*>(opened), nullptr);
    }
  }
}

TEST_F(MainWindowTest, FirstStartUsesTheDefaultSizeAndRemembersItOnClose) {
  startLoggedIn();
  EXPECT_EQ(main().size(), QSize(1125, 621));
  EXPECT_EQ(main().windowState(), Qt::WindowNoState);
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Windows"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Windows")});
  main().resize(900, 500);
  closeMainWindow();
  EXPECT_TRUE(ended_);

  QSettings key = Registry();
  EXPECT_EQ(key.value("WindowState").toInt(), 0);
  EXPECT_EQ(key.value("Width").toInt(), 900);
  EXPECT_EQ(key.value("Height").toInt(), 500);

  startLoggedIn();
  EXPECT_EQ(main().size(), QSize(900, 500));
}

TEST_F(MainWindowTest, RemembersTheWindowStateAcrossStarts) {
  const struct {
    int stored;
    Qt::WindowStates expected;
  } cases[] = {{0, Qt::WindowNoState},
               {1, Qt::WindowMinimized},
               {2, Qt::WindowMaximized},
               {7, Qt::WindowNoState}};
  for (const auto& c : cases) {
    Registry().setValue("WindowState", c.stored);
    startClient();
    EXPECT_EQ(main().windowState(), c.expected) << c.stored;
  }

  startLoggedIn();
  main().showMaximized();
  closeMainWindow();
  EXPECT_EQ(Registry().value("WindowState").toInt(), 2);
  startClient();
  EXPECT_TRUE(main().windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, PickingAStyleRestylesChecksItAndIsRestoredAtTheNextStart) {
  startLoggedIn();
  EXPECT_EQ(styleEntries(), styles::StyleNames());
  EXPECT_GE(styles::StyleNames().size(), 7);
  const QPalette before = QApplication::palette();

  QAction* carbon = nullptr;
  for (QAction* entry : main().StyleMenu.actions()) {
    if (entry->text() == QStringLiteral("Carbon")) {
      carbon = entry;
    }
  }
  ASSERT_NE(carbon, nullptr);
  carbon->setText(QStringLiteral("&Carbon"));  // as a menu may mark an accelerator
  carbon->trigger();
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Carbon"));
  EXPECT_EQ(Registry().value("Style").toString(), QStringLiteral("Carbon"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("&Carbon")});
  EXPECT_NE(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter), '*');
  masterPassword().show();  // every window takes the look
  QCoreApplication::processEvents();
  EXPECT_EQ(main().palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Window));
  EXPECT_EQ(masterPassword().palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Window));
  closeMainWindow();

  styles::TrySetStyle(QStringLiteral("Windows"));
  startClient();
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Carbon"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Carbon")});
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainWindowTest, StyleNamesMatchWithoutRegardToCaseAndAnUnknownOneIsReported) {
  registerOwner(QStringLiteral("pw"));
  Registry().setValue("Style", "cyan dusk");
  startClient();
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Cyan Dusk"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Cyan Dusk")});

  styles::TrySetStyle(QStringLiteral("Windows"));
  Registry().setValue("Style", "Nope");
  startClient();
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Style 'Nope' not found")});
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Windows"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Windows")});
}

TEST_F(MainWindowTest, ADatabaseThatCannotBeOpenedGivesOneWarningAndStillShowsTheLogin) {
  {
    QFile junk(databasePath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
  }
  QFile key(KeyFilePathFor(databasePath()));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write("some key\n");
  key.close();

  Registry().setValue("Style", "Carbon");
  startClient();
  ASSERT_EQ(dialogs_.shown.size(), 1u) << dialogs_.texts().join(u'|').toStdString();
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Warning);
  EXPECT_EQ(dialogs_.shown[0].text, QStringLiteral("file is encrypted or is not a database"));
  EXPECT_TRUE(main().StyleMenu.actions().isEmpty());
  EXPECT_TRUE(login().isVisible());
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Windows"));

  QFile db(databasePath());
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  EXPECT_EQ(db.readAll(), QByteArray(4096, 'x'));
}

TEST_F(MainWindowTest, AnEncryptedDatabaseWithoutItsKeyIsAnErrorAndNoNewKeyIsMade) {
  registerOwner(QStringLiteral("pw"));
  ASSERT_TRUE(QFile::remove(KeyFilePathFor(databasePath())));
  startClient();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Warning);
  EXPECT_TRUE(dialogs_.shown[0].text.contains(QStringLiteral("TRESORIA.KEY")))
      << dialogs_.shown[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(KeyFilePathFor(databasePath())));
  EXPECT_TRUE(login().isVisible());
}

}  // namespace
}  // namespace tresoria::test
