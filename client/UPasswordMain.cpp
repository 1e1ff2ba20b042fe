/*
 * Main window: four record lists on tabs, a search bar, a toolbar and menus that act on the
 * selected record of the current page. The constructor builds the layout, menus, connections and
 * keys in that order, then fixes the least width, restores the saved window size and style, and
 * opens the database. Each showing refills all four lists. Editors, the subscription window and
 * session replacements refill or patch lists through the signals ConnectEditors hooks up. Commands
 * take the current page's kind from ActiveKind and the selected record's ID from its grid, read
 * from the session connection, and report database errors in a dialog. EmptyLists keeps each
 * selection in selectedBeforeLock_, and RefillLists restores it.
 */
#include "UPasswordMain.h"

#include "AndroidFunctions.h"
#include "DatabaseSession.h"
#include "DatabaseTransfers.h"
#include "DatedCopy.h"
#include "DeleteRecord.h"
#include "Dialogs.h"
#include "EditRecord.h"
#include "FileStamp.h"
#include "FormHelpers.h"
#include "Icons.h"
#include "ItemText.h"
#include "SecretClipboard.h"
#include "Styles.h"
#include "TransferDialog.h"
#include "UAboutMain.h"
#include "UCARDSUBSCRIPTION.h"
#include "UEdit.h"
#include "UEditComputer.h"
#include "UMasterPassword.h"
#include "UView.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>

#include <algorithm>
#include <iterator>

namespace tresoria {

namespace {

// Fixed height shared by the search bar and the toolbar.
constexpr int kBarHeight = 41;
// Outer size used when no width or height has been saved yet.
constexpr int kDefaultWidth = 1125;
constexpr int kDefaultHeight = 621;

// Window state, size and style are all read and written under this one settings key.
QSettings RegistryKey() {
  return QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"));
}

// A missing or unreadable value gives the default.
int ReadInteger(const QSettings& key, const QString& name, int fallback) {
  bool ok = false;
  // toInt fails both for a missing value and for text that is not a number, so both give the
  // fallback.
  const int value = key.value(name).toInt(&ok);
  return ok ? value : fallback;
}

void SetUpAction(QAction& action, Icon icon, const QString& caption) {
  action.setIcon(TresoriaIcon(icon));
  action.setText(caption);
}

}  // namespace

TFrmPasswordMain::TFrmPasswordMain(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("Tresoria"));
  BuildLayout();
  BuildMenus();
  ConnectActions();
  BindKeys();
  FitMinimumWidth();
  FormCreate();
}

TFrmPasswordMain::~TFrmPasswordMain() {
  // Removing the pages while members go away changes the current page; its
  // handler must not reach controls that are already gone.
  PageControl1.blockSignals(true);
}

