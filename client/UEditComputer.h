#pragma once

// The computer editor: the computer's own fields, and its IP addresses and
// accounts kept in two lists until Save writes everything at once.

#include "ClientContext.h"
#include "FormHelpers.h"
#include "PasswordAssist.h"
#include "RecordKind.h"
#include "RevealButton.h"
#include "TextRowsModel.h"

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

namespace tresoria {

class TFrmEditComputer final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditComputer(ClientContext& context);
  ~TFrmEditComputer() override;

  // True between a double-click on a row and the next Confirm of its group.
  bool updIP = false;
  bool updWEB = false;

  // Controls are members declared parents first (see TFrmPasswordMain).
  QVBoxLayout Layout{this};
  QTabWidget PageControl1;
  QWidget TabPC;
  QWidget TabPCIP;
  QWidget TabPCWeb;
  QVBoxLayout TabPCLayout{&TabPC};
  QVBoxLayout TabPCIPLayout{&TabPCIP};
  QVBoxLayout TabPCWebLayout{&TabPCWeb};

  QWidget PCFields;
  QGridLayout PCFieldsLayout{&PCFields};
  QLineEdit EdName, EdHost, EdMB, EdCPU, EdRAM, EdVGA, EdVGA2, EdSSD, EdHDD, EDLan, EdWiFi, EdOS;
  LimitedMemo EdNotes{500};
  QPushButton SpeedButton1{QStringLiteral("Forrward")};

  QGroupBox GroupIP;
  QGridLayout GroupIPLayout{&GroupIP};
  QLineEdit EdNameIP, EdIP, EdMAC;
  LimitedMemo EdNotesIP{500};
  QPushButton ConfPCIP{QStringLiteral("Confirm")};
  TextRowsModel kbmCOMPUTERIP{{"Name", "IP Address", "MAC Address", "Notes"}};
  QTableView GridIP;
  QWidget IPBar;
  QHBoxLayout IPBarLayout{&IPBar};
  QPushButton SpeedButton2{QStringLiteral("Forrward")};
  QToolButton SBDelete;

  QGroupBox GroupWeb;
  QGridLayout GroupWebLayout{&GroupWeb};
  QLineEdit EdNamePCWEB, EDURLPC, EdUser, EdPass, EdConfirmPass;
  RevealToggle RevealPass;
  GenerateButton GeneratePass;
  StrengthLabel PassStrength;
  // The typed account password to the clipboard without showing it.
  QToolButton CopyPass;
  LimitedMemo EdNotesWeb{500};
  QPushButton ConfPCWeb{QStringLiteral("Confirm")};
  TextRowsModel kbmCOMPUTERPASSWORD{{"Name", "URL", "User", "Password", "Notes"}};
  QTableView GridWeb;
  QWidget WebBar;
  QHBoxLayout WebBarLayout{&WebBar};
  QToolButton SBBrowse;
  QToolButton SBDeleteWeb;
  QToolButton SavePC;
  // The selected account's log-in to the clipboard, never shown: the account
  // list's pop-up menu and keys.
  QAction CopyUserName{QStringLiteral("Copy User Name")};
  QAction CopyPassword{QStringLiteral("Copy Password")};

  // Shows the editor, modal, for `request` (a computer).
  void Open(const EditRequest& request);

  void SpeedButton1Click();
  void SpeedButton2Click();
  void ConfPCIPClick();
  void GridIPDblClick();
  void SBDeleteClick();
  void ConfPCWebClick();
  void GridWebDblClick();
  void SBDeleteWebClick();
  void SBBrowseClick();
  void SavePCClick();
  void CopyAccountValue(int column);

  // Escape and the close box: asks first when something was typed or listed.
  void reject() override;

 signals:
  // Every close, saved or not: the computer list is to be refreshed.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  // Every field's text and every listed row, to tell whether anything changed
  // since the showing.
  QStringList FormState();
  void FormClose();
  std::array<QLineEdit*, 12> ComputerEdits();
  // The entry groups' single-line fields with their input limits.
  struct LimitedEdit {
    QLineEdit* edit;
    int limit;
  };
  std::array<LimitedEdit, 3> IPEdits();
  std::array<LimitedEdit, 5> AccountEdits();
  // True when a row was deleted.
  bool DeleteCurrentRow(QTableView& grid, TextRowsModel& list);

  ClientContext& context_;
  EditRequest request_;
  QStringList shown_;
};

}  // namespace tresoria
