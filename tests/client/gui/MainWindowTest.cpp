// The main window: layout, remembered size and look, the style menu, the
// subscription controls, the context menu and the choice of editor.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "client/ComputerEditor.h"
#include "client/RecordEditor.h"
#include "looks/Styles.h"

#include <QFile>
#include <QMenuBar>
#include <QStyle>
#include <QTabBar>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tresoria::test {
namespace {

// The registered_ flag makes startLoggedIn register the owner only once per test. Later restarts
// then log in to the data that is already there.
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

  // The settings store the window writes when it closes. Tests read WindowState, Width, Height and
  // Style from it and seed those values before a start.
  static QSettings Registry() {
    return QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"));
  }

  // With checkedOnly set, only ticked entries are returned, so a one-entry result shows that
  // exactly one look is checked.
  QStringList styleEntries(bool checkedOnly = false) {
    QStringList names;
    for (const QAction* entry : Find<QMenu>(main(), "looksMenu").actions()) {
      if (!checkedOnly || entry->isChecked()) {
        names << entry->text();
      }
    }
    return names;
  }
};

TEST_F(MainWindowTest, ShowsItsPagesToolbarAndMenus) {
  // The owner is registered and the client started without logging in, so the grids can be checked
  // before login.
  registerOwner(QStringLiteral("pw"));
  registered_ = true;
  startClient();
  for (const RecordGrid* grid :
       {&Find<RecordGrid>(main(), "webList"), &Find<RecordGrid>(main(), "cardList"),
        &Find<RecordGrid>(main(), "bankAccountList"), &Find<RecordGrid>(main(), "computerList")}) {
    // Before login, each grid's model holds a single blank row.
    EXPECT_EQ(grid->model()->rowCount(), 1) << "one blank row under the header until shown";
  }
  // This does not register again, because registered_ is already set.
  startLoggedIn();
  MainWindow& w = main();

  EXPECT_EQ(w.windowTitle(), QStringLiteral("Tresoria"));
  ASSERT_EQ(Find<QTabWidget>(w, "pageTabs").count(), 4);
  EXPECT_EQ(Find<QTabWidget>(w, "pageTabs").currentWidget(), &Find<QWidget>(w, "webPage"));
  const QStringList captions{"Account - 0", "Card - 0", "Bank account - 0", "Computer - 0"};
  const std::vector<RecordGrid*> grids{
      &Find<RecordGrid>(w, "webList"), &Find<RecordGrid>(w, "cardList"),
      &Find<RecordGrid>(w, "bankAccountList"), &Find<RecordGrid>(w, "computerList")};
  // The column counts per page, in tab order. Column 0 holds the ID and has width 0.
  const std::vector<int> columns{4, 7, 3, 4};
  for (int page = 0; page < 4; ++page) {
    EXPECT_EQ(Find<QTabWidget>(w, "pageTabs").tabText(page), captions[page]);
    EXPECT_FALSE(Find<QTabWidget>(w, "pageTabs").tabIcon(page).isNull());
    EXPECT_EQ(grids[page]->model()->columnCount(), columns[page]);
    EXPECT_EQ(grids[page]->model()->rowCount(), 0) << "only the header when empty";
    EXPECT_EQ(grids[page]->columnWidth(0), 0) << "the ID column is hidden";
    EXPECT_FALSE(grids[page]->hasRecords());
  }

  // Left to right: two at the left edge, then eleven packed against the right edge.
  const std::vector<std::pair<QToolButton*, QString>> toolbar{
      {&Find<QToolButton>(w, "masterPasswordButton"), "Master Passwor Setting"},
      {&Find<QToolButton>(w, "settingsButton"), "Settings"},
      {&Find<QToolButton>(w, "subscriptionsButton"), "Subscriptions"},
      {&Find<QToolButton>(w, "excelButton"), "Export to Excel"},
      {&Find<QToolButton>(w, "viewButton"), "View Item"},
      {&Find<QToolButton>(w, "copySecretButton"), "Copy Password"},
      {&Find<QToolButton>(w, "shareItemButton"), "Share Item"},
      {&Find<QToolButton>(w, "shareFilesButton"), "Share File"},
      {&Find<QToolButton>(w, "browseButton"), "Browse"},
      {&Find<QToolButton>(w, "copyButton"), "Copy"},
      {&Find<QToolButton>(w, "addButton"), "Add"},
      {&Find<QToolButton>(w, "editButton"), "Edit"},
      {&Find<QToolButton>(w, "deleteButton"), "Delete"}};
  // Starting at -1 lets a first visible button at x = 0 pass. Only visible buttons are compared,
  // because buttons hidden on the current page are not laid out in the row.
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
  // geometry().right() is x + width - 1, so a Delete button flush with the right edge ends at
  // toolBar width - 1.
  EXPECT_EQ(Find<QToolButton>(w, "deleteButton").geometry().right(),
            Find<QWidget>(w, "toolBar").width() - 1);
  EXPECT_LT(Find<QToolButton>(w, "settingsButton").x(), w.width() / 2);

  // The captions show as "Menu" and "Server", their first letters marked for Alt.
  const QList<QAction*> menus = w.menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), QStringLiteral("&Menu"));
  EXPECT_EQ(menus[1]->text(), QStringLiteral("&Server"));
  QStringList entries;
  for (const QAction* entry : Find<QMenu>(w, "mainMenu").actions()) {
    entries << entry->text();
  }
  // The empty strings are the separator entries.
  EXPECT_EQ(entries, (QStringList{"Subscriptions",
                                  "Subscriptions overview",
                                  "Browse",
                                  "Share Files",
                                  "Backup",
                                  "Restore",
                                  "Export To XML",
                                  "Import From XML",
                                  QString::fromUtf8("Import from another password manager\u2026"),
                                  "CSV Export Bitwarden",
                                  "Share Item",
                                  "View Item",
                                  "About",
                                  "",
                                  "Copy User Name",
                                  "Copy Password",
                                  "Copy Card Number",
                                  "",
                                  QString::fromUtf8("Open another wallet\u2026"),
                                  "Lock"}));
  // Offered by the program's run, which this test does not start.
  EXPECT_FALSE(Find<QAction>(w, "openWalletAction").isVisible());
  EXPECT_EQ(Find<QAction>(w, "getDatabaseAction").text(),
            QStringLiteral("Get database from server"));
  EXPECT_EQ(Find<QAction>(w, "putDatabaseAction").text(), QStringLiteral("Put database to server"));
}

