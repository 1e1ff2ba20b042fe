#include "ClientApplication.h"

#include "Styles.h"

#include "UCARDSUBSCRIPTION.h"
#include "UEdit.h"
#include "UEditComputer.h"
#include "ULogin.h"
#include "UMasterPassword.h"
#include "UPasswordMain.h"
#include "UView.h"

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
                                     std::function<void()> endProgram)
    : session_(std::make_unique<DatabaseSession>(QDir(dataDir).absolutePath())),
      clipboard_(std::make_unique<SecretClipboard>(SecretClipboard::DelayFromSettings())),
      context_(std::make_unique<ClientContext>(ClientContext{.session = *session_,
                                                             .dialogs = dialogs,
                                                             .clipboard = *clipboard_,
                                                             .forms = {},
                                                             .endProgram = std::move(endProgram),
                                                             .lock = {}})) {
  styles::InstallSystemLook();
  Forms& forms = context_->forms;
  main_ = Create(*context_, forms.FrmPasswordMain);
  forms.mainWindow = main_.get();
  login_ = Create(*context_, forms.FrmLogin);
  masterPassword_ = Create(*context_, forms.FrmMasterPassword);
  view_ = Create(*context_, forms.FrmView);
  edit_ = Create(*context_, forms.FrmEdit);
  editComputer_ = Create(*context_, forms.FrmEditComputer);
  subscriptions_ = Create(*context_, forms.FrmCARDSUBSCRIPTION);
  main_->ConnectEditors();
  lock_ = std::make_unique<ClientLock>(*context_, ClientLock::IdleFromSettings());
  context_->lock = [this] { lock_->lock(); };
}

ClientApplication::~ClientApplication() = default;

void ClientApplication::start() {
  login_->setWindowModality(Qt::ApplicationModal);
  login_->show();
}

}  // namespace tresoria
