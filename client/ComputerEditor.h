#pragma once

// The computer editor: the computer's own fields, and its IP addresses and
// accounts kept in two lists until Save writes everything at once.

#include "client/ClientContext.h"
#include "client/FormHelpers.h"
#include "client/PasswordAssist.h"
#include "client/RevealButton.h"
#include "client/core/ComputerRecord.h"
#include "client/core/RecordKind.h"
#include "client/core/RecordRowsModel.h"
#include "common/Tables.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace tresoria {

class ComputerEditor final : public QDialog {
  Q_OBJECT

 public:
  explicit ComputerEditor(ClientContext& context);
  ~ComputerEditor() override;

  // True between a double-click on a row and the next Confirm of its group.
  bool addressesChanged = false;
  bool accountsChanged = false;

  // Shows the editor, modal, for `request` (a computer).
  void openFor(const EditRequest& request);

  void showAddresses();
  void showAccounts();
  void confirmAddress();
  void editAddress();
  void deleteAddress();
  void confirmAccount();
  void editAccount();
  void deleteAccount();
  void browse();
  void save();
  // Copies a column of the selected account (its user or password).
  void copyAccountValue(const QString& column);

  // Escape and the close box: asks first when something was typed or listed.
  void reject() override;

 signals:
  // Every close, saved or not: the computer list is to be refreshed.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void onShow();
  // Every field's text and every listed row, to tell whether anything changed
  // since the showing.
  QStringList typedState();
  void onClose();
  // A single-line field with the column it shows.
  struct BoundEdit {
    QLineEdit* edit;
    const db::Column* column;
  };
  // The computer's single-line fields take its value columns in order; the
  // notes column takes the notes.
  std::vector<BoundEdit> computerBoundEdits();
  std::vector<BoundEdit> addressBoundEdits();
  // The account's fields; the confirmation, which has no column, is not one.
  std::vector<BoundEdit> accountBoundEdits();
  // True when a row was deleted.
  bool deleteCurrentRow(QTableView& grid, RecordRowsModel& list);

  // Controls are members declared parents first (see MainWindow).
  QVBoxLayout layout{this};
  QTabWidget pageTabs;
  QWidget computerPage;
  QWidget addressesPage;
  QWidget accountsPage;
  QVBoxLayout computerPageLayout{&computerPage};
  QVBoxLayout addressesPageLayout{&addressesPage};
  QVBoxLayout accountsPageLayout{&accountsPage};

  QWidget computerFields;
  QGridLayout computerFieldsLayout{&computerFields};
  QLineEdit nameEdit, hostEdit, motherboardEdit, cpuEdit, ramEdit, graphicsEdit, secondGraphicsEdit,
      ssdEdit, hddEdit, lanEdit, wifiEdit, osEdit;
  LimitedMemo notesEdit{500};
  QPushButton toAddressesButton{QStringLiteral("Forrward")};

  QGroupBox addressGroup;
  QGridLayout addressGroupLayout{&addressGroup};
  QLineEdit addressNameEdit, ipEdit, macEdit;
  LimitedMemo addressNotesEdit{500};
  QPushButton confirmAddressButton{QStringLiteral("Confirm")};
  RecordRowsModel addresses{
      db::ComputerIpTable(), {"Name", "IP Address", "MAC Address", "Notes"}, this};
  QTableView addressList;
  QWidget addressBar;
  QHBoxLayout addressBarLayout{&addressBar};
  QPushButton toAccountsButton{QStringLiteral("Forrward")};
  QToolButton deleteAddressButton;

  QGroupBox accountGroup;
  QGridLayout accountGroupLayout{&accountGroup};
  QLineEdit accountNameEdit, accountUrlEdit, userEdit, passwordEdit, confirmPasswordEdit;
  RevealToggle passwordEye;
  GenerateButton generateButton;
  StrengthLabel strengthLabel;
  // The typed account password to the clipboard without showing it.
  QToolButton copyPasswordButton;
  LimitedMemo accountNotesEdit{500};
  QPushButton confirmAccountButton{QStringLiteral("Confirm")};
  RecordRowsModel accounts{
      db::ComputerAccountTable(), {"Name", "URL", "User", "Password", "Notes"}, this};
  QTableView accountList;
  QWidget accountBar;
  QHBoxLayout accountBarLayout{&accountBar};
  QToolButton browseButton;
  QToolButton deleteAccountButton;
  QToolButton saveButton;
  // The selected account's log-in to the clipboard, never shown: the account
  // list's pop-up menu and keys.
  QAction copyUserNameAction{QStringLiteral("Copy User Name")};
  QAction copyPasswordAction{QStringLiteral("Copy Password")};

  ClientContext& context_;
  EditRequest request_;
  // The computer with its rows as loaded: Save writes the fields over it, so a
  // column without a field keeps its value, and tells a change made elsewhere
  // meanwhile.
  ComputerRecord loaded_;
  QStringList shown_;
};

}  // namespace tresoria
