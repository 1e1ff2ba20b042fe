/*
 * Declares the master-password dialog. Its controls are value members listed parents first: each
 * layout's owner already exists when the layout is built, and members are destroyed in reverse
 * order, so children go before their parents. SBSaveClick is its one public action. FormShow and
 * AddRow only serve showing and construction.
 */
#pragma once

// The master-password window: registers or changes the master password and
// keeps the owner's details and the server settings.

#include "ClientContext.h"
#include "PasswordAssist.h"
#include "RevealButton.h"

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

class TFrmMasterPassword final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmMasterPassword(ClientContext& context);

  // Controls are members declared parents first (see TFrmPasswordMain).
  QVBoxLayout Layout{this};
  QPlainTextEdit MemoInfo;
  QWidget Fields;
  QGridLayout FieldsLayout{&Fields};
  QLineEdit EdPass;
  RevealButton BitBtn1;
  QLineEdit EdConfirmPass;
  RevealButton BitBtn2;
  GenerateButton GeneratePass;
  StrengthLabel PassStrength;
  QLineEdit EdName;
  QLineEdit EdPhone;
  QLineEdit EdEmail;
  QComboBox ComboCountry;
  QLineEdit EdState;
  QLineEdit EdProvince;
  QLineEdit EdCity;
  QLineEdit EdAddress;
  QLineEdit EdNotes;
  QGroupBox GroupServer{QStringLiteral(" Tresoria Server ")};
  QGridLayout ServerLayout{&GroupServer};
  QLineEdit EdHost;
  QLineEdit EdPort;
  QLineEdit EdUser;
  QLineEdit EdPassword;
  RevealButton BitBtn3;
  GenerateButton GenerateServerPass;
  QToolButton SBSave;

  void SBSaveClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  // With no eye, the field spans two columns; with one, the eye takes the second.
  void AddRow(QGridLayout& grid, const QString& caption, QWidget& field, QWidget* eye = nullptr);

  ClientContext& context_;
};

}  // namespace tresoria
