/*
 * Builds one client run: the database session, the clipboard for secrets, the shared context, the
 * windows and the lock. The database opens in the background while the login window is built and
 * styled at once. The result of the opening comes back later through the session's opened signal.
 * It also carries out "Open another wallet…", which checks the chosen folder before handing it to
 * the callback given to setOpenWallet.
 */
#include "client/ClientApplication.h"

#include "looks/Styles.h"

#include "client/LoginWindow.h"
#include "client/MainWindow.h"
#include "client/core/DataFolder.h"
#include "client/core/Settings.h"
#include "dialogs/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace tresoria {

// Members initialise in their declared order, session_, clipboard_, context_, so the context can
// hold references to the session and clipboard built just before it.
ClientApplication::ClientApplication(const QString& dataDir, Dialogs& dialogs,
                                     std::function<void()> endProgram, const Clock& clock)
    : session_(std::make_unique<DatabaseSession>(QDir(dataDir).absolutePath())),
      clipboard_(std::make_unique<SecretClipboard>(SecretClipboard::DelayFromSettings(), clock)),
      context_(
          std::make_unique<ClientContext>(*session_, dialogs, *clipboard_, std::move(endProgram))) {
  // Before the database opens. Files that another program is still writing
  // are locked and stay.
  RemoveLeftoverFiles(session_->dataDir());
  // A window that waited for a long import of another program would freeze;
  // after a short wait it says the wallet is busy, and the typed text stays.
  session_->setBusyWait(kWindowBusyWait);
  // Connected before the opening starts, so that a result arriving quickly still reaches
  // databaseOpened.
  QObject::connect(session_.get(), &DatabaseSession::opened, session_.get(),
                   [this](const QString& error) { databaseOpened(error); });
  session_->openInBackground();
  applyRememberedLook();
  // Must come before login(), which builds the window from the context and clock pointers that
  // attach sets.
  context_->windows.attach(*context_, clock);
  context_->windows.login();
  lock_ = std::make_unique<ClientLock>(*context_, ClientLock::IdleFromSettings(), clock);
  // Set only once lock_ exists, because the lambda dereferences it.
  context_->lock = [this] { lock_->lock(); };
}

void ClientApplication::setOpenWallet(std::function<void(const QString&)> openWallet) {
  openWallet_ = std::move(openWallet);
  // The windows reach chooseWallet through the context only after a callback is given; the login
  // window is then told to offer the command.
  context_->chooseWallet = [this](QWidget* parent) { chooseWallet(parent); };
  context_->windows.login().offerOtherWallets();
}

void ClientApplication::chooseWallet(QWidget* parent) {
  if (!openWallet_) {
    return;  // not offered
  }
  const QString here = session_->dataDir();
  const QString folder = context_->dialogs.pickFolder(parent, QStringLiteral("Open another wallet"),
                                                      QFileInfo(here).absolutePath());
  if (folder.isEmpty()) {
    return;
  }
  const QString chosen = QDir(folder).absolutePath();
  // Cleaned paths drop trailing separators and "..", so another spelling of the open folder is
  // still taken as the same wallet.
  if (QDir::cleanPath(chosen) == QDir::cleanPath(here)) {
    return;  // the wallet open now
  }
  try {
    // A refused folder throws an Error whose text is shown over the parent, and nothing is
    // remembered or opened.
    CheckWalletFolder(chosen, kWindowBusyWait);
  } catch (const Error& error) {
    context_->dialogs.error(parent, error.text());
    return;
  }
  // builtMain does not build a main window that was never shown just to save its state.
  if (MainWindow* main = context_->windows.builtMain()) {
    main->saveWindowState();
  }
  Settings().set(Setting::LastWallet, chosen);
  openWallet_(chosen);
}

ClientApplication::~ClientApplication() = default;

void ClientApplication::start() {
  LoginWindow& login = context_->windows.login();
  login.setWindowModality(Qt::ApplicationModal);
  login.show();
}

void ClientApplication::applyRememberedLook() {
  const Settings settings;
  // No stored look means the system look. A stored name the styles do not offer also falls back,
  // and the name is kept so that the error can wait until the database has opened.
  if (!settings.isStored(Setting::Look)) {
    styles::InstallSystemLook();
    return;
  }
  const QString name = settings.text(Setting::Look);
  if (!styles::TrySetStyle(name)) {
    styles::InstallSystemLook();
    missingLook_ = name;
  }
}

void ClientApplication::databaseOpened(const QString& error) {
  QWidget* login = &context_->windows.login();
  if (!error.isEmpty()) {
    // A failed opening drops any remembered look, even one that applied, and the missing-look
    // error is then never shown.
    styles::InstallSystemLook();
    context_->dialogs.warning(login, error);
    return;
  }
  if (missingLook_) {
    context_->dialogs.error(login, QStringLiteral("Style '%1' not found").arg(*missingLook_));
  }
}

}  // namespace tresoria