void TFrmPasswordMain::BuildLayout() {
  setCentralWidget(&Central);
  CentralLayout.setContentsMargins(0, 0, 0, 0);
  CentralLayout.setSpacing(0);

  TopBar.setFixedHeight(kBarHeight);
  TopBarLayout.setContentsMargins(4, 4, 4, 4);
  TopBarLayout.addWidget(&EFilter, 1);
  TopBarLayout.addWidget(&BSearch);
  CentralLayout.addWidget(&TopBar);

  const struct {
    QWidget& page;
    QVBoxLayout& layout;
    RecordGrid& grid;
    Icon icon;
    const char* caption;
  } pages[] = {
      {TabWeb, TabWebLayout, StringGridWeb, Icon::Browse, "Account"},
      {TabCreditCard, TabCreditCardLayout, StringGridCard, Icon::CreditCard, "Card"},
      {TabBankAccount, TabBankAccountLayout, StringGridBankAccount, Icon::BankAccount,
       "Bank account"},
      {TabComputer, TabComputerLayout, StringGridComputer, Icon::Computer, "Computer"},
  };
  for (const auto& page : pages) {
    page.layout.setContentsMargins(0, 0, 0, 0);
    page.layout.addWidget(&page.grid);
    page.grid.setColumnWidth(0, 0);  // the hidden ID column
    LeaveCopyToTheWindow(page.grid);
    PageControl1.addTab(&page.page, TresoriaIcon(page.icon), QString::fromLatin1(page.caption));
    // All four grids share the one PopupFunction menu, placed at the click point mapped from the
    // grid's viewport to screen coordinates; PopupFunctionPopup trims its entries per page.
    connect(&page.grid, &QWidget::customContextMenuRequested, this,
            [this, &grid = page.grid](const QPoint& at) {
              PopupFunction.popup(grid.viewport()->mapToGlobal(at));
            });
  }
  // The Account page is the one shown first.
  PageControl1.setCurrentWidget(&TabWeb);
  CentralLayout.addWidget(&PageControl1, 1);

  ToolBar.setFixedHeight(kBarHeight);
  ToolBarLayout.setContentsMargins(0, 1, 0, 1);
  ToolBarLayout.setSpacing(0);
  SetUpIconButton(SBMasterPass, Icon::MasterPassword, QStringLiteral("Master Passwor Setting"));
  SetUpIconButton(SBSettings, Icon::Settings, QStringLiteral("Settings"));
  SetUpIconButton(SBSubscriptions, Icon::Subscription, QStringLiteral("Subscriptions"));
  SetUpIconButton(SBExcel, Icon::Excel, QStringLiteral("Export to Excel"));
  SetUpIconButton(SBViewItem, Icon::View, QStringLiteral("View Item"));
  SetUpIconButton(SBShareItem, Icon::ShareItem, QStringLiteral("Share Item"));
  SetUpIconButton(SBShareFile, Icon::Share, QStringLiteral("Share File"));
  SetUpIconButton(SBBrowse, Icon::Browse, QStringLiteral("Browse"));
  SetUpIconButton(SBCopy, Icon::Copy, QStringLiteral("Copy"));
  SetUpIconButton(SBCopySecret, Icon::CopySecret, QStringLiteral("Copy Password"));
  SetUpIconButton(SBAdd, Icon::Add, QStringLiteral("Add"));
  SetUpIconButton(SBEdit, Icon::Edit, QStringLiteral("Edit"));
  SetUpIconButton(SBDelete, Icon::Delete, QStringLiteral("Delete"));
  ToolBarLayout.addWidget(&SBMasterPass);
  ToolBarLayout.addWidget(&SBSettings);
  // The stretch keeps Master Password and Settings at the left and pushes every other button to
  // the right edge.
  ToolBarLayout.addStretch(1);
  for (QToolButton* button : {&SBSubscriptions, &SBExcel, &SBViewItem, &SBCopySecret, &SBShareItem,
                              &SBShareFile, &SBBrowse, &SBCopy, &SBAdd, &SBEdit, &SBDelete}) {
    ToolBarLayout.addWidget(button);
  }
  CentralLayout.addWidget(&ToolBar);
  // A right-click on Settings is connected to the same style menu as a left click.
  SBSettings.setContextMenuPolicy(Qt::CustomContextMenu);

  // Client area of the design; the remembered outer size replaces it in FormCreate.
  resize(1109, 562);
}

void TFrmPasswordMain::BuildMenus() {
  SetUpAction(Supscription, Icon::Subscription, QStringLiteral("Subscriptions"));
  SetUpAction(LBrowse, Icon::Browse, QStringLiteral("Browse"));
  SetUpAction(LShare, Icon::Share, QStringLiteral("Share Files"));
  SetUpAction(LExport, Icon::Export, QStringLiteral("Backup"));
  SetUpAction(LImport, Icon::Import, QStringLiteral("Restore"));
  SetUpAction(ExportToXML1, Icon::ExportXml, QStringLiteral("Export To XML"));
  SetUpAction(ImportFromXML1, Icon::ImportXml, QStringLiteral("Import From XML"));
  SetUpAction(Export1, Icon::Csv, QStringLiteral("CSV Export Bitwarden"));
  SetUpAction(LShareItem, Icon::ShareItem, QStringLiteral("Share Item"));
  SetUpAction(LViewItem, Icon::View, QStringLiteral("View Item"));
  SetUpAction(LAbout, Icon::About, QStringLiteral("About"));
  MainMenu.addActions({&Supscription, &LBrowse, &LShare, &LExport, &LImport, &ExportToXML1,
                       &ImportFromXML1, &Export1, &LShareItem, &LViewItem, &LAbout});

  SetUpAction(Getdatabase1, Icon::Database, QStringLiteral("Get database from server"));
  SetUpAction(Putdatabase1, Icon::DatabaseExport, QStringLiteral("Put database to server"));
  ServerMenu.addActions({&Getdatabase1, &Putdatabase1});
  connect(&Getdatabase1, &QAction::triggered, this, &TFrmPasswordMain::Getdatabase1Click);
  connect(&Putdatabase1, &QAction::triggered, this, &TFrmPasswordMain::Putdatabase1Click);

  menuBar()->addMenu(&MainMenu);
  menuBar()->addMenu(&ServerMenu);

  SetUpAction(Subscriptions1, Icon::Subscription, QStringLiteral("Subscriptions"));
  SetUpAction(Browse1, Icon::Browse, QStringLiteral("Browse"));
  SetUpAction(ShareItem1, Icon::ShareItem, QStringLiteral("Share Item"));
  SetUpAction(ViewItem1, Icon::View, QStringLiteral("View Item"));
  PopupFunction.addActions({&Subscriptions1, &Browse1, &ShareItem1, &ViewItem1});

  // These shortcuts act for the whole window, because the actions are also added to the window
  // below; the menus only list them.
  CopyUserName.setShortcut(Qt::CTRL | Qt::Key_B);
  CopyPassword.setShortcut(Qt::CTRL | Qt::Key_C);
  // Both menus end with the three copy commands after a separator; ShowCopyCommands hides those
  // that do not fit the page.
  for (QMenu* menu : {&MainMenu, &PopupFunction}) {
    menu->addSeparator();
    menu->addActions({&CopyUserName, &CopyPassword, &CopyCardNumber});
  }
  // Added to the window too, so the shortcuts work while no menu is open.
  addActions({&CopyUserName, &CopyPassword, &CopyCardNumber});
  statusBar();  // made now, so that the first countdown does not move the toolbar
  LockCommand.setShortcut(Qt::CTRL | Qt::Key_L);
  MainMenu.addSeparator();
  MainMenu.addAction(&LockCommand);
  // When context_.lock is unset, the command does nothing.
  connect(&LockCommand, &QAction::triggered, this, [this] {
    if (context_.lock) {
      context_.lock();
    }
  });
  // Sets visibility for the first page, since currentChanged fires only on later page changes.
  ShowCopyCommands();
}

