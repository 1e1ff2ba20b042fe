/*
 * Declares the master-password dialog, a QDialog whose controls are all direct members, laid out
 * once by the constructor and filled again on each showing. The layouts are built with their
 * parent widgets, so they attach as the members are constructed. The context reference gives the
 * dialog its database session and the dialogs it uses for errors and questions; save is public and
 * is also what the Save button calls.
 */
#pragma once

// The master-password window: registers or changes the master password and
// keeps the owner's details and the server settings.

#include "client/ClientContext.h"
#include "client/PasswordAssist.h"
#include "client/RevealButton.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tresoria {

class MasterPasswordWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit MasterPasswordWindow(ClientContext& context);

  void save();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void onShow();
  // eye is an optional reveal button for the row; without one the field spans two columns.
  void addRow(QGridLayout& grid, const QString& caption, QWidget& field, QWidget* eye = nullptr);

  // Controls are members declared parents first (see MainWindow).
  QVBoxLayout layout{this};
  QPlainTextEdit noticeText;
  QWidget fieldsPanel;
  // Built on fieldsPanel, so fieldsPanel must be declared before it.
  QGridLayout fieldsLayout{&fieldsPanel};
  QLineEdit passwordEdit;
  RevealButton passwordEye;
  QLineEdit confirmPasswordEdit;
  RevealButton confirmPasswordEye;
  GenerateButton generateButton;
  StrengthLabel strengthLabel;
  QLineEdit nameEdit;
  QLineEdit phoneEdit;
  QLineEdit emailEdit;
  QComboBox countryCombo;
  QLineEdit stateEdit;
  QLineEdit provinceEdit;
  QLineEdit cityEdit;
  QLineEdit addressEdit;
  QLineEdit notesEdit;
  // The spaces around the title are part of the shown text.
  QGroupBox serverGroup{QStringLiteral(" Tresoria Server ")};
  QGridLayout serverLayout{&serverGroup};
  QLineEdit hostEdit;
  QLineEdit portEdit;
  QLineEdit userEdit;
  QLineEdit serverPasswordEdit;
  RevealButton serverPasswordEye;
  GenerateButton generateServerPasswordButton;
  QToolButton saveButton;

  // Held by reference, so the context must outlive the window.
  ClientContext& context_;
};

}  // namespace tresoria