TEST_F(MainWindowTest, SubscriptionControlsFollowTheCardPage) {
  startLoggedIn();
  MainWindow& w = main();
  // Collects the visibility of all five subscription controls, so every check covers them
  // together.
  const auto subscriptionsShown = [&w] {
    return std::array{Find<QToolButton>(w, "subscriptionsButton").isVisible(),
                      Find<QAction>(w, "subscriptionsAction").isVisible(),
                      Find<QAction>(w, "subscriptionsContextAction").isVisible(),
                      Find<QToolButton>(w, "subscriptionsOverviewButton").isVisible(),
                      Find<QAction>(w, "subscriptionsOverviewAction").isVisible()};
  };
  // The window opens on the Account page, where none of these controls may show.
  EXPECT_EQ(subscriptionsShown(), (std::array{false, false, false, false, false}));
  Find<QTabWidget>(w, "pageTabs").setCurrentWidget(&Find<QWidget>(w, "cardPage"));
  EXPECT_EQ(subscriptionsShown(), (std::array{true, true, true, true, true}));
  Find<QTabWidget>(w, "pageTabs").setCurrentWidget(&Find<QWidget>(w, "bankAccountPage"));
  EXPECT_EQ(subscriptionsShown(), (std::array{false, false, false, false, false}));
}

