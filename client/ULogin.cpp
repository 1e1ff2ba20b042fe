/*
 * Gates the main window behind the master password. Return in the field and the Login button both
 * run SBLoginClick, which passes the typed text to CheckMasterPassword along with a
 * MasterPasswordStore and a LoginDelay built on the database path and Clock. A wrong password
 * starts ShowDelay, and the one-second DelayTimer calls it again until the wait is over. A correct
 * password hides the window and then either shows the main window or, after StartUnlock, emits
 * unlocked. Closing the window before any login, or during an unlock, ends the program.
 */
#include "ULogin.h"

#include "FormHelpers.h"

#include "DatabaseSession.h"
#include "Dialogs.h"
#include "Icons.h"
#include "LoginDelay.h"
#include "MasterPasswordStore.h"
#include "UMasterPassword.h"
#include "UPasswordMain.h"

#include <QCloseEvent>

#include <exception>
#include <utility>

namespace tresoria {

TFrmLogin::TFrmLogin(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("Login"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(335, 108);

  QFont bold = Label1.font();
  bold.setBold(true);
  Label1.setFont(bold);
  SetUpMaskedField(EdPass, 256);
  BitBtn1.reveal(EdPass);

  SetUpIconButton(SBMasterPass, Icon::MasterPassword, QStringLiteral("Master Passwor Setting"));
  SetUpIconButton(SBLogin, Icon::Login, QString(), ButtonWidth::Fill);

  LDelay.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // One tick a second matches the whole seconds that ShowDelay writes into LDelay.
  DelayTimer.setInterval(1000);

  Layout.addWidget(&Label1, 0, 0, 1, 1);
  Layout.addWidget(&LDelay, 0, 1, 1, 2);
  Layout.addWidget(&EdPass, 1, 0, 1, 2);
  Layout.addWidget(&BitBtn1, 1, 2);
  Layout.addWidget(&SBMasterPass, 2, 0);
  Layout.addWidget(&SBLogin, 2, 1, 1, 2);
  Layout.setColumnStretch(1, 1);

  connect(&SBLogin, &QToolButton::clicked, this, &TFrmLogin::SBLoginClick);
  connect(&EdPass, &QLineEdit::returnPressed, this, &TFrmLogin::SBLoginClick);
  connect(&SBMasterPass, &QToolButton::clicked, this, &TFrmLogin::SBMasterPassClick);
  connect(&DelayTimer, &QTimer::timeout, this, &TFrmLogin::ShowDelay);
}

void TFrmLogin::ShowDelay() {
  // A new LoginDelay is read on every tick, so the time left always comes from what is kept for
  // this database path, measured with Clock; for example, 3 s left shows "Wait 3 s before the next
  // try" and keeps the timer running.
  const auto left = LoginDelay(context_.session.databasePath(), Clock).remaining();
  const bool waiting = left.count() > 0;
  LDelay.setText(waiting ? QStringLiteral("Wait %1 s before the next try").arg(left.count())
                         : QString());
  // The field stays open, so that nothing typed meanwhile is lost; only the
  // login waits. The wrong password stays, selected: typing replaces it.
  if (waiting && SBLogin.isEnabled()) {
    EdPass.selectAll();
  }
  // SBLoginClick checks this same enabled state, so Return in the field cannot get past the wait
  // either.
  SBLogin.setEnabled(!waiting);
  if (waiting) {
    DelayTimer.start();
  } else {
    DelayTimer.stop();
  }
}

void TFrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    FormShow();
  }
}

void TFrmLogin::FormShow() {
  EdPass.setFocus();
  // ShowDelay runs first, so a wait left over from earlier tries is shown and enforced as soon as
  // the window appears.
  ShowDelay();
  bool passwordSet = false;
  try {
    passwordSet = MasterPasswordStore(context_.session.connection()).hasPassword();
  } catch (const std::exception&) {
    // A database that did not open was already reported at start; registration
    // stays reachable.
  }
  // Registration is offered only while no master password is stored, or when the check itself
  // threw.
  SBMasterPass.setEnabled(!passwordSet);
}

void TFrmLogin::SBLoginClick() {
  try {
    TFrmPasswordMain& main = *context_.forms.FrmPasswordMain;
    // Return in EdPass reaches this method even while the button is disabled, so the wait is
    // enforced here as well.
    if (!SBLogin.isEnabled()) {
      return;  // still waiting after a wrong password
    }
    MasterPasswordStore store(context_.session.connection());
    LoginDelay delay(context_.session.databasePath(), Clock);
    switch (CheckMasterPassword(store, delay, EdPass.text())) {
      case LoginResult::NoPasswordSet:
        context_.dialogs.error(this, QStringLiteral("Please set master password!"));
        context_.forms.FrmMasterPassword->exec();
        return;
      case LoginResult::Invalid:
        EdPass.setFocus();
        context_.dialogs.error(this, QStringLiteral("Invalid password!"));
        // After a wrong password, ShowDelay picks up the new wait at once and starts the
        // countdown.
        ShowDelay();
        return;
      case LoginResult::Accepted:
        // Once set, a later close no longer ends the program, unless an unlock is under way.
        loggedIn_ = true;
        EdPass.clear();
        hide();
        // std::exchange reads and clears unlocking_ in one step, so the lock ends with unlocked
        // and a later close does not count as a close during an unlock.
        if (std::exchange(unlocking_, false)) {
          emit unlocked();
        } else {
          main.show();
        }
        return;
    }
  } catch (const db::DatabaseError& error) {
    context_.dialogs.error(this, error.text());
  } catch (const std::exception& error) {
    context_.dialogs.error(this, QString::fromUtf8(error.what()));
  }
}

void TFrmLogin::SBMasterPassClick() {
  context_.forms.FrmMasterPassword->exec();
}

void TFrmLogin::StartUnlock() {
  unlocking_ = true;
  EdPass.clear();
  // Application-modal, so no other window of the program can be used until the master password is
  // entered.
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void TFrmLogin::closeEvent(QCloseEvent* event) {
  event->accept();
  // endProgram is tested first, because an empty std::function must not be called.
  if ((!loggedIn_ || unlocking_) && context_.endProgram) {
    context_.endProgram();
  }
}

// Escape closes the window like its close box does: it ends the program.
void TFrmLogin::reject() {
  close();
}

}  // namespace tresoria
