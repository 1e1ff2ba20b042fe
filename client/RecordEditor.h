#pragma once

// The record editor for web accounts, cards and bank accounts: one set of
// generic fields, re-labelled for the kind on every showing.

#include "client/ClientContext.h"
#include "client/FormHelpers.h"
#include "client/PasswordAssist.h"
#include "client/RevealButton.h"
#include "client/core/EditRecord.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace tresoria {

class RecordEditor final : public QDialog {
  Q_OBJECT

 public:
  explicit RecordEditor(ClientContext& context);

  // Shows the editor, modal, for `request`.
  void openFor(const EditRequest& request);

  void save();
  void browse();

  // Escape and the close box: asks first when something was typed.
  void reject() override;

 signals:
  // Every close, saved or not: the list of `kind` is to be refreshed.
  void closed(RecordKind kind);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void onShow();
  // Every field's text, to tell whether anything was typed since the showing.
  QStringList typedState();
  void onClose();
  // A form column of the kind with the field and caption that show it.
  struct BoundField {
    const db::Column* column;
    QLineEdit* edit;
    QLabel* label;
  };
  // The i-th form column takes the i-th single-line field; a web account's
  // password is typed again in the field after its own; the notes column
  // takes the notes.
  std::vector<BoundField> boundFields();
  void showForm(const RecordForm& form);
  // Masks the secrets of the kind, each with its eye.
  void maskSecrets();
  RecordForm typedForm();
  void focusField(const QString& field);
  // The single-line fields, top to bottom, and their captions.
  std::array<QLineEdit*, 7> rowEdits();
  std::array<QLabel*, 7> rowLabels();

  // Controls are members declared parents first (see MainWindow).
  QVBoxLayout layout{this};
  QWidget fieldsPanel;
  QGridLayout fieldsLayout{&fieldsPanel};
  QLabel nameLabel{QStringLiteral("Name:")};
  QLineEdit nameEdit;
  QLabel urlLabel{QStringLiteral("URL:")};
  QLineEdit urlEdit;
  QLabel emailLabel{QStringLiteral("Email:")};
  QLineEdit emailEdit;
  QLabel userLabel{QStringLiteral("User:")};
  QLineEdit userEdit;
  QLabel passwordLabel{QStringLiteral("Password:")};
  QLineEdit passwordEdit;
  QLabel confirmPasswordLabel{QStringLiteral("Confirm Pass:")};
  QLineEdit confirmPasswordEdit;
  // Shows the password and its confirmation, or a card's CVC.
  RevealToggle passwordEye;
  // Shows a card's PIN.
  RevealToggle pinEye;
  // A web account's new password, and how strong the typed one is.
  GenerateButton generateButton;
  StrengthLabel strengthLabel;
  // The typed password, or a card's number, to the clipboard without showing
  // it; Ctrl+B copies a web account's user name.
  QToolButton copyPasswordButton;
  QToolButton copyNumberButton;
  QAction copyUserNameAction{QStringLiteral("Copy User Name")};
  QLabel cardHolderLabel{QStringLiteral("Card Holder:")};
  QLineEdit cardHolderEdit;
  QLabel notesLabel{QStringLiteral("Notes:")};
  LimitedMemo notesEdit{500};
  QWidget bottomBar;
  QHBoxLayout bottomBarLayout{&bottomBar};
  QToolButton browseButton;
  QToolButton saveButton;

  ClientContext& context_;
  EditRequest request_;
  // The record's texts as they were loaded, to tell a change made elsewhere meanwhile.
  RecordForm loaded_;
  QStringList shown_;
};

}  // namespace tresoria