// A get, put or restore replaces the file under the open window.
TEST_F(MainWindowTest, EveryListShowsADatabasePutInPlace) {
  startWith({"insert into WEB (NAME) values ('old account')"});
  const QString candidate = dataDir() + QStringLiteral("/.candidate");
  ASSERT_TRUE(QFile::copy(databasePath(), candidate));
  {
    // Opened in its own scope, so this second connection is closed again before replaceWith takes
    // the file.
    db::Connection other;
    other.open(candidate, session().passphrase());
    other.exec(QStringLiteral(
        "delete from WEB; insert into WEB (NAME) values ('new account'); "
        "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('new card', 'Visa', '4111'); "
        "insert into BANKACCOUNT (NAME) values ('new bank'); "
        "insert into PCOMPUTER (NAME) values ('new computer')"));
  }
  ASSERT_NO_THROW(session().replaceWith(candidate));

  MainWindow& w = main();
  for (RecordGrid* grid :
       {&Find<RecordGrid>(w, "webList"), &Find<RecordGrid>(w, "cardList"),
        &Find<RecordGrid>(w, "bankAccountList"), &Find<RecordGrid>(w, "computerList")}) {
    // Exactly one row per grid, with a name starting "new " in column 1. This shows that every
    // page reloaded, not only the visible one.
    ASSERT_EQ(grid->model()->rowCount(), 1) << grid->objectName().toStdString();
    EXPECT_TRUE(grid->model()->index(0, 1).data().toString().startsWith(QStringLiteral("new ")));
  }
}

TEST_F(MainWindowTest, ContextMenuShowsSubscriptionsOnCardsAndBrowseOnAccounts) {
  startLoggedIn();
  MainWindow& w = main();
  const struct {
    QWidget* page;
    bool subscriptions, browse;
  } cases[] = {{&Find<QWidget>(w, "webPage"), false, true},
               {&Find<QWidget>(w, "cardPage"), true, false},
               {&Find<QWidget>(w, "bankAccountPage"), false, false},
               {&Find<QWidget>(w, "computerPage"), false, false}};
  for (const auto& c : cases) {
    Find<QTabWidget>(w, "pageTabs").setCurrentWidget(c.page);
    // Emitting aboutToShow runs whatever updates the menu before it shows, without actually
    // opening it.
    emit Find<QMenu>(w, "contextMenu").aboutToShow();
    EXPECT_EQ(Find<QAction>(w, "subscriptionsContextAction").isVisible(), c.subscriptions);
    EXPECT_EQ(Find<QAction>(w, "browseContextAction").isVisible(), c.browse);
    EXPECT_TRUE(Find<QAction>(w, "shareItemContextAction").isVisible());
    EXPECT_TRUE(Find<QAction>(w, "viewItemContextAction").isVisible());
  }
}

TEST_F(MainWindowTest, AddOpensTheComputerEditorOnlyOnTheComputerPage) {
  startLoggedIn();
  MainWindow& w = main();
  for (QWidget* page : {&Find<QWidget>(w, "webPage"), &Find<QWidget>(w, "cardPage"),
                        &Find<QWidget>(w, "bankAccountPage"), &Find<QWidget>(w, "computerPage")}) {
    Find<QTabWidget>(w, "pageTabs").setCurrentWidget(page);
    // Reset to 0 so that reading 1 afterwards proves the Add button set it.
    w.lastEditAction = 0;
    QWidget* opened = nullptr;
    // Records the modal window that Add opens and closes it at once, so the click returns.
    whenModal([&opened] {
      opened = QApplication::activeModalWidget();
      if (opened != nullptr) {
        opened->close();
      }
    });
    QTest::mouseClick(&Find<QToolButton>(w, "addButton"), Qt::LeftButton);
    EXPECT_EQ(w.lastEditAction, 1);
    if (page == &Find<QWidget>(w, "computerPage")) {
      EXPECT_NE(dynamic_cast<ComputerEditor*>(opened), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<RecordEditor*>(opened), nullptr);
    }
  }
}

