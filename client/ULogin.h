#pragma once

// The login window: stands between start-up and the main window.

#include "ClientContext.h"
#include "RevealButton.h"

#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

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
  // The wait after wrong passwords, counted down beside the caption.
  QLabel LDelay;
  QTimer DelayTimer;

  // The time the wait is measured with; tests move it on.
  std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTimeUtc(); };

  void SBLoginClick();
  // Shown again by a lock: only the master password ends it, and closing the
  // window ends the program.
  void StartUnlock();
  // Disables the password and the login for as long as the wait lasts.
  void ShowDelay();
  void SBMasterPassClick();

 signals:
  // The master password ended a lock.
  void unlocked();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void FormShow();

  ClientContext& context_;
  bool loggedIn_ = false;
  bool unlocking_ = false;
};

}  // namespace tresoria
