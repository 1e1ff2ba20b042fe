#pragma once

// The main window: the four record lists, and the hub from which every action
// of the client starts.

#include "ClientContext.h"
#include "Database.h"
#include "DatabaseTransfers.h"
#include "MailShare.h"
#include "RecordGrid.h"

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

class TFrmPasswordMain final : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFrmPasswordMain(ClientContext& context);
  ~TFrmPasswordMain() override;

  // What the next editor is opened for: 1 add, 2 edit, 4 copy.
  int WhatAction = 0;
  // The local date and time that name a get's dated copy.
  std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

  // Opens the database; "OK" or the text of the error that stopped it.
  QString CONNSqlLiteDB();

  // The record lists: each fills its grid and its page caption from the database.
  void AddWeb();
  void AddCreditcard();
  void AddBankaccount();
  void AddPC();
  void Fill(RecordKind kind);
  // Empties the four grids, so no record's text is held while the program is
  // locked; the next Fill shows them again, the selected rows kept.
  void EmptyLists();
  // The rows of every grid read again, each keeping its selected record.
  void RefillLists();
  // With a grid: does it hold a record? Without: does any of the four?
  bool CheckGrids(const RecordGrid* StringGrid = nullptr) const;
  void FindDialog1Find(RecordGrid& StringGrid1, const QString& FText);
  // The record of the page `kind` as text (see ItemText.h).
  QString ReturnItemContent(RecordKind kind, std::int64_t Tag, bool IsToEmail);

  // The page and the grid of a kind, and the kind of the page now shown.
  QWidget& PageOf(RecordKind kind);
  RecordGrid& GridOf(RecordKind kind);
  RecordKind ActiveKind() const;

  // Wires the editors' closing to the lists; called once all windows exist.
  void ConnectEditors();

  void HideSupscription(bool IsHide);

  // The server settings of the owner's row. The connection itself is made by
  // each transfer, on its own thread.
  ServerSettings CheckAndConnect();
  void Getdatabase1Click();
  void Putdatabase1Click();
  void ShowListsAfterTransfer();
  // Runs a transfer in the modal window captioned as `command`.
  TransferRunner TransferWindow(const QAction& command);
  // The active page's records out to XML files, and the records of a file in.
  void ExportToXML1Click();
  void ImportFromXML1Click();
  // Every web account as a login import file for another password manager.
  void Export1Click();
  // The active page as a workbook, opened with the desktop's spreadsheet program.
  void SBExcelClick();
  // The whole database out to a file and back in.
  void LExportClick();
  void LImportClick();
  // Chosen files, or the selected item's text, to the user's mail program. True
  // when the mail program was reached (as far as can be told at once).
  void LShareClick();
  void LShareItemClick();
  // The About box, made and freed on each showing.
  void LAboutClick();
  bool CreateEmailWitAhhachment(const QString& Recipient, const QString& Subject,
                                const QString& Content, const QStringList& Attachment);

  void StyleClick(QAction* entry);
  void ReadRegStyle();
  void ReadRegWindowState();
  void WriteRegWindowState();

  // Controls are members declared parents first: members are destroyed in
  // reverse order, so every child goes before its parent.
  QWidget Central;
  QVBoxLayout CentralLayout{&Central};

  QWidget TopBar;
  QHBoxLayout TopBarLayout{&TopBar};
  QLineEdit EFilter;
  QPushButton BSearch{QStringLiteral("Search")};

  QTabWidget PageControl1;
  QWidget TabWeb;
  QWidget TabCreditCard;
  QWidget TabBankAccount;
  QWidget TabComputer;
  QVBoxLayout TabWebLayout{&TabWeb};
  QVBoxLayout TabCreditCardLayout{&TabCreditCard};
  QVBoxLayout TabBankAccountLayout{&TabBankAccount};
  QVBoxLayout TabComputerLayout{&TabComputer};
  RecordGrid StringGridWeb{RecordKind::Web, {8, 126, 229, 109}};
  RecordGrid StringGridCard{RecordKind::Card, {8, 126, 229, 109, 209, 305, 78}};
  RecordGrid StringGridBankAccount{RecordKind::BankAccount, {8, 126, 229}};
  RecordGrid StringGridComputer{RecordKind::Computer, {8, 126, 229, 109}};

  QWidget ToolBar;
  QHBoxLayout ToolBarLayout{&ToolBar};
  QToolButton SBMasterPass;
  QToolButton SBSettings;
  QToolButton SBSubscriptions;
  QToolButton SBExcel;
  QToolButton SBViewItem;
  QToolButton SBShareItem;
  QToolButton SBShareFile;
  QToolButton SBBrowse;
  QToolButton SBCopy;
  // The page's secret to the clipboard: a web account's password, a card's number.
  QToolButton SBCopySecret;
  QToolButton SBAdd;
  QToolButton SBEdit;
  QToolButton SBDelete;

  QMenu MainMenu{QStringLiteral("&Menu")};
  QMenu ServerMenu{QStringLiteral("&Server")};
  QAction Supscription;
  QAction LBrowse;
  QAction LShare;
  QAction LExport;
  QAction LImport;
  QAction ExportToXML1;
  QAction ImportFromXML1;
  QAction Export1;
  QAction LShareItem;
  QAction LViewItem;
  QAction LAbout;
  QAction Getdatabase1;
  QAction Putdatabase1;

  // A secret of the selected record to the clipboard, never shown: a web
  // account's user name and password, a card's number.
  QAction CopyUserName{QStringLiteral("Copy User Name")};
  QAction CopyPassword{QStringLiteral("Copy Password")};
  QAction CopyCardNumber{QStringLiteral("Copy Card Number")};
  // Hides every window behind the login until the master password is typed.
  QAction LockCommand{QStringLiteral("Lock")};

  QMenu PopupFunction;
  QAction Subscriptions1;
  QAction Browse1;
  QAction ShareItem1;
  QAction ViewItem1;

  QMenu StyleMenu;

  // Keys of the grids, each live while a grid has the focus: Return views,
  // Delete deletes, Insert adds, F2 or Ctrl+E edits.
  QAction KeyViewItem;
  QAction KeyDelete;
  QAction KeyAdd;
  QAction KeyEdit;
  // Keys of the whole window: Ctrl+F goes to the search field, F10 opens the menu bar.
  QAction KeyFind;
  QAction KeyMenuBar;

  // The grid of the page now shown.
  RecordGrid& ActiveGrid() { return GridOf(ActiveKind()); }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void BuildMenus();
  void ConnectActions();
  void BindKeys();
  void FitMinimumWidth();

  void FormCreate();
  void FormShow();
  void FormClose();
  void FillStyleMenu();
  void PopupFunctionPopup();
  // Offers the copy commands of the page now shown.
  void ShowCopyCommands();
  void CopyValueClick(RecordKind kind, const char* column);
  void SBSettingsClick();
  void SBMasterPassClick();
  void SBAddClick();
  void SBEditClick();
  void SBCopyClick();
  void OpenEditor(EditAction action);
  bool SendMail(const MailMessage& message);
  void LViewItemClick();
  void SBSubscriptionsClick();
  void SBDeleteClick();
  void BSearchClick();
  void LBrowseClick();

  ClientContext& context_;
  std::array<std::optional<std::int64_t>, 4> selectedBeforeLock_;
  bool centred_ = false;
};

}  // namespace tresoria
