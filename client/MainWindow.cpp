/*
 * Builds and runs the wallet's main window, which holds a search bar, four tabbed pages with one
 * record grid each, and an icon toolbar, plus the main, server, context and looks menus. The
 * constructor runs its build steps in a fixed order and then restores the saved size, state and
 * menu of looks. Each show of the window starts the wallet watcher and refills all four lists.
 * Closing the window saves its size and state, then calls the context's endProgram. The current
 * tab decides the record kind that the copy, subscription and context-menu commands act on.
 */
#include "client/MainWindow.h"

#include "client/AboutBox.h"
#include "client/FormHelpers.h"
#include "client/Icons.h"
#include "client/MasterPasswordWindow.h"
#include "client/SecretClipboard.h"
#include "client/core/DatabaseSession.h"
#include "client/core/Settings.h"
#include "dialogs/Dialogs.h"
#include "looks/Styles.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <QStatusBar>
#include <QStyle>
#include <QTabBar>

#include <algorithm>
#include <iterator>

namespace tresoria {

namespace {

// This is the fixed height of the search bar and the toolbar: 39-pixel icon buttons plus the
// toolbar's 1-pixel top and bottom margins give 39 + 1 + 1 = 41.
constexpr int kBarHeight = 41;

// Gives a menu action its caption and its icon, which comes from TresoriaIcon so that its outline
// follows the look in force.
void SetUpAction(QAction& action, Icon icon, const QString& caption) {
  action.setIcon(TresoriaIcon(icon));
  action.setText(caption);
}

}  // namespace

MainWindow::MainWindow(ClientContext& context) : context_(context) {
  NameControls({{&searchEdit, "searchEdit"},
                {&searchButton, "searchButton"},
                {&pageTabs, "pageTabs"},
                {&webPage, "webPage"},
                {&cardPage, "cardPage"},
                {&bankAccountPage, "bankAccountPage"},
                {&computerPage, "computerPage"},
                {&webList, "webList"},
                {&cardList, "cardList"},
                {&bankAccountList, "bankAccountList"},
                {&computerList, "computerList"},
                {&toolBar, "toolBar"},
                {&masterPasswordButton, "masterPasswordButton"},
                {&settingsButton, "settingsButton"},
                {&subscriptionsButton, "subscriptionsButton"},
                {&excelButton, "excelButton"},
                {&viewButton, "viewButton"},
                {&shareItemButton, "shareItemButton"},
                {&shareFilesButton, "shareFilesButton"},
                {&browseButton, "browseButton"},
                {&copyButton, "copyButton"},
                {&copySecretButton, "copySecretButton"},
                {&addButton, "addButton"},
                {&editButton, "editButton"},
                {&deleteButton, "deleteButton"},
                {&mainMenu, "mainMenu"},
                {&serverMenu, "serverMenu"},
                {&subscriptionsAction, "subscriptionsAction"},
                {&browseAction, "browseAction"},
                {&shareFilesAction, "shareFilesAction"},
                {&backupAction, "backupAction"},
                {&restoreAction, "restoreAction"},
                {&exportXmlAction, "exportXmlAction"},
                {&importXmlAction, "importXmlAction"},
                {&importOtherManagerAction, "importOtherManagerAction"},
                {&exportCsvAction, "exportCsvAction"},
                {&shareItemAction, "shareItemAction"},
                {&viewItemAction, "viewItemAction"},
                {&aboutAction, "aboutAction"},
                {&getDatabaseAction, "getDatabaseAction"},
                {&putDatabaseAction, "putDatabaseAction"},
                {&synchronizeAction, "synchronizeAction"},
                {&copyPasswordAction, "copyPasswordAction"},
                {&contextMenu, "contextMenu"},
                {&subscriptionsContextAction, "subscriptionsContextAction"},
                {&browseContextAction, "browseContextAction"},
                {&shareItemContextAction, "shareItemContextAction"},
                {&viewItemContextAction, "viewItemContextAction"},
                {&looksMenu, "looksMenu"},
                {&openWalletAction, "openWalletAction"}});
  setWindowTitle(QStringLiteral("Tresoria"));
  // buildLayout must run before fitMinimumWidth, which measures the buttons, search bar and tabs
  // that buildLayout sets up. restoreSavedState runs last so that the remembered size replaces the
  // design size.
  buildLayout();
  buildMenus();
  connectActions();
  bindKeys();
  setUpOverviewCommands();
  fitMinimumWidth();
  restoreSavedState();
}

MainWindow::~MainWindow() {
  // Removing the pages while members go away changes the current page; its
  // handler must not reach controls that are already gone.
  pageTabs.blockSignals(true);
}

// Stacks the search bar, the tab pages and the toolbar in one column with no margins or spacing.
// The tab area alone has stretch 1, so it takes all extra height.
void MainWindow::buildLayout() {
  setCentralWidget(&central);
  centralLayout.setContentsMargins(0, 0, 0, 0);
  centralLayout.setSpacing(0);

  searchBar.setFixedHeight(kBarHeight);
  searchBarLayout.setContentsMargins(4, 4, 4, 4);
  searchBarLayout.addWidget(&searchEdit, 1);
  searchBarLayout.addWidget(&searchButton);
  centralLayout.addWidget(&searchBar);

  // There is one row per page, and the rows are in tab order: Account, Card, Bank account,
  // Computer.
  const struct {
    QWidget& page;
    QVBoxLayout& layout;
    RecordGrid& grid;
    Icon icon;
    const char* caption;
  } pages[] = {
      {webPage, webPageLayout, webList, Icon::Browse, "Account"},
      {cardPage, cardPageLayout, cardList, Icon::CreditCard, "Card"},
      {bankAccountPage, bankAccountPageLayout, bankAccountList, Icon::BankAccount, "Bank account"},
      {computerPage, computerPageLayout, computerList, Icon::Computer, "Computer"},
  };
  for (const auto& page : pages) {
    page.layout.setContentsMargins(0, 0, 0, 0);
    page.layout.addWidget(&page.grid);
    page.grid.setColumnWidth(0, 0);  // the hidden ID column
    LeaveCopyToTheWindow(page.grid);
    pageTabs.addTab(&page.page, TresoriaIcon(page.icon), QString::fromLatin1(page.caption));
    // The lambda binds grid to the member grid, not to the local array entry, so it stays valid
    // after the array is gone. The click point comes in viewport coordinates and is mapped to the
    // screen before the context menu pops up there.
    connect(&page.grid, &QWidget::customContextMenuRequested, this,
            [this, &grid = page.grid](const QPoint& at) {
              contextMenu.popup(grid.viewport()->mapToGlobal(at));
            });
  }
  // The Account page opens first; activeKind reports it as the Web kind.
  pageTabs.setCurrentWidget(&webPage);
  centralLayout.addWidget(&pageTabs, 1);

  toolBar.setFixedHeight(kBarHeight);
  toolBarLayout.setContentsMargins(0, 1, 0, 1);
  toolBarLayout.setSpacing(0);
  SetUpIconButton(masterPasswordButton, Icon::MasterPassword,
                  QStringLiteral("Master Passwor Setting"));
  SetUpIconButton(settingsButton, Icon::Settings, QStringLiteral("Settings"));
  SetUpIconButton(subscriptionsButton, Icon::Subscription, QStringLiteral("Subscriptions"));
  SetUpIconButton(excelButton, Icon::Excel, ExportFormatOf(ExportFormatId::Workbook).caption);
  SetUpIconButton(viewButton, Icon::View, QStringLiteral("View Item"));
  SetUpIconButton(shareItemButton, Icon::ShareItem, QStringLiteral("Share Item"));
  SetUpIconButton(shareFilesButton, Icon::Share, QStringLiteral("Share File"));
  SetUpIconButton(browseButton, Icon::Browse, QStringLiteral("Browse"));
  SetUpIconButton(copyButton, Icon::Copy, QStringLiteral("Copy"));
  SetUpIconButton(copySecretButton, Icon::CopySecret, QStringLiteral("Copy Password"));
  SetUpIconButton(addButton, Icon::Add, QStringLiteral("Add"));
  SetUpIconButton(editButton, Icon::Edit, QStringLiteral("Edit"));
  SetUpIconButton(deleteButton, Icon::Delete, QStringLiteral("Delete"));
  toolBarLayout.addWidget(&masterPasswordButton);
  toolBarLayout.addWidget(&settingsButton);
  // The stretch keeps the master password and settings buttons at the left end and pushes the
  // record commands to the right end.
  toolBarLayout.addStretch(1);
  for (QToolButton* button :
       {&subscriptionsButton, &excelButton, &viewButton, &copySecretButton, &shareItemButton,
        &shareFilesButton, &browseButton, &copyButton, &addButton, &editButton, &deleteButton}) {
    toolBarLayout.addWidget(button);
  }
  centralLayout.addWidget(&toolBar);
  // A right click on settings then raises customContextMenuRequested, which connectActions routes
  // to showLooksMenu, the same slot as a plain click.
  settingsButton.setContextMenuPolicy(Qt::CustomContextMenu);

  // Client area of the design; the remembered outer size replaces it in restoreSavedState.
  resize(1109, 562);
}

// Fills the main, server and context menus and sets up the copy commands. The three copy actions
// are also added to the window, so their shortcuts work while neither menu is open.
void MainWindow::buildMenus() {
  SetUpAction(subscriptionsAction, Icon::Subscription, QStringLiteral("Subscriptions"));
  SetUpAction(browseAction, Icon::Browse, QStringLiteral("Browse"));
  SetUpAction(shareFilesAction, Icon::Share, QStringLiteral("Share Files"));
  SetUpAction(backupAction, Icon::Export, QStringLiteral("Backup"));
  SetUpAction(restoreAction, Icon::Import, QStringLiteral("Restore"));
  SetUpAction(exportXmlAction, Icon::ExportXml, ExportFormatOf(ExportFormatId::Xml).caption);
  SetUpAction(importXmlAction, Icon::ImportXml, ImportFormatOf(ImportFormatId::Xml).caption);
  SetUpAction(importOtherManagerAction, Icon::Import, kForeignImportCaption);
  SetUpAction(exportCsvAction, Icon::Csv, ExportFormatOf(ExportFormatId::LoginCsv).caption);
  SetUpAction(shareItemAction, Icon::ShareItem, QStringLiteral("Share Item"));
  SetUpAction(viewItemAction, Icon::View, QStringLiteral("View Item"));
  SetUpAction(aboutAction, Icon::About, QStringLiteral("About"));
  mainMenu.addActions({&subscriptionsAction, &browseAction, &shareFilesAction, &backupAction,
                       &restoreAction, &exportXmlAction, &importXmlAction,
                       &importOtherManagerAction, &exportCsvAction, &shareItemAction,
                       &viewItemAction, &aboutAction});

  SetUpAction(getDatabaseAction, Icon::Database, QStringLiteral("Get database from server"));
  SetUpAction(putDatabaseAction, Icon::DatabaseExport, QStringLiteral("Put database to server"));
  SetUpAction(synchronizeAction, Icon::DatabaseSync, QStringLiteral("Synchronize with server"));
  serverMenu.addActions({&getDatabaseAction, &putDatabaseAction, &synchronizeAction});
  // The server commands are connected here, next to their menu, rather than in connectActions.
  connect(&getDatabaseAction, &QAction::triggered, this, &MainWindow::getDatabaseFromServer);
  connect(&putDatabaseAction, &QAction::triggered, this, &MainWindow::putDatabaseToServer);
  connect(&synchronizeAction, &QAction::triggered, this, &MainWindow::synchronizeWithServer);

  menuBar()->addMenu(&mainMenu);
  menuBar()->addMenu(&serverMenu);

  SetUpAction(subscriptionsContextAction, Icon::Subscription, QStringLiteral("Subscriptions"));
  SetUpAction(browseContextAction, Icon::Browse, QStringLiteral("Browse"));
  SetUpAction(shareItemContextAction, Icon::ShareItem, QStringLiteral("Share Item"));
  SetUpAction(viewItemContextAction, Icon::View, QStringLiteral("View Item"));
  contextMenu.addActions({&subscriptionsContextAction, &browseContextAction,
                          &shareItemContextAction, &viewItemContextAction});

  // Ctrl+B copies the user name and Ctrl+C copies the password; the card number copy has no key of
  // its own.
  copyUserNameAction.setShortcut(Qt::CTRL | Qt::Key_B);
  copyPasswordAction.setShortcut(Qt::CTRL | Qt::Key_C);
  // The same three action objects go into both menus, so a change to one of them, such as hiding
  // it, shows in both menus.
  for (QMenu* menu : {&mainMenu, &contextMenu}) {
    menu->addSeparator();
    menu->addActions({&copyUserNameAction, &copyPasswordAction, &copyCardNumberAction});
  }
  addActions({&copyUserNameAction, &copyPasswordAction, &copyCardNumberAction});
  statusBar();  // made now, so that the first countdown does not move the toolbar
  lockAction.setShortcut(Qt::CTRL | Qt::Key_L);
  mainMenu.addSeparator();
  mainMenu.addAction(&openWalletAction);
  mainMenu.addAction(&lockAction);
  // The context's lock and chooseWallet hooks may be empty; each call is skipped when its function
  // is not set. onShow also hides the open-wallet entry in that case.
  connect(&lockAction, &QAction::triggered, this, [this] {
    if (context_.lock) {
      context_.lock();
    }
  });
  connect(&openWalletAction, &QAction::triggered, this, [this] {
    if (context_.chooseWallet) {
      context_.chooseWallet(this);
    }
  });
  // Sets the copy commands for the starting page; after this, each tab change calls the method
  // again.
  showCopyCommands();
}

void MainWindow::connectActions() {
  // A get or restore, here or in another program, put another file in place,
  // or another program wrote to it: every list shows it.
  connect(&context_.session, &DatabaseSession::replaced, this, &MainWindow::showOutsideChanges);
  connect(&context_.session, &DatabaseSession::changedElsewhere, this,
          &MainWindow::showOutsideChanges);
  connect(&walletWatcher_, &WalletWatcher::failed, this,
          [this](const QString& message) { context_.dialogs.error(this, message); });
  // The subscription commands show only on the Card page, and the copy commands are set again for
  // the new page.
  connect(&pageTabs, &QTabWidget::currentChanged, this, [this] {
    showSubscriptionCommands(pageTabs.currentWidget() == &cardPage);
    showCopyCommands();
  });
  connect(&copyUserNameAction, &QAction::triggered, this,
          [this] { copyValue(RecordKind::Web, "USER"); });
  connect(&copyPasswordAction, &QAction::triggered, this,
          [this] { copyValue(RecordKind::Web, "PASS"); });
  connect(&copyCardNumberAction, &QAction::triggered, this,
          [this] { copyValue(RecordKind::Card, "CARDNUMBER"); });
  // One toolbar button fires the card-number copy on the Card page and the web password copy on
  // every other page, including Bank account and Computer.
  connect(&copySecretButton, &QToolButton::clicked, this, [this] {
    (activeKind() == RecordKind::Card ? copyCardNumberAction : copyPasswordAction).trigger();
  });
  // Each tick from the shared clipboard that has seconds left shows them in the status bar; a tick
  // of zero or less clears the message.
  connect(&context_.clipboard, &SecretClipboard::countdown, this, [this](int secondsLeft) {
    if (secondsLeft > 0) {
      statusBar()->showMessage(QStringLiteral("Clipboard clears in %1 s").arg(secondsLeft));
    } else {
      statusBar()->clearMessage();
    }
  });
  connect(&contextMenu, &QMenu::aboutToShow, this, &MainWindow::prepareContextMenu);
  connect(&settingsButton, &QToolButton::clicked, this, &MainWindow::showLooksMenu);
  connect(&settingsButton, &QWidget::customContextMenuRequested, this, &MainWindow::showLooksMenu);
  connect(&masterPasswordButton, &QToolButton::clicked, this, &MainWindow::openMasterPassword);
  connect(&addButton, &QToolButton::clicked, this, &MainWindow::addRecord);
  connect(&editButton, &QToolButton::clicked, this, &MainWindow::editRecord);
  connect(&deleteButton, &QToolButton::clicked, this, &MainWindow::deleteRecord);
  connect(&subscriptionsButton, &QToolButton::clicked, this, &MainWindow::openSubscriptions);
  // The menu entry and the context-menu entry share one handler with the toolbar button.
  for (QAction* subscriptions : {&subscriptionsAction, &subscriptionsContextAction}) {
    connect(subscriptions, &QAction::triggered, this, &MainWindow::openSubscriptions);
  }
  connect(&viewButton, &QToolButton::clicked, this, &MainWindow::viewItem);
  for (QAction* view : {&viewItemAction, &viewItemContextAction}) {
    connect(view, &QAction::triggered, this, &MainWindow::viewItem);
  }
  // A double click on a row of any grid views that row, the same as the View command.
  for (RecordGrid* grid : {&webList, &cardList, &bankAccountList, &computerList}) {
    connect(grid, &QAbstractItemView::doubleClicked, this, &MainWindow::viewItem);
  }
  connect(&copyButton, &QToolButton::clicked, this, &MainWindow::copyRecord);
  connect(&searchButton, &QPushButton::clicked, this, &MainWindow::search);
  for (QAction* browse : {&browseAction, &browseContextAction}) {
    connect(browse, &QAction::triggered, this, &MainWindow::browse);
  }
  connect(&browseButton, &QToolButton::clicked, this, &MainWindow::browse);
  // The XML and CSV exports share exportToFolder and differ only in the format id; the workbook
  // export has its own handler.
  connect(&exportXmlAction, &QAction::triggered, this,
          [this] { exportToFolder(ExportFormatId::Xml); });
  connect(&importXmlAction, &QAction::triggered, this,
          [this] { importRecords(ImportFormatId::Xml); });
  connect(&importOtherManagerAction, &QAction::triggered, this,
          &MainWindow::importFromOtherManager);
  connect(&exportCsvAction, &QAction::triggered, this,
          [this] { exportToFolder(ExportFormatId::LoginCsv); });
  connect(&excelButton, &QToolButton::clicked, this, &MainWindow::exportWorkbook);
  connect(&backupAction, &QAction::triggered, this, &MainWindow::backUp);
  connect(&restoreAction, &QAction::triggered, this, &MainWindow::restore);
  connect(&shareFilesAction, &QAction::triggered, this, &MainWindow::shareFiles);
  connect(&shareFilesButton, &QToolButton::clicked, this, &MainWindow::shareFiles);
  for (QAction* share : {&shareItemAction, &shareItemContextAction}) {
    connect(share, &QAction::triggered, this, &MainWindow::shareItem);
  }
  connect(&shareItemButton, &QToolButton::clicked, this, &MainWindow::shareItem);
  connect(&aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
}

// Binds the grid keys (Return or Enter to view, Delete, Insert, F2 or Ctrl+E to edit) plus the
// window-wide find and menu keys.
void MainWindow::bindKeys() {
  const struct {
    QAction& action;
    QList<QKeySequence> keys;
    void (MainWindow::*handler)();
  } gridKeys[] = {
      {viewKeyAction, {Qt::Key_Return, Qt::Key_Enter}, &MainWindow::viewItem},
      {deleteKeyAction, {Qt::Key_Delete}, &MainWindow::deleteRecord},
      {addKeyAction, {Qt::Key_Insert}, &MainWindow::addRecord},
      {editKeyAction, {Qt::Key_F2, Qt::CTRL | Qt::Key_E}, &MainWindow::editRecord},
  };
  for (const auto& key : gridKeys) {
    key.action.setShortcuts(key.keys);
    // Only while a grid has the focus: Return in the search field searches.
    key.action.setShortcutContext(Qt::WidgetShortcut);
    connect(&key.action, &QAction::triggered, this, key.handler);
    // The same action is added to each of the four grids; with the widget context, the key fires
    // in whichever grid has the focus.
    for (RecordGrid* grid : {&webList, &cardList, &bankAccountList, &computerList}) {
      grid->addAction(&key.action);
    }
  }

  findKeyAction.setShortcut(Qt::CTRL | Qt::Key_F);
  // Ctrl+F moves the focus to the search field and selects its text, so typing replaces the last
  // search.
  connect(&findKeyAction, &QAction::triggered, this, [this] {
    searchEdit.setFocus(Qt::ShortcutFocusReason);
    searchEdit.selectAll();
  });
  // F10 makes the main menu the active entry of the menu bar.
  menuBarKeyAction.setShortcut(Qt::Key_F10);
  connect(&menuBarKeyAction, &QAction::triggered, this,
          [this] { menuBar()->setActiveAction(mainMenu.menuAction()); });
  // These two actions are added to the window rather than to a grid, so their keys work from any
  // control in it.
  addActions({&findKeyAction, &menuBarKeyAction});
  connect(&searchEdit, &QLineEdit::returnPressed, this, &MainWindow::search);
}

// One least width for every page that keeps every control whole: all the
// toolbar buttons (the layout alone leaves out the subscriptions buttons, hidden
// off the Card page), the search field with its button, and every tab, whose
// captions grow with the record counts.
void MainWindow::fitMinimumWidth() {
  const QToolButton* buttons[] = {
      &masterPasswordButton, &settingsButton, &subscriptionsButton, &subscriptionsOverviewButton,
      &excelButton,          &viewButton,     &copySecretButton,    &shareItemButton,
      &shareFilesButton,     &browseButton,   &copyButton,          &addButton,
      &editButton,           &deleteButton};
  const QMargins margins = toolBarLayout.contentsMargins();
  // Margins plus the gaps between the 14 buttons. buildLayout set the left and right margins and
  // the spacing to 0, so the total is just the sum of the minimum widths; if each is 48, that
  // gives 14 × 48 = 672.
  int toolbar = margins.left() + margins.right() +
                toolBarLayout.spacing() * static_cast<int>(std::size(buttons) - 1);
  for (const QToolButton* button : buttons) {
    toolbar += button->minimumWidth();
  }
  // The tab widget's frame is counted on both sides and added to the width the tab bar asks for.
  const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &pageTabs);
  const int tabs = pageTabs.tabBar()->sizeHint().width() + frame;
  // The widest of the three needs becomes the window's minimum width.
  setMinimumWidth(std::max({toolbar, searchBar.minimumSizeHint().width(), tabs}));
}

bool MainWindow::event(QEvent* event) {
  // Captions, fonts and looks change what the controls need.
  if (event->type() == QEvent::LayoutRequest) {
    // The new minimum is set before the base handler runs the layout request.
    fitMinimumWidth();
  }
  return QMainWindow::event(event);
}

// ByKind receives the pages in the order Web, Card, BankAccount, Computer; gridOf below uses the
// same order.
QWidget& MainWindow::pageOf(RecordKind kind) {
  return ByKind<QWidget>(kind, webPage, cardPage, bankAccountPage, computerPage);
}

RecordGrid& MainWindow::gridOf(RecordKind kind) {
  return ByKind(kind, webList, cardList, bankAccountList, computerList);
}

// Maps the current tab back to a record kind; the Account page, and any page not listed here,
// gives Web.
RecordKind MainWindow::activeKind() const {
  const QWidget* page = pageTabs.currentWidget();
  if (page == &cardPage) {
    return RecordKind::Card;
  }
  if (page == &bankAccountPage) {
    return RecordKind::BankAccount;
  }
  if (page == &computerPage) {
    return RecordKind::Computer;
  }
  return RecordKind::Web;
}

void MainWindow::restoreSavedState() {
  restoreWindowState();
  for (RecordGrid* grid : {&webList, &cardList, &bankAccountList, &computerList}) {
    grid->setColumnWidth(0, 0);
  }
  // The look was applied at start; a database that did not open leaves the
  // menu of looks empty.
  if (context_.session.isOpen()) {
    // fillLooksMenu runs only from here, at construction, so a database that opens later still
    // leaves the menu empty.
    fillLooksMenu();
  }
}

// Adds one checkable entry per style name and checks the one in force; each entry passes itself to
// chooseLook.
void MainWindow::fillLooksMenu() {
  const QString active = styles::ActiveStyleName();
  for (const QString& name : styles::StyleNames()) {
    QAction* entry = looksMenu.addAction(name);
    entry->setCheckable(true);
    entry->setChecked(name == active);
    connect(entry, &QAction::triggered, this, [this, entry] { chooseLook(entry); });
  }
}

void MainWindow::restoreWindowState() {
  const Settings settings;
  // The saved width and height replace the design size that buildLayout set.
  resize(settings.integer(Setting::WindowWidth), settings.integer(Setting::WindowHeight));
  // The state codes match saveWindowState: 0 is normal, 1 is minimized, 2 is maximized.
  switch (settings.integer(Setting::WindowState)) {
    case 0:
      setWindowState(Qt::WindowNoState);
      break;
    case 1:
      setWindowState(Qt::WindowMinimized);
      break;
    case 2:
      setWindowState(Qt::WindowMaximized);
      break;
    default:
      break;  // an unknown number leaves the state as it is
  }
}

void MainWindow::saveWindowState() {
  Settings settings;
  int state = 0;
  // Minimized wins when the minimized and maximized flags are both set. Width and height are the
  // widget's own size, which restoreWindowState passes back to resize.
  if (windowState() & Qt::WindowMinimized) {
    state = 1;
  } else if (windowState() & Qt::WindowMaximized) {
    state = 2;
  }
  settings.set(Setting::WindowState, state);
  settings.set(Setting::WindowHeight, height());
  settings.set(Setting::WindowWidth, width());
}

void MainWindow::chooseLook(QAction* entry) {
  // Strips any '&' mnemonic marks from the caption, so the name matches an entry of StyleNames
  // before it is applied and saved.
  const QString name = entry->text().remove(QLatin1Char('&'));
  styles::TrySetStyle(name);
  // Afterwards exactly one entry is checked, the chosen one.
  for (QAction* other : looksMenu.actions()) {
    other->setChecked(other == entry);
  }
  // Saves the chosen name under Setting::Look.
  Settings().set(Setting::Look, name);
}

// Every subscription command shows or hides together: the toolbar buttons, the main-menu entry and
// the context-menu entry.
void MainWindow::showSubscriptionCommands(bool shown) {
  subscriptionsButton.setVisible(shown);
  subscriptionsContextAction.setVisible(shown);
  subscriptionsAction.setVisible(shown);
  subscriptionsOverviewButton.setVisible(shown);
  subscriptionsOverviewAction.setVisible(shown);
}

// Runs just before the context menu opens: Subscriptions shows only on the Card page, and Browse
// only on the Account page.
void MainWindow::prepareContextMenu() {
  subscriptionsContextAction.setVisible(false);
  browseContextAction.setVisible(false);
  subscriptionsContextAction.setVisible(pageTabs.currentWidget() == &cardPage);
  browseContextAction.setVisible(pageTabs.currentWidget() == &webPage);
}

void MainWindow::showAbout() {
  AboutBox about(this);
  about.language = 0;
  about.exec();
}

// The looks menu opens at the mouse pointer, whether a click or a right click on settings opened
// it.
void MainWindow::showLooksMenu() {
  looksMenu.popup(QCursor::pos());
}

void MainWindow::openMasterPassword() {
  context_.windows.masterPassword().exec();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!IsOwnShowing(*this, *event)) {
    return;
  }
  // The window is centred on the primary screen's free area only at an own showing in the normal
  // state. A window restored minimized or maximized is left in place and can be centred at a later
  // show. If there is no primary screen, centred_ is still set, so centring is not tried again.
  if (!centred_ && windowState() == Qt::WindowNoState) {
    centred_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  onShow();
}

// Runs at every own showing, including a show after unlock. The open-wallet entry shows only when
// a chooseWallet hook is set, and all four lists are refilled before any expiring cards are
// reported.
void MainWindow::onShow() {
  walletWatcher_.start();
  openWalletAction.setVisible(static_cast<bool>(context_.chooseWallet));
  showSubscriptionCommands(false);
  refillWebList();
  refillCardList();
  refillBankAccountList();
  refillComputerList();
  reportExpiringCards();
}

// Saving and the endProgram call happen before the close is accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
  onClose();
  event->accept();
}

// The window size and state are saved before endProgram is called; with no endProgram hook set,
// the window just closes.
void MainWindow::onClose() {
  saveWindowState();
  if (context_.endProgram) {
    context_.endProgram();
  }
}

}  // namespace tresoria
