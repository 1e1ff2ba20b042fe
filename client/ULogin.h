#pragma once

// The login window: stands between start-up and the main window.

#include "ClientContext.h"
#include "RevealButton.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tresoria {

class TFrmLogin final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmLogin(ClientContext& context);

  // Controls are members declared parents first (see TFrmPasswordMain).
  QGridLayout Layout{this};
  QLabel Label1{QStringLiteral("Password:")};
  QLineEdit EdPass;
  RevealButton BitBtn1;
  QToolButton SBMasterPass;
  QToolButton SBLogin;

  void SBLoginClick();
  void SBMasterPassClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void FormShow();

  ClientContext& context_;
  bool loggedIn_ = false;
};

}  // namespace tresoria
