#include "client/ClientApplication.h"

#include "looks/Styles.h"

#include "client/ComputerEditor.h"
#include "client/ItemViewer.h"
#include "client/LoginWindow.h"
#include "client/MainWindow.h"
#include "client/MasterPasswordWindow.h"
#include "client/RecordEditor.h"
#include "client/SubscriptionsWindow.h"
#include "client/core/DataFolder.h"

#include <QDir>

namespace tresoria {

namespace {

template <typename Form>
std::unique_ptr<Form> Create(ClientContext& context, Form*& reference) {
  auto form = std::make_unique<Form>(context);
  reference = form.get();
  return form;
}

}  // namespace

ClientApplication::ClientApplication(const QString& dataDir, Dialogs& dialogs,
                                     std::function<void()> endProgram, const Clock& clock)
    : session_(std::make_unique<DatabaseSession>(QDir(dataDir).absolutePath())),
      clipboard_(std::make_unique<SecretClipboard>(SecretClipboard::DelayFromSettings(), clock)),
      context_(std::make_unique<ClientContext>(ClientContext{.session = *session_,
                                                             .dialogs = dialogs,
                                                             .clipboard = *clipboard_,
                                                             .windows = {},
                                                             .endProgram = std::move(endProgram),
                                                             .lock = {}})) {
  // Before the main window opens the database. Files that another program
  // is still writing are locked and stay.
  RemoveLeftoverFiles(session_->dataDir());
  // A window that waited for a long import of another program would freeze;
  // after a short wait it says the wallet is busy, and the typed text stays.
  session_->setBusyWait(kWindowBusyWait);
  styles::InstallSystemLook();
  ClientWindows& windows = context_->windows;
  main_ = Create(*context_, windows.mainWindow);
  main_->setClock(clock);
  windows.mainWidget = main_.get();
  login_ = Create(*context_, windows.loginWindow);
  login_->setClock(clock);
  masterPassword_ = Create(*context_, windows.masterPasswordWindow);
  view_ = Create(*context_, windows.viewer);
  edit_ = Create(*context_, windows.editor);
  editComputer_ = Create(*context_, windows.computerEditor);
  subscriptions_ = Create(*context_, windows.subscriptionsWindow);
  main_->connectEditors();
  lock_ = std::make_unique<ClientLock>(*context_, ClientLock::IdleFromSettings(), clock);
  context_->lock = [this] { lock_->lock(); };
}

ClientApplication::~ClientApplication() = default;

void ClientApplication::start() {
  login_->setWindowModality(Qt::ApplicationModal);
  login_->show();
}

}  // namespace tresoria