// --- Keyboard -----------------------------------------------------------------

constexpr std::initializer_list<const char*> kOneOfEach = {
    "insert into WEB (NAME, URL) values ('Mail', 'mail.org')",
    "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('Visa', 'Visa', '4111')",
    "insert into BANKACCOUNT (NAME, IBAN) values ('Savings', 'DE89')",
    "insert into PCOMPUTER (NAME, HOST) values ('Desk', 'desk.lan')",
};

class MainWindowKeysTest : public MainWindowTest {
 protected:
  // A key as the user gives it: to the focused control of the active window.
  void press(QWidget& target, QKeyCombination key) {
    // The main window is activated first, so the key reaches the focused control the way a user's
    // key would.
    QApplication::setActiveWindow(&main());
    target.setFocus();
    ASSERT_TRUE(target.hasFocus());
    QTest::keyClick(&target, key.key(), key.keyboardModifiers());
  }

  // Presses `key`; the class of the modal window it opened (closed again at
  // once), or empty when none opened.
  std::string openedBy(QWidget& target, QKeyCombination key) {
    // Stays empty when no modal window opens.
    std::string opened;
    whenModal([&opened] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        opened = modal->metaObject()->className();
        modal->close();
      }
    });
    press(target, key);
    QCoreApplication::processEvents();
    return opened;
  }
};

TEST_F(MainWindowKeysTest, GridKeysViewAddEditAndDeleteOnEveryPage) {
  startWith(kOneOfEach);
  MainWindow& w = main();
  for (const RecordKind kind :
       {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
    Find<QTabWidget>(w, "pageTabs").setCurrentWidget(&w.pageOf(kind));
    RecordGrid& grid = w.gridOf(kind);
    // className gives the qualified name, which is why these strings include the namespace.
    const std::string editor =
        kind == RecordKind::Computer ? "tresoria::ComputerEditor" : "tresoria::RecordEditor";
    const struct {
      QKeyCombination key;
      std::string window;
      int whatAction;  // 0: no editor
    } opening[] = {
        {Qt::Key_Return, "tresoria::ItemViewer", 0},
        {Qt::Key_Enter, "tresoria::ItemViewer", 0},
        {Qt::Key_Insert, editor, 1},
        {Qt::Key_F2, editor, 2},
        {Qt::CTRL | Qt::Key_E, editor, 2},
    };
    // Return and Enter open the viewer with no edit action; Insert records action 1, while F2 and
    // Ctrl+E record action 2.
    for (const auto& c : opening) {
      SCOPED_TRACE(QKeySequence(c.key).toString().toStdString() + " on " +
                   Find<QTabWidget>(w, "pageTabs")
                       .tabText(Find<QTabWidget>(w, "pageTabs").currentIndex())
                       .toStdString());
      w.lastEditAction = 0;
      EXPECT_EQ(openedBy(grid, c.key), c.window);
      EXPECT_EQ(w.lastEditAction, c.whatAction);
    }

    // Delete asks first; No keeps the record, Yes deletes it.
    dialogs_.clear();
    // No answer is scripted for this first confirmation, and the record must still be there
    // afterwards.
    press(grid, Qt::Key_Delete);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Confirm);
    EXPECT_EQ(dialogs_.shown[0].text, QStringLiteral("Are your sure?"));
    EXPECT_TRUE(grid.hasRecords());
    // One Yes is scripted for the next confirmation. Each page holds a single record, so after the
    // delete the grid is empty.
    dialogs_.confirmAnswers = {true};
    press(grid, Qt::Key_Delete);
    EXPECT_FALSE(grid.hasRecords());
  }
}

