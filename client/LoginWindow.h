#pragma once

// The login window: stands between start-up and the main window.

#include "client/ClientContext.h"
#include "client/RevealButton.h"
#include "common/Clock.h"

#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace tresoria {

class LoginWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit LoginWindow(ClientContext& context);

  // The time the wait after wrong passwords is measured with.
  void setClock(const Clock& clock) { clock_ = &clock; }

  void logIn();
  // Shown again by a lock: only the master password ends it, and closing the
  // window ends the program.
  void startUnlock();
  // Disables the password and the login for as long as the wait lasts.
  void showWait();
  void openMasterPassword();
  // Offers "Open another wallet…", which the program's start enables.
  void offerOtherWallets();

 signals:
  // The master password ended a lock.
  void unlocked();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void onShow();
  // Registration is offered only to a wallet without an owner, and a new
  // wallet says so, and where it is.
  void showOwnerState();
  // The design's size, grown by the note and the link when they show.
  void fitSize();

  // Controls are members declared parents first (see MainWindow).
  QGridLayout layout{this};
  QLabel newWalletNote;
  QLabel passwordLabel{QStringLiteral("Password:")};
  QLineEdit passwordEdit;
  RevealButton passwordEye;
  QToolButton masterPasswordButton;
  QToolButton loginButton;
  // The wait after wrong passwords, counted down beside the caption.
  QLabel waitLabel;
  QTimer waitTimer;
  QToolButton openWalletButton;

  ClientContext& context_;
  const Clock* clock_ = &Clock::System();
  bool loggedIn_ = false;
  bool unlocking_ = false;
};

}  // namespace tresoria
