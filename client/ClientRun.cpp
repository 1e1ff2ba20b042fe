#include "client/ClientRun.h"

#include "client/LoginWindow.h"
#include "client/core/DataFolder.h"
#include "common/Error.h"
#include "dialogs/Dialogs.h"

#include <QDir>
#include <QTimer>

namespace tresoria {

ClientRun::ClientRun(Dialogs& dialogs, QString userDataFolder, std::function<void()> endProgram,
                     const Clock& clock)
    : dialogs_(dialogs),
      userDataFolder_(std::move(userDataFolder)),
      endProgram_(std::move(endProgram)),
      clock_(clock) {}

ClientRun::~ClientRun() = default;

void ClientRun::start(const QString& folder) {
  MakeDataFolder(folder);
  client_.reset();  // the lock, the windows and the session of the wallet before
  client_ = std::make_unique<ClientApplication>(folder, dialogs_, endProgram_, clock_);
  client_->windows().setMainTitle(MainWindowTitle(folder, userDataFolder_, QDir::homePath()));
  client_->setOpenWallet([this](const QString& chosen) { moveTo(chosen); });
  client_->start();
}

void ClientRun::moveTo(const QString& folder) {
  // Asked from inside one of the run's windows, which must not go while they
  // are still at work.
  QTimer::singleShot(0, this, [this, folder] {
    try {
      start(folder);
    } catch (const Error& error) {
      dialogs_.error(nullptr, error.text());
    }
  });
}

}  // namespace tresoria