TEST_F(MainWindowKeysTest, AltLettersAndF10OpenTheMenusFromAnyControl) {
  startLoggedIn();
  MainWindow& w = main();
  const struct {
    QKeyCombination key;
    QMenu* menu;
  } cases[] = {
      {Qt::ALT | Qt::Key_M, &Find<QMenu>(w, "mainMenu")},
      {Qt::ALT | Qt::Key_S, &Find<QMenu>(w, "serverMenu")},
      {Qt::Key_F10, &Find<QMenu>(w, "mainMenu")},
  };
  // The same keys are tried from two different controls, the grid and the search field.
  for (QWidget* target : std::initializer_list<QWidget*>{&Find<RecordGrid>(w, "webList"),
                                                         &Find<QLineEdit>(w, "searchEdit")}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
      press(*target, c.key);
      EXPECT_TRUE(c.menu->isVisible());
      // The menu is hidden before the next key, so each visibility check reflects only that key.
      c.menu->hide();
      QCoreApplication::processEvents();
    }
  }
}

TEST_F(MainWindowKeysTest, CtrlFGoesToTheSearchFieldWhereReturnSearches) {
  startWith({
      "insert into WEB (NAME, URL, EMAIL) values "
      "('Joanna', 'ann.example.com', 'jo@example.com'), "
      "('ANNUAL', 'report.example.com', 'annie@mail.org'), "
      "('Bob', 'b.example.com', 'bob@example.com')",
  });
  MainWindow& w = main();
  RecordGrid& web = Find<RecordGrid>(w, "webList");
  // The old text is set so the test can show that Ctrl+F selects it, letting the typed "ann"
  // replace it.
  Find<QLineEdit>(w, "searchEdit").setText(QStringLiteral("old text"));
  press(web, Qt::CTRL | Qt::Key_F);
  EXPECT_TRUE(Find<QLineEdit>(w, "searchEdit").hasFocus());
  QTest::keyClicks(&Find<QLineEdit>(w, "searchEdit"), QStringLiteral("ann"));
  EXPECT_EQ(Find<QLineEdit>(w, "searchEdit").text(), QStringLiteral("ann"))
      << "the old text was selected";

  // Return steps from match to match, as the Search button does, and views nothing.
  for (const TableCell expected : {TableCell{0, 1}, TableCell{0, 3}, TableCell{2, 1}}) {
    // Each Return moves the grid's current cell to the next match, across rows and columns, and
    // opens no modal window.
    EXPECT_EQ(openedBy(Find<QLineEdit>(w, "searchEdit"), Qt::Key_Return), "");
    EXPECT_EQ((TableCell{web.currentIndex().row(), web.currentIndex().column()}), expected);
  }
}

// --- Size -----------------------------------------------------------------------