void TFrmPasswordMain::ShowCopyCommands() {
  const RecordKind kind = ActiveKind();
  CopyUserName.setVisible(kind == RecordKind::Web);
  CopyPassword.setVisible(kind == RecordKind::Web);
  CopyCardNumber.setVisible(kind == RecordKind::Card);
  SBCopySecret.setVisible(kind == RecordKind::Web || kind == RecordKind::Card);
  // The one copy button takes its tooltip from the action it triggers on this page.
  SBCopySecret.setToolTip(kind == RecordKind::Card ? CopyCardNumber.text() : CopyPassword.text());
}

void TFrmPasswordMain::CopyValueClick(RecordKind kind, const char* column) {
  const std::optional<std::int64_t> id = GridOf(kind).selectedId();
  // Nothing is copied unless the requested kind's page is current; for example, Ctrl+B on the Card
  // page returns here without copying.
  if (ActiveKind() != kind || !id) {
    return;
  }
  try {
    // RecordValue reads the named column of that one record, and the value goes straight to the
    // clipboard, so it is never shown in the grid.
    context_.clipboard.copy(RecordValue(context_.session.connection(), kind, *id, column));
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void TFrmPasswordMain::ConnectActions() {
  connect(&PageControl1, &QTabWidget::currentChanged, this, [this] {
    // Subscription controls are visible only on the Card page.
    HideSupscription(PageControl1.currentWidget() == &TabCreditCard);
    ShowCopyCommands();
  });
  connect(&CopyUserName, &QAction::triggered, this,
          [this] { CopyValueClick(RecordKind::Web, "USER"); });
  connect(&CopyPassword, &QAction::triggered, this,
          [this] { CopyValueClick(RecordKind::Web, "PASS"); });
  connect(&CopyCardNumber, &QAction::triggered, this,
          [this] { CopyValueClick(RecordKind::Card, "CARDNUMBER"); });
  connect(&SBCopySecret, &QToolButton::clicked, this,
          [this] { (ActiveKind() == RecordKind::Card ? CopyCardNumber : CopyPassword).trigger(); });
  connect(&context_.clipboard, &SecretClipboard::countdown, this, [this](int secondsLeft) {
    // A countdown that reaches 0 clears the message rather than showing "0 s".
    if (secondsLeft > 0) {
      statusBar()->showMessage(QStringLiteral("Clipboard clears in %1 s").arg(secondsLeft));
    } else {
      statusBar()->clearMessage();
    }
  });
  connect(&PopupFunction, &QMenu::aboutToShow, this, &TFrmPasswordMain::PopupFunctionPopup);
  connect(&SBSettings, &QToolButton::clicked, this, &TFrmPasswordMain::SBSettingsClick);
  // The QPoint argument of the signal is dropped, which Qt allows when connecting to a slot that
  // takes no arguments.
  connect(&SBSettings, &QWidget::customContextMenuRequested, this,
          &TFrmPasswordMain::SBSettingsClick);
  connect(&SBMasterPass, &QToolButton::clicked, this, &TFrmPasswordMain::SBMasterPassClick);
  connect(&SBAdd, &QToolButton::clicked, this, &TFrmPasswordMain::SBAddClick);
  connect(&SBEdit, &QToolButton::clicked, this, &TFrmPasswordMain::SBEditClick);
  connect(&SBDelete, &QToolButton::clicked, this, &TFrmPasswordMain::SBDeleteClick);
  connect(&SBSubscriptions, &QToolButton::clicked, this, &TFrmPasswordMain::SBSubscriptionsClick);
  for (QAction* subscriptions : {&Supscription, &Subscriptions1}) {
    connect(subscriptions, &QAction::triggered, this, &TFrmPasswordMain::SBSubscriptionsClick);
  }
  connect(&SBViewItem, &QToolButton::clicked, this, &TFrmPasswordMain::LViewItemClick);
  for (QAction* view : {&LViewItem, &ViewItem1}) {
    connect(view, &QAction::triggered, this, &TFrmPasswordMain::LViewItemClick);
  }
  for (RecordGrid* grid :
       {&StringGridWeb, &StringGridCard, &StringGridBankAccount, &StringGridComputer}) {
    // A double-click shows the record, the same as Return in a grid.
    connect(grid, &QAbstractItemView::doubleClicked, this, &TFrmPasswordMain::LViewItemClick);
  }
  connect(&SBCopy, &QToolButton::clicked, this, &TFrmPasswordMain::SBCopyClick);
  connect(&BSearch, &QPushButton::clicked, this, &TFrmPasswordMain::BSearchClick);
  for (QAction* browse : {&LBrowse, &Browse1}) {
    connect(browse, &QAction::triggered, this, &TFrmPasswordMain::LBrowseClick);
  }
  connect(&SBBrowse, &QToolButton::clicked, this, &TFrmPasswordMain::LBrowseClick);
  connect(&ExportToXML1, &QAction::triggered, this, &TFrmPasswordMain::ExportToXML1Click);
  connect(&ImportFromXML1, &QAction::triggered, this, &TFrmPasswordMain::ImportFromXML1Click);
  connect(&Export1, &QAction::triggered, this, &TFrmPasswordMain::Export1Click);
  connect(&SBExcel, &QToolButton::clicked, this, &TFrmPasswordMain::SBExcelClick);
  connect(&LExport, &QAction::triggered, this, &TFrmPasswordMain::LExportClick);
  connect(&LImport, &QAction::triggered, this, &TFrmPasswordMain::LImportClick);
  connect(&LShare, &QAction::triggered, this, &TFrmPasswordMain::LShareClick);
  connect(&SBShareFile, &QToolButton::clicked, this, &TFrmPasswordMain::LShareClick);
  for (QAction* share : {&LShareItem, &ShareItem1}) {
    connect(share, &QAction::triggered, this, &TFrmPasswordMain::LShareItemClick);
  }
  connect(&SBShareItem, &QToolButton::clicked, this, &TFrmPasswordMain::LShareItemClick);
  connect(&LAbout, &QAction::triggered, this, &TFrmPasswordMain::LAboutClick);
}

void TFrmPasswordMain::BindKeys() {
  const struct {
    QAction& action;
    QList<QKeySequence> keys;
    void (TFrmPasswordMain::*handler)();
  } gridKeys[] = {
      {KeyViewItem, {Qt::Key_Return, Qt::Key_Enter}, &TFrmPasswordMain::LViewItemClick},
      {KeyDelete, {Qt::Key_Delete}, &TFrmPasswordMain::SBDeleteClick},
      {KeyAdd, {Qt::Key_Insert}, &TFrmPasswordMain::SBAddClick},
      {KeyEdit, {Qt::Key_F2, Qt::CTRL | Qt::Key_E}, &TFrmPasswordMain::SBEditClick},
  };
  for (const auto& key : gridKeys) {
    key.action.setShortcuts(key.keys);
    // Only while a grid has the focus: Return in the search field searches.
    key.action.setShortcutContext(Qt::WidgetShortcut);
    connect(&key.action, &QAction::triggered, this, key.handler);
    for (RecordGrid* grid :
         {&StringGridWeb, &StringGridCard, &StringGridBankAccount, &StringGridComputer}) {
      // A widget shortcut fires only inside the widget that holds the action, so each grid gets
      // its own copy of the binding.
      grid->addAction(&key.action);
    }
  }

  KeyFind.setShortcut(Qt::CTRL | Qt::Key_F);
  // The filter text is selected, so typing replaces the previous search.
  connect(&KeyFind, &QAction::triggered, this, [this] {
    EFilter.setFocus(Qt::ShortcutFocusReason);
    EFilter.selectAll();
  });
  KeyMenuBar.setShortcut(Qt::Key_F10);
  // F10 opens the main menu by making its menu action the active one.
  connect(&KeyMenuBar, &QAction::triggered, this,
          [this] { menuBar()->setActiveAction(MainMenu.menuAction()); });
  addActions({&KeyFind, &KeyMenuBar});
  // Return in the filter searches the active grid, the same as the search button.
  connect(&EFilter, &QLineEdit::returnPressed, this, &TFrmPasswordMain::BSearchClick);
}

// One least width for every page that keeps every control whole: all twelve
// toolbar buttons (the layout alone leaves out the Subscriptions button, hidden
// off the Card page), the search field with its button, and every tab, whose
// captions grow with the record counts.
void TFrmPasswordMain::FitMinimumWidth() {
  const QToolButton* buttons[] = {&SBMasterPass, &SBSettings,   &SBSubscriptions, &SBExcel,
                                  &SBViewItem,   &SBCopySecret, &SBShareItem,     &SBShareFile,
                                  &SBBrowse,     &SBCopy,       &SBAdd,           &SBEdit,
                                  &SBDelete};
  const QMargins margins = ToolBarLayout.contentsMargins();
  // Margins and spacing were both set to 0 in BuildLayout, so the toolbar's width is the sum of
  // the buttons' minimum widths; for example, 13 buttons at 32 pixels need 416 pixels.
  int toolbar = margins.left() + margins.right() +
                ToolBarLayout.spacing() * static_cast<int>(std::size(buttons) - 1);
  for (const QToolButton* button : buttons) {
    toolbar += button->minimumWidth();
  }
  // Adds a frame width for each side of the tab widget to the tab bar's own hint.
  const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &PageControl1);
  const int tabs = PageControl1.tabBar()->sizeHint().width() + frame;
  // The widest of the three needs becomes the window's minimum width.
  setMinimumWidth(std::max({toolbar, TopBar.minimumSizeHint().width(), tabs}));
}

bool TFrmPasswordMain::event(QEvent* event) {
  // Captions, fonts and looks change what the controls need.
  if (event->type() == QEvent::LayoutRequest) {
    // A new tab caption after a fill, or a change of style, posts a LayoutRequest, so the minimum
    // width follows the captions.
    FitMinimumWidth();
  }
  return QMainWindow::event(event);
}

QWidget& TFrmPasswordMain::PageOf(RecordKind kind) {
  return ByKind<QWidget>(kind, TabWeb, TabCreditCard, TabBankAccount, TabComputer);
}

RecordGrid& TFrmPasswordMain::GridOf(RecordKind kind) {
  return ByKind(kind, StringGridWeb, StringGridCard, StringGridBankAccount, StringGridComputer);
}

RecordKind TFrmPasswordMain::ActiveKind() const {
  const QWidget* page = PageControl1.currentWidget();
  if (page == &TabCreditCard) {
    return RecordKind::Card;
  }
  if (page == &TabBankAccount) {
    return RecordKind::BankAccount;
  }
  if (page == &TabComputer) {
    return RecordKind::Computer;
  }
  // Any other page counts as Account, including no page at all.
  return RecordKind::Web;
}

void TFrmPasswordMain::Fill(RecordKind kind) {
  try {
    const RecordList list = LoadRecordList(context_.session.connection(), kind);
    GridOf(kind).setRecords(list);
    // The tab caption comes with the list, so each fill can change the tab's width. On a database
    // error, the grid and its caption keep their old content.
    PageControl1.setTabText(PageControl1.indexOf(&PageOf(kind)), list.caption);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void TFrmPasswordMain::EmptyLists() {
  for (const RecordKind kind :
       {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
    RecordGrid& grid = GridOf(kind);
    // The selection is stored by the kind's enum value, so RefillLists can find it again for the
    // same kind.
    selectedBeforeLock_[static_cast<std::size_t>(kind)] = grid.selectedId();
    // Only the header stays and no rows, so no record is visible until RefillLists.
    grid.setRecords(RecordList{ListHeader(kind), {}, {}});
  }
}

void TFrmPasswordMain::RefillLists() {
  for (const RecordKind kind :
       {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
    Fill(kind);
    // A kind that had no selection keeps whatever Fill leaves selected.
    if (const auto id = selectedBeforeLock_[static_cast<std::size_t>(kind)]) {
      GridOf(kind).selectId(*id);
    }
  }
}

// Each of these four only reloads one list from the database; none of them adds a record.
void TFrmPasswordMain::AddWeb() {
  Fill(RecordKind::Web);
}
void TFrmPasswordMain::AddCreditcard() {
  Fill(RecordKind::Card);
}
void TFrmPasswordMain::AddBankaccount() {
  Fill(RecordKind::BankAccount);
}
void TFrmPasswordMain::AddPC() {
  Fill(RecordKind::Computer);
}

bool TFrmPasswordMain::CheckGrids(const RecordGrid* StringGrid) const {
  // A null grid means any list at all: true as soon as one of the four holds records.
  if (StringGrid != nullptr) {
    return StringGrid->hasRecords();
  }
  return StringGridWeb.hasRecords() || StringGridCard.hasRecords() ||
         StringGridBankAccount.hasRecords() || StringGridComputer.hasRecords();
}

void TFrmPasswordMain::FindDialog1Find(RecordGrid& StringGrid1, const QString& FText) {
  StringGrid1.find(FText);
}

QString TFrmPasswordMain::ReturnItemContent(RecordKind kind, std::int64_t Tag, bool IsToEmail) {
  return tresoria::ReturnItemContent(context_.session.connection(), kind, Tag, IsToEmail);
}

void TFrmPasswordMain::LViewItemClick() {
  const std::optional<std::int64_t> id = ActiveGrid().selectedId();
  if (!CheckGrids(&ActiveGrid()) || !id) {
    return;
  }
  try {
    // false asks for the text meant for viewing.
    const QString text = ReturnItemContent(ActiveKind(), *id, false);
    context_.forms.FrmView->ShowText(text);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

void TFrmPasswordMain::SBSubscriptionsClick() {
  const std::optional<std::int64_t> card = StringGridCard.selectedId();
  // Only on the Card page with a card selected; the ID and column 1 of the selected row go to the
  // subscription window.
  if (ActiveKind() == RecordKind::Card && CheckGrids(&StringGridCard) && card) {
    context_.forms.FrmCARDSUBSCRIPTION->Open(
        *card, StringGridCard.records().cell(StringGridCard.selectedRow(), 1));
  }
}

void TFrmPasswordMain::SBDeleteClick() {
  const std::optional<std::int64_t> id = ActiveGrid().selectedId();
  if (!CheckGrids(&ActiveGrid()) || !id) {
    return;
  }
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  const RecordKind kind = ActiveKind();
  try {
    DeleteRecord(context_.session.connection(), kind, *id);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
  // The list is reloaded even after a failed delete, so it matches the database either way.
  Fill(kind);
}

void TFrmPasswordMain::BSearchClick() {
  FindDialog1Find(ActiveGrid(), EFilter.text());
}

void TFrmPasswordMain::LBrowseClick() {
  const std::optional<std::int64_t> id = StringGridWeb.selectedId();
  // Browsing works only on the Account page with a record selected.
  if (ActiveKind() != RecordKind::Web || !CheckGrids(&StringGridWeb) || !id) {
    return;
  }
  try {
    const EditFields account = LoadEditFields(context_.session.connection(), RecordKind::Web, *id);
    // The URL, user and password come from the stored record, not from the grid's text.
    BrowseURL(context_.dialogs, this, account.rows[edit_row::kUrl], account.rows[edit_row::kUser],
              account.rows[edit_row::kPassword]);
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  }
}

QString TFrmPasswordMain::CONNSqlLiteDB() {
  try {
    context_.session.open();
  } catch (const Error& error) {
    // Returns the error's text, or the literal "OK" that FormCreate compares against.
    return error.text();
  }
  return QStringLiteral("OK");
}

void TFrmPasswordMain::FormCreate() {
  // Size and state are applied first, so they hold even when the database does not open.
  ReadRegWindowState();
  for (RecordGrid* grid :
       {&StringGridWeb, &StringGridCard, &StringGridBankAccount, &StringGridComputer}) {
    grid->setColumnWidth(0, 0);
  }
  const QString result = CONNSqlLiteDB();
  if (result != QLatin1String("OK")) {
    context_.dialogs.warning(this, result);
    // When the database does not open, the style is neither read nor offered in the menu.
    return;
  }
  ReadRegStyle();
  FillStyleMenu();
}

void TFrmPasswordMain::FillStyleMenu() {
  const QString active = styles::ActiveStyleName();
  for (const QString& name : styles::StyleNames()) {
    QAction* entry = StyleMenu.addAction(name);
    entry->setCheckable(true);
    entry->setChecked(name == active);
    // Each entry captures its own action, so StyleClick knows which one was chosen.
    connect(entry, &QAction::triggered, this, [this, entry] { StyleClick(entry); });
  }
}

void TFrmPasswordMain::ReadRegWindowState() {
  QSettings key = RegistryKey();
  const int state = ReadInteger(key, QStringLiteral("WindowState"), 0);
  const int height = ReadInteger(key, QStringLiteral("Height"), kDefaultHeight);
  const int width = ReadInteger(key, QStringLiteral("Width"), kDefaultWidth);
  // The saved size is set before the state, so it remains the window's size beneath a minimised or
  // maximised state.
  resize(width, height);
  switch (state) {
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
      // For example, a saved 5 keeps the state the window already has.
      break;  // an unknown number leaves the state as it is
  }
}

void TFrmPasswordMain::WriteRegWindowState() {
  QSettings key = RegistryKey();
  int state = 0;
  // Minimised is checked first, so a window that is both minimised and maximised is saved as 1.
  if (windowState() & Qt::WindowMinimized) {
    state = 1;
  } else if (windowState() & Qt::WindowMaximized) {
    state = 2;
  }
  key.setValue(QStringLiteral("WindowState"), state);
  // These are the window's current sizes, so a maximised window stores its maximised size along
  // with state 2.
  key.setValue(QStringLiteral("Height"), height());
  key.setValue(QStringLiteral("Width"), width());
}

void TFrmPasswordMain::ReadRegStyle() {
  QSettings key = RegistryKey();
  // Without a saved style the current one stays, and no error is shown.
  if (!key.contains(QStringLiteral("Style"))) {
    return;
  }
  const QString name = key.value(QStringLiteral("Style")).toString();
  if (!styles::TrySetStyle(name)) {
    context_.dialogs.error(this, QStringLiteral("Style '%1' not found").arg(name));
  }
}

void TFrmPasswordMain::StyleClick(QAction* entry) {
  // Removes any '&' mnemonic markers, so the stored name is the plain style name.
  const QString name = entry->text().remove(QLatin1Char('&'));
  // The check mark and the stored name follow the click whatever TrySetStyle returns.
  styles::TrySetStyle(name);
  for (QAction* other : StyleMenu.actions()) {
    other->setChecked(other == entry);
  }
  RegistryKey().setValue(QStringLiteral("Style"), name);
}

namespace {

const QString kNotConnected = QStringLiteral("YOU ARE NOT CONNECTED TO THE SERVER!!!");
const QString kServerChanged = QStringLiteral(
    "The database on the server has changed since your last get or put. Put anyway? The server "
    "keeps the replaced file as a dated copy.");
const QString kLocalChanged = QStringLiteral(
    "The database on this computer has changed since your last get or put. Get anyway? The "
    "replaced file is kept as a dated copy.");

}  // namespace

ServerSettings TFrmPasswordMain::CheckAndConnect() {
  // Reads the server settings from the session, for GetDatabase and PutDatabase.
  return ServerSettingsOf(context_.session);
}

// After either transfer, whatever its outcome: the Account page, no
// subscription controls, and the four lists read anew.
void TFrmPasswordMain::ShowListsAfterTransfer() {
  PageControl1.setCurrentWidget(&TabWeb);
  HideSupscription(false);
  AddWeb();
  AddCreditcard();
  AddBankaccount();
  AddPC();
}

TransferRunner TFrmPasswordMain::TransferWindow(const QAction& command) {
  // The dialog's caption is the command's text, for example "Get database from server". The runner
  // captures this window.
  return [this, caption = command.text()](std::optional<std::int64_t> total,
                                          TransferProgress& progress,
                                          const std::function<TransferResult()>& work) {
    return TransferDialog::Run(this, caption, total, progress, work);
  };
}

void TFrmPasswordMain::Getdatabase1Click() {
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  // The dated stamp is taken from Clock, and the lambda asks kLocalChanged only when GetDatabase
  // calls it.
  const DatabaseTransferResult result = GetDatabase(
      context_.session, CheckAndConnect(), FileStampText(Clock()),
      [this] { return context_.dialogs.confirm(this, kLocalChanged, false); },
      TransferWindow(Getdatabase1));
  using Outcome = DatabaseTransferResult::Outcome;
  // Declined changed nothing, so nothing is shown or reloaded.
  if (result.outcome == Outcome::Declined) {
    return;
  }
  if (result.outcome == Outcome::NotConnected) {
    context_.dialogs.error(this, kNotConnected + QStringLiteral("\n\r") + result.message);
    return;
  }
  // Every other outcome may have replaced the local file, so all four lists are read again.
  ShowListsAfterTransfer();
  if (!result.warning.isEmpty()) {
    context_.dialogs.warning(this, result.warning);
  }
  // Done gets a fixed message; any other outcome shows the message the transfer gave.
  context_.dialogs.information(this, result.outcome == Outcome::Done
                                         ? QStringLiteral("Database received.")
                                         : result.message);
}

void TFrmPasswordMain::Putdatabase1Click() {
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  const DatabaseTransferResult result = PutDatabase(
      context_.session, CheckAndConnect(),
      [this] { return context_.dialogs.confirm(this, kServerChanged, false); },
      TransferWindow(Putdatabase1));
  using Outcome = DatabaseTransferResult::Outcome;
  // A database that cannot be opened is checked before any outcome; reloading the lists would only
  // raise one error per list.
  if (!result.databaseOpen) {
    // One message, not one per list that cannot be read.
    context_.dialogs.error(this, result.message);
    return;
  }
  if (result.outcome == Outcome::NotConnected) {
    context_.dialogs.error(this, kNotConnected + QStringLiteral("\n\r") + result.message);
    return;
  }
  ShowListsAfterTransfer();
  switch (result.outcome) {
    case Outcome::Done:
      if (!result.warning.isEmpty()) {
        context_.dialogs.warning(this, result.warning);
      }
      context_.dialogs.information(this, QStringLiteral("Database sended."));
      return;
    case Outcome::Declined:
      return;
    case Outcome::Refused:
      context_.dialogs.error(this, result.message);
      return;
    // Any other outcome is shown as information, with the transfer's own message.
    default:
      context_.dialogs.information(this, result.message);
      return;
  }
}

void TFrmPasswordMain::HideSupscription(bool IsHide) {
  // true shows the three subscription controls and false hides them; the page-change handler
  // passes true only for the Card page.
  SBSubscriptions.setVisible(IsHide);
  Subscriptions1.setVisible(IsHide);
  Supscription.setVisible(IsHide);
}

void TFrmPasswordMain::PopupFunctionPopup() {
  Subscriptions1.setVisible(false);
  Browse1.setVisible(false);
  // Subscriptions appear only on the Card page, and Browse only on the Account page.
  Subscriptions1.setVisible(PageControl1.currentWidget() == &TabCreditCard);
  Browse1.setVisible(PageControl1.currentWidget() == &TabWeb);
}

void TFrmPasswordMain::LAboutClick() {
  TFrmAboutMain about(this);
  about.LANG = 0;
  about.exec();
}

void TFrmPasswordMain::SBSettingsClick() {
  // The style menu opens at the mouse pointer, for both a left and a right click.
  StyleMenu.popup(QCursor::pos());
}

void TFrmPasswordMain::SBMasterPassClick() {
  context_.forms.FrmMasterPassword->exec();
}

void TFrmPasswordMain::OpenEditor(EditAction action) {
  // Stores the action as its int value.
  WhatAction = static_cast<int>(action);
  const EditRequest request{ActiveKind(), action,
                            action == EditAction::Add ? std::nullopt : ActiveGrid().selectedId()};
  // Computers open their own editor; every other kind shares FrmEdit.
  if (request.kind == RecordKind::Computer) {
    context_.forms.FrmEditComputer->Open(request);
  } else {
    context_.forms.FrmEdit->Open(request);
  }
}

// The editors tell when they close; the list they worked on refills, and the
// card's count of subscriptions is rewritten as a fill would write it.
void TFrmPasswordMain::ConnectEditors() {
  connect(context_.forms.FrmCARDSUBSCRIPTION, &TFrmCARDSUBSCRIPTION::closed, this,
          [this](std::int64_t count) {
            // Column 6 of the selected card row holds the count; for example, 3 shows "3", and 0
            // shows an empty cell.
            StringGridCard.setCell(StringGridCard.selectedRow(), 6,
                                   count > 0 ? QString::number(count) : QString());
          });
  // Fill receives the kind that FrmEdit's closed signal carries, so only that one list is
  // reloaded.
  connect(context_.forms.FrmEdit, &TFrmEdit::closed, this, &TFrmPasswordMain::Fill);
  // A get, put or restore put another file in place: every list shows it.
  connect(&context_.session, &DatabaseSession::replaced, this, [this] {
    AddWeb();
    AddCreditcard();
    AddBankaccount();
    AddPC();
  });
  connect(context_.forms.FrmEditComputer, &TFrmEditComputer::closed, this, [this] {
    // The Computer list is reloaded only while its page is the current one.
    if (ActiveKind() == RecordKind::Computer) {
      AddPC();
    }
  });
}

// Add opens the editor whether or not the list holds records.
void TFrmPasswordMain::SBAddClick() {
  OpenEditor(EditAction::Add);
}

void TFrmPasswordMain::SBEditClick() {
  if (CheckGrids(&ActiveGrid())) {
    OpenEditor(EditAction::Edit);
  }
}

void TFrmPasswordMain::SBCopyClick() {
  if (CheckGrids(&ActiveGrid())) {
    OpenEditor(EditAction::Copy);
  }
}

void TFrmPasswordMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!IsOwnShowing(*this, *event)) {
    return;
  }
  // The window is centred once, and only in the normal state; the frame geometry includes the
  // title bar and borders.
  if (!centred_ && windowState() == Qt::WindowNoState) {
    centred_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  FormShow();
}

void TFrmPasswordMain::FormShow() {
  // Every showing hides the subscription controls and reloads all four lists.
  HideSupscription(false);
  AddWeb();
  AddCreditcard();
  AddBankaccount();
  AddPC();
}

void TFrmPasswordMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TFrmPasswordMain::FormClose() {
  // Size and state are saved before endProgram runs.
  WriteRegWindowState();
  if (context_.endProgram) {
    context_.endProgram();
  }
}

}  // namespace tresoria
