#pragma once

// The main window: the four record lists, and the hub from which every action
// of the client starts.

#include "client/ClientContext.h"
#include "client/RecordGrid.h"
#include "client/core/DatabaseTransfers.h"
#include "client/core/ExchangeFormats.h"
#include "client/core/MailShare.h"
#include "client/core/WalletWatcher.h"
#include "common/Clock.h"
#include "common/Database.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace tresoria {

class SubscriptionsOverviewWindow;

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(ClientContext& context);
  ~MainWindow() override;

  // What the next editor is opened for: 1 add, 2 edit, 4 copy.
  int lastEditAction = 0;
  // The time that stamps the names of exports, backups and dated copies.
  void setClock(const Clock& clock) { clock_ = &clock; }

  // The record lists: each fills its grid and its page caption from the database.
  void refillWebList();
  void refillCardList();
  void refillBankAccountList();
  void refillComputerList();
  void refillList(RecordKind kind);
  // Empties the four grids, so no record's text is held while the program is
  // locked; the next refillList shows them again, the selected rows kept.
  void emptyLists();
  // The rows of every grid read again, each keeping its selected record.
  void refillLists();
  // Another program changed the wallet: the lists show it, each keeping its
  // selected record; nothing is read before the login or while locked.
  void showOutsideChanges();
  // With a grid: does it hold a record? Without: does any of the four?
  bool hasRecords(const RecordGrid* grid = nullptr) const;
  void findInList(RecordGrid& grid, const QString& text);
  // The record of the page `kind` as text (see ItemText.h).
  QString itemText(RecordKind kind, std::int64_t id, bool forEmail);

  // The page and the grid of a kind, and the kind of the page now shown.
  QWidget& pageOf(RecordKind kind);
  RecordGrid& gridOf(RecordKind kind);
  RecordKind activeKind() const;

  // What an editor or the subscriptions window changed shows in the lists
  // once it closes; each is followed once, when it is built.
  void follow(RecordEditor& editor);
  void follow(ComputerEditor& editor);
  void follow(SubscriptionsWindow& window);

  void showSubscriptionCommands(bool shown);
  // Every subscription of every card, in a window made at its first use.
  void openSubscriptionsOverview();

  // The server settings of the owner's row. The connection itself is made by
  // each transfer, on its own thread.
  ServerSettings serverSettings();
  void getDatabaseFromServer();
  void putDatabaseToServer();
  // Get, merge and put in one step; only what is needed, nothing when neither
  // side changed.
  void synchronizeWithServer();
  void showListsAfterTransfer();
  void showTransferReport(const TransferReport& report);
  // Runs a transfer in the modal window captioned as `command`.
  TransferRunner transferRunner(const QAction& command);
  // The active page's records (or the format's one kind) out to files where
  // the user says, each format as the registry describes it; the files
  // written, none when cancelled or failed (the failure shown).
  QStringList exportRecords(const ExportFormat& format);
  // ... then says where they went.
  void exportToFolder(ExportFormatId id);
  // ... then opens the workbook with the desktop's spreadsheet program.
  void exportWorkbook();
  // The records of a chosen file in, after a question.
  void importRecords(ImportFormatId id);
  void importFromOtherManager();
  // The whole database out to a file and back in.
  void backUp();
  void restore();
  // Chosen files, or the selected item's text, to the user's mail program. True
  // when the mail program was reached (as far as can be told at once).
  void shareFiles();
  void shareItem();
  // The About box, made and freed on each showing.
  void showAbout();

  void chooseLook(QAction* entry);
  void restoreWindowState();
  void saveWindowState();

  // The grid of the page now shown.
  RecordGrid& activeGrid() { return gridOf(activeKind()); }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildLayout();
  void buildMenus();
  void connectActions();
  void bindKeys();
  void fitMinimumWidth();

  void restoreSavedState();
  void onShow();
  void onClose();
  void fillLooksMenu();
  void prepareContextMenu();
  // Offers the copy commands of the page now shown.
  void showCopyCommands();
  void copyValue(RecordKind kind, const char* column);
  void showLooksMenu();
  void openMasterPassword();
  void addRecord();
  void editRecord();
  void copyRecord();
  void openEditor(EditAction action);
  bool sendMail(const MailMessage& message);
  void viewItem();
  void openSubscriptions();
  void setUpOverviewCommands();
  // Once at login: the status bar says which cards that carry subscriptions expire.
  void reportExpiringCards();
  void deleteRecord();
  void search();
  void browse();

  // "1569804005": the local time now, as file names carry it.
  QString stamp() const;

  // Controls are members declared parents first: members are destroyed in
  // reverse order, so every child goes before its parent.
  QWidget central;
  QVBoxLayout centralLayout{&central};

  QWidget searchBar;
  QHBoxLayout searchBarLayout{&searchBar};
  QLineEdit searchEdit;
  QPushButton searchButton{QStringLiteral("Search")};

  QTabWidget pageTabs;
  QWidget webPage;
  QWidget cardPage;
  QWidget bankAccountPage;
  QWidget computerPage;
  QVBoxLayout webPageLayout{&webPage};
  QVBoxLayout cardPageLayout{&cardPage};
  QVBoxLayout bankAccountPageLayout{&bankAccountPage};
  QVBoxLayout computerPageLayout{&computerPage};
  RecordGrid webList{RecordKind::Web, {8, 126, 229, 109}};
  RecordGrid cardList{RecordKind::Card, {8, 126, 229, 109, 209, 305, 78}};
  RecordGrid bankAccountList{RecordKind::BankAccount, {8, 126, 229}};
  RecordGrid computerList{RecordKind::Computer, {8, 126, 229, 109}};

  QWidget toolBar;
  QHBoxLayout toolBarLayout{&toolBar};
  QToolButton masterPasswordButton;
  QToolButton settingsButton;
  QToolButton subscriptionsButton;
  QToolButton subscriptionsOverviewButton;
  QToolButton excelButton;
  QToolButton viewButton;
  QToolButton shareItemButton;
  QToolButton shareFilesButton;
  QToolButton browseButton;
  QToolButton copyButton;
  // The page's secret to the clipboard: a web account's password, a card's number.
  QToolButton copySecretButton;
  QToolButton addButton;
  QToolButton editButton;
  QToolButton deleteButton;

  // Children of the window, where tests look for them.
  QMenu mainMenu{QStringLiteral("&Menu"), this};
  QMenu serverMenu{QStringLiteral("&Server"), this};
  QAction subscriptionsAction{this};
  QAction subscriptionsOverviewAction{this};
  QAction browseAction{this};
  QAction shareFilesAction{this};
  QAction backupAction{this};
  QAction restoreAction{this};
  QAction exportXmlAction{this};
  QAction importXmlAction{this};
  QAction importOtherManagerAction{this};
  QAction exportCsvAction{this};
  QAction shareItemAction{this};
  QAction viewItemAction{this};
  QAction aboutAction{this};
  QAction getDatabaseAction{this};
  QAction putDatabaseAction{this};
  QAction synchronizeAction{this};

  // A secret of the selected record to the clipboard, never shown: a web
  // account's user name and password, a card's number.
  QAction copyUserNameAction{QStringLiteral("Copy User Name"), this};
  QAction copyPasswordAction{QStringLiteral("Copy Password"), this};
  QAction copyCardNumberAction{QStringLiteral("Copy Card Number"), this};
  // Hides every window behind the login until the master password is typed.
  QAction lockAction{QStringLiteral("Lock"), this};
  QAction openWalletAction{QStringLiteral("Open another wallet\u2026"), this};

  QMenu contextMenu{this};
  QAction subscriptionsContextAction{this};
  QAction browseContextAction{this};
  QAction shareItemContextAction{this};
  QAction viewItemContextAction{this};

  QMenu looksMenu{this};

  // Keys of the grids, each live while a grid has the focus: Return views,
  // Delete deletes, Insert adds, F2 or Ctrl+E edits.
  QAction viewKeyAction{this};
  QAction deleteKeyAction{this};
  QAction addKeyAction{this};
  QAction editKeyAction{this};
  // Keys of the whole window: Ctrl+F goes to the search field, F10 opens the menu bar.
  QAction findKeyAction{this};
  QAction menuBarKeyAction{this};

  ClientContext& context_;
  const Clock* clock_ = &Clock::System();
  std::array<std::optional<std::int64_t>, 4> selectedBeforeLock_;
  bool listsEmptied_ = false;
  WalletWatcher walletWatcher_{context_.session};
  bool centred_ = false;
  SubscriptionsOverviewWindow* overview_ = nullptr;  // a child of this window once made
};

}  // namespace tresoria