// The least size is the same on every page and keeps every control whole: all
// toolbar buttons shown on the page, the search field with its button, every tab.
TEST_F(MainWindowTest, AtItsLeastSizeEveryPageShowsEveryControlWhole) {
  startWith(kOneOfEach);
  MainWindow& w = main();
  QTabBar& tabs = *Find<QTabWidget>(w, "pageTabs").tabBar();
  std::optional<QSize> least;
  for (QWidget* page : {&Find<QWidget>(w, "webPage"), &Find<QWidget>(w, "cardPage"),
                        &Find<QWidget>(w, "bankAccountPage"), &Find<QWidget>(w, "computerPage")}) {
    Find<QTabWidget>(w, "pageTabs").setCurrentWidget(page);
    // A resize to 1×1 is clamped up to the window's minimum size.
    w.resize(1, 1);  // as small as the window lets itself be
    QCoreApplication::processEvents();
    const std::string caption = Find<QTabWidget>(w, "pageTabs")
                                    .tabText(Find<QTabWidget>(w, "pageTabs").currentIndex())
                                    .toStdString();
    SCOPED_TRACE(caption);
    EXPECT_EQ(w.size(), w.minimumSize());
    if (least) {
      // Every page must produce the same least size as the first.
      EXPECT_EQ(w.size(), *least) << "the window keeps its least size across pages";
    }
    least = w.size();

    std::vector<std::pair<std::string, QRect>> controls;
    // Visible toolbar buttons are mapped into window coordinates so they can be compared with the
    // search controls and the window rectangle.
    for (QToolButton* button : Find<QWidget>(w, "toolBar").findChildren<QToolButton*>()) {
      if (button->isVisible()) {
        controls.emplace_back(button->toolTip().toStdString(),
                              QRect(button->mapTo(&w, QPoint(0, 0)), button->size()));
      }
    }
    // The Card page adds Subscriptions and their overview; the Account and Card
    // pages copy a secret.
    const bool copies =
        page == &Find<QWidget>(w, "webPage") || page == &Find<QWidget>(w, "cardPage");
    // 11 buttons on every page, 13 on Card, plus one copy button on Account and Card. That makes
    // 12 for Account, 14 for Card and 11 for Bank account and Computer.
    EXPECT_EQ(controls.size(),
              (page == &Find<QWidget>(w, "cardPage") ? 13u : 11u) + (copies ? 1u : 0u));
    controls.emplace_back("Search",
                          QRect(Find<QPushButton>(w, "searchButton").mapTo(&w, QPoint(0, 0)),
                                Find<QPushButton>(w, "searchButton").size()));
    controls.emplace_back("search field",
                          QRect(Find<QLineEdit>(w, "searchEdit").mapTo(&w, QPoint(0, 0)),
                                Find<QLineEdit>(w, "searchEdit").size()));
    // Every control must lie wholly inside the window, and no two may overlap. Each pair is
    // checked once.
    for (std::size_t i = 0; i < controls.size(); ++i) {
      EXPECT_TRUE(w.rect().contains(controls[i].second)) << controls[i].first;
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        EXPECT_FALSE(controls[i].second.intersects(controls[j].second))
            << controls[i].first << " and " << controls[j].first;
      }
    }
    EXPECT_GE(Find<QLineEdit>(w, "searchEdit").width(),
              Find<QLineEdit>(w, "searchEdit").minimumSizeHint().width());
    EXPECT_TRUE(w.rect().contains(QRect(tabs.mapTo(&w, QPoint(0, 0)), tabs.size())));
    // Each tab must fit inside the tab bar, so no caption is clipped.
    for (int tab = 0; tab < tabs.count(); ++tab) {
      EXPECT_TRUE(tabs.rect().contains(tabs.tabRect(tab))) << "tab " << tab;
    }
  }
}

TEST_F(MainWindowTest, FirstStartUsesTheDefaultSizeAndRemembersItOnClose) {
  startLoggedIn();
  // With nothing stored yet, the window opens at 1125×621 in the Windows look.
  EXPECT_EQ(main().size(), QSize(1125, 621));
  EXPECT_EQ(main().windowState(), Qt::WindowNoState);
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Windows"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Windows")});
  main().resize(900, 500);
  closeMainWindow();
  EXPECT_TRUE(ended_);

  QSettings key = Registry();
  // A normal window is stored as state 0, along with the size it closed at.
  EXPECT_EQ(key.value("WindowState").toInt(), 0);
  EXPECT_EQ(key.value("Width").toInt(), 900);
  EXPECT_EQ(key.value("Height").toInt(), 500);

  startLoggedIn();
  EXPECT_EQ(main().size(), QSize(900, 500));
}

