#include "client/LoginWindow.h"

#include "client/FormHelpers.h"

#include "client/Icons.h"
#include "client/MainWindow.h"
#include "client/MasterPasswordWindow.h"
#include "client/core/DataFolder.h"
#include "client/core/DatabaseSession.h"
#include "client/core/LoginDelay.h"
#include "client/core/MasterPasswordStore.h"
#include "common/Error.h"
#include "dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QDir>

#include <exception>
#include <utility>

namespace tresoria {

LoginWindow::LoginWindow(ClientContext& context) : context_(context) {
  NameControls({{&passwordEdit, "passwordEdit"},
                {&passwordEye, "passwordEye"},
                {&masterPasswordButton, "masterPasswordButton"},
                {&loginButton, "loginButton"},
                {&waitLabel, "waitLabel"},
                {&newWalletNote, "newWalletNote"},
                {&openWalletButton, "openWalletButton"}});
  setWindowTitle(QStringLiteral("Login"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  fitSize();

  QFont bold = passwordLabel.font();
  bold.setBold(true);
  passwordLabel.setFont(bold);
  SetUpMaskedField(passwordEdit, 256);
  passwordEye.reveal(passwordEdit);

  SetUpIconButton(masterPasswordButton, Icon::MasterPassword,
                  QStringLiteral("Master Passwor Setting"));
  SetUpIconButton(loginButton, Icon::Login, QString(), ButtonWidth::Fill);

  waitLabel.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  waitTimer.setInterval(1000);

  newWalletNote.setWordWrap(true);
  newWalletNote.setTextFormat(Qt::PlainText);
  newWalletNote.hide();
  openWalletButton.setText(QStringLiteral("Open another wallet\u2026"));
  openWalletButton.setAutoRaise(true);
  openWalletButton.hide();

  layout.addWidget(&newWalletNote, 0, 0, 1, 3);
  layout.addWidget(&passwordLabel, 1, 0, 1, 1);
  layout.addWidget(&waitLabel, 1, 1, 1, 2);
  layout.addWidget(&passwordEdit, 2, 0, 1, 2);
  layout.addWidget(&passwordEye, 2, 2);
  layout.addWidget(&masterPasswordButton, 3, 0);
  layout.addWidget(&loginButton, 3, 1, 1, 2);
  layout.addWidget(&openWalletButton, 4, 0, 1, 3, Qt::AlignRight);
  layout.setColumnStretch(1, 1);

  connect(&loginButton, &QToolButton::clicked, this, &LoginWindow::logIn);
  connect(&passwordEdit, &QLineEdit::returnPressed, this, &LoginWindow::logIn);
  connect(&masterPasswordButton, &QToolButton::clicked, this, &LoginWindow::openMasterPassword);
  connect(&openWalletButton, &QToolButton::clicked, this, [this] {
    if (context_.chooseWallet) {
      context_.chooseWallet(this);
    }
  });
  connect(&waitTimer, &QTimer::timeout, this, &LoginWindow::showWait);
  // Until then nobody knows whether the wallet has its owner.
  masterPasswordButton.setEnabled(false);
  connect(&context_.session, &DatabaseSession::opened, this, &LoginWindow::showOwnerState);
}

void LoginWindow::showWait() {
  const auto left = LoginDelay(context_.session.databasePath(), *clock_).remaining();
  const bool waiting = left.count() > 0;
  waitLabel.setText(waiting ? QStringLiteral("Wait %1 s before the next try").arg(left.count())
                            : QString());
  // The field stays open, so that nothing typed meanwhile is lost; only the
  // login waits. The wrong password stays, selected: typing replaces it.
  if (waiting && loginButton.isEnabled()) {
    passwordEdit.selectAll();
  }
  loginButton.setEnabled(!waiting);
  if (waiting) {
    waitTimer.start();
  } else {
    waitTimer.stop();
  }
}

void LoginWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    onShow();
  }
}

void LoginWindow::onShow() {
  passwordEdit.setFocus();
  showWait();
  // While the database opens, the window is on screen already and takes the
  // typing; what it needs to know of the owner comes when the open ends.
  if (context_.session.openingReported()) {
    showOwnerState();
  }
}

void LoginWindow::showOwnerState() {
  bool passwordSet = false;
  try {
    passwordSet = MasterPasswordStore(context_.session.connection()).hasPassword();
  } catch (const std::exception&) {
    // A database that did not open was already reported at start; registration
    // stays reachable.
  }
  masterPasswordButton.setEnabled(!passwordSet);
  const bool newWallet = !passwordSet && context_.session.isOpen();
  if (newWallet) {
    newWalletNote.setText(
        QStringLiteral("New wallet in %1. It has no master password yet: press Return or "
                       "the key button below to choose one.")
            .arg(ShownFolder(context_.session.dataDir(), QDir::homePath())));
  }
  newWalletNote.setVisible(newWallet);
  fitSize();
}

void LoginWindow::offerOtherWallets() {
  openWalletButton.show();
  fitSize();
}

void LoginWindow::fitSize() {
  // The design's 335 x 108 holds the password row and the buttons.
  int height = 108;
  const int spacing = layout.verticalSpacing();
  if (!newWalletNote.isHidden()) {
    height += newWalletNote.heightForWidth(335 - layout.contentsMargins().left() -
                                           layout.contentsMargins().right()) +
              spacing;
  }
  if (!openWalletButton.isHidden()) {
    height += openWalletButton.sizeHint().height() + spacing;
  }
  setFixedSize(335, height);
}

void LoginWindow::logIn() {
  try {
    if (!loginButton.isEnabled()) {
      return;  // still waiting after a wrong password
    }
    // Typed before the database opened: the login waits for it, and hears
    // first how it went.
    context_.session.finishOpening();
    if (!context_.session.isOpen()) {
      // The open at start failed, e.g. while another program wrote to the
      // wallet, and the message said to try again: this is that try.
      context_.session.open();
      showOwnerState();
    }
    MasterPasswordStore store(context_.session.connection());
    LoginDelay delay(context_.session.databasePath(), *clock_);
    switch (CheckMasterPassword(store, delay, passwordEdit.text())) {
      case LoginResult::NoPasswordSet:
        context_.dialogs.error(this, QStringLiteral("Please set master password!"));
        context_.windows.masterPassword().exec();
        return;
      case LoginResult::Invalid:
        passwordEdit.setFocus();
        context_.dialogs.error(this, QStringLiteral("Invalid password!"));
        showWait();
        return;
      case LoginResult::Accepted:
        loggedIn_ = true;
        passwordEdit.clear();
        hide();
        if (std::exchange(unlocking_, false)) {
          emit unlocked();
        } else {
          context_.windows.main().show();
        }
        return;
    }
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
  } catch (const std::exception& error) {
    context_.dialogs.error(this, QString::fromUtf8(error.what()));
  }
}

void LoginWindow::openMasterPassword() {
  context_.windows.masterPassword().exec();
}

void LoginWindow::startUnlock() {
  unlocking_ = true;
  passwordEdit.clear();
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void LoginWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if ((!loggedIn_ || unlocking_) && context_.endProgram) {
    context_.endProgram();
  }
}

// Escape closes the window like its close box does: it ends the program.
void LoginWindow::reject() {
  close();
}

}  // namespace tresoria
