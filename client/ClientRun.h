#pragma once

// The client's run on one wallet after another: "Open another wallet…" ends
// the run on the wallet open now and starts one on the chosen folder, with its
// own lists, lock and transfer memory, at its login window.

#include "client/ClientApplication.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tresoria {

class ClientRun final : public QObject {
 public:
  // `userDataFolder` is the wallet the title leaves unnamed; `endProgram` as
  // for ClientApplication.
  ClientRun(Dialogs& dialogs, QString userDataFolder, std::function<void()> endProgram,
            const Clock& clock = Clock::System());
  ~ClientRun() override;

  // Starts on the wallet in `folder`, which is made when missing, at its login
  // window. Throws FileError when the folder cannot be made.
  void start(const QString& folder);
  // What "Open another wallet…" runs once the folder was checked: the run on
  // the wallet open now ends after the event that asked for it.
  void moveTo(const QString& folder);

  ClientApplication& client() { return *client_; }

 private:
  Dialogs& dialogs_;
  const QString userDataFolder_;
  std::function<void()> endProgram_;
  const Clock& clock_;
  std::unique_ptr<ClientApplication> client_;
};

}  // namespace tresoria