TEST_F(MainWindowTest, RemembersTheWindowStateAcrossStarts) {
  // Stored values 0, 1 and 2 map to normal, minimized and maximized. An unknown value such as 7
  // falls back to normal.
  const struct {
    int stored;
    Qt::WindowStates expected;
  } cases[] = {{0, Qt::WindowNoState},
               {1, Qt::WindowMinimized},
               {2, Qt::WindowMaximized},
               {7, Qt::WindowNoState}};
  for (const auto& c : cases) {
    // Seeded before each start so that start reads it.
    Registry().setValue("WindowState", c.stored);
    startClient();
    EXPECT_EQ(main().windowState(), c.expected) << c.stored;
  }

  startLoggedIn();
  main().showMaximized();
  closeMainWindow();
  EXPECT_EQ(Registry().value("WindowState").toInt(), 2);
  startClient();
  // Tested with & because other state flags may be set along with Maximized.
  EXPECT_TRUE(main().windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, PickingAStyleRestylesChecksItAndIsRestoredAtTheNextStart) {
  startLoggedIn();
  EXPECT_EQ(styleEntries(), styles::StyleNames());
  EXPECT_GE(styles::StyleNames().size(), 7);
  const QPalette before = QApplication::palette();

  QAction* carbon = nullptr;
  for (QAction* entry : Find<QMenu>(main(), "looksMenu").actions()) {
    if (entry->text() == QStringLiteral("Carbon")) {
      carbon = entry;
    }
  }
  ASSERT_NE(carbon, nullptr);
  // Adds the & a menu may insert. The pick must still resolve to Carbon, and the stored name has
  // no &.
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

  // Going back to Windows before restarting shows that the start restores Carbon from the
  // settings, not from the running application.
  styles::TrySetStyle(QStringLiteral("Windows"));
  startClient();
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Carbon"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Carbon")});
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(MainWindowTest, StyleNamesMatchWithoutRegardToCaseAndAnUnknownOneIsReported) {
  registerOwner(QStringLiteral("pw"));
  // Stored in lower case; the name must still resolve to the listed "Cyan Dusk".
  Registry().setValue("Style", "cyan dusk");
  startClient();
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Cyan Dusk"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Cyan Dusk")});

  styles::TrySetStyle(QStringLiteral("Windows"));
  Registry().setValue("Style", "Nope");
  startClient();
  // An unknown name gives exactly one message with this text and leaves the Windows look in force.
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Style 'Nope' not found")});
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Windows"));
  EXPECT_EQ(styleEntries(true), QStringList{QStringLiteral("Windows")});
}

TEST_F(MainWindowTest, ADatabaseThatCannotBeOpenedGivesOneWarningAndStillShowsTheLogin) {
  {
    // The database file is filled with 4096 'x' bytes and given a key file beside it, so opening
    // it fails on content rather than on a missing key.
    QFile junk(databasePath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
  }
  QFile key(KeyFilePathFor(databasePath()));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write("some key\n");
  key.close();

  // A stored Carbon look is not applied here: the looks menu stays empty and the Windows look
  // remains.
  Registry().setValue("Style", "Carbon");
  startClient();
  ASSERT_EQ(dialogs_.shown.size(), 1u) << dialogs_.texts().join(u'|').toStdString();
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Warning);
  EXPECT_EQ(dialogs_.shown[0].text, QStringLiteral("file is encrypted or is not a database"));
  EXPECT_TRUE(Find<QMenu>(main(), "looksMenu").actions().isEmpty());
  EXPECT_TRUE(login().isVisible());
  EXPECT_EQ(styles::ActiveStyleName(), QStringLiteral("Windows"));

  QFile db(databasePath());
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  // The unreadable file must be left byte for byte as it was.
  EXPECT_EQ(db.readAll(), QByteArray(4096, 'x'));
}

TEST_F(MainWindowTest, AnEncryptedDatabaseWithoutItsKeyIsAnErrorAndNoNewKeyIsMade) {
  registerOwner(QStringLiteral("pw"));
  // The key file is removed after registering, so the database exists but its key does not.
  ASSERT_TRUE(QFile::remove(KeyFilePathFor(databasePath())));
  startClient();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Warning);
  EXPECT_TRUE(dialogs_.shown[0].text.contains(QStringLiteral("TRESORIA.KEY")))
      << dialogs_.shown[0].text.toStdString();
  // The start must not make a new key file in place of the missing one.
  EXPECT_FALSE(QFileInfo::exists(KeyFilePathFor(databasePath())));
  EXPECT_TRUE(login().isVisible());
}

}  // namespace
}  // namespace tresoria::test
