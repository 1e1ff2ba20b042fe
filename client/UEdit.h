#pragma once

// The record editor for web accounts, cards and bank accounts: one set of
// generic fields, re-labelled for the kind on every showing.

#include "ClientContext.h"
#include "EditRecord.h"
#include "FormHelpers.h"
#include "PasswordAssist.h"
#include "RevealButton.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tresoria {

class TFrmEdit final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEdit(ClientContext& context);

  // Controls are members declared parents first (see TFrmPasswordMain).
  QVBoxLayout Layout{this};
  QWidget Fields;
  QGridLayout FieldsLayout{&Fields};
  QLabel LName{QStringLiteral("Name:")};
  QLineEdit EdName;
  QLabel LURL{QStringLiteral("URL:")};
  QLineEdit EdURL;
  QLabel LEmail{QStringLiteral("Email:")};
  QLineEdit EdEmail;
  QLabel LUser{QStringLiteral("User:")};
  QLineEdit EdUser;
  QLabel LPass{QStringLiteral("Password:")};
  QLineEdit EdPass;
  QLabel LConfirmPas{QStringLiteral("Confirm Pass:")};
  QLineEdit EdConfirmPass;
  // Shows the password and its confirmation, or a card's CVC.
  RevealToggle RevealPass;
  // Shows a card's PIN.
  RevealToggle RevealPin;
  // A web account's new password, and how strong the typed one is.
  GenerateButton GeneratePass;
  StrengthLabel PassStrength;
  // The typed password, or a card's number, to the clipboard without showing
  // it; Ctrl+B copies a web account's user name.
  QToolButton CopyPass;
  QToolButton CopyNumber;
  QAction CopyUserName{QStringLiteral("Copy User Name")};
  QLabel LCardHolder{QStringLiteral("Card Holder:")};
  QLineEdit EdCardHolder;
  QLabel LNotes{QStringLiteral("Notes:")};
  LimitedMemo EdNotes{500};
  QWidget BottomBar;
  QHBoxLayout BottomBarLayout{&BottomBar};
  QToolButton SBBrowse;
  QToolButton SpeedButton1;

  // Shows the editor, modal, for `request`.
  void Open(const EditRequest& request);

  void SpeedButton1Click();
  void SBBrowseClick();

  // Escape and the close box: asks first when something was typed.
  void reject() override;

 signals:
  // Every close, saved or not: the list of `kind` is to be refreshed.
  void closed(RecordKind kind);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();
  // Every field's text, to tell whether anything was typed since the showing.
  QStringList FormState();
  void FormClose();
  void ShowFields(const EditFields& fields);
  // Masks the secrets of the kind, each with its eye.
  void MaskSecrets();
  EditFields TypedFields();
  // The single-line fields, top to bottom.
  std::array<QLineEdit*, 7> RowEdits();

  ClientContext& context_;
  EditRequest request_;
  QStringList shown_;
};

}  // namespace tresoria
