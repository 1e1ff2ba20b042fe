#pragma once

// One run of the client: the start that shows the login window at once while
// the database opens on a thread of its own, with the other windows built as
// they are first needed.

#include "client/ClientContext.h"
#include "client/ClientLock.h"
#include "client/SecretClipboard.h"
#include "client/core/DatabaseSession.h"

#include <chrono>
#include <memory>
#include <optional>

namespace tresoria {

// How long the windows wait for another program's write before they say the
// wallet is busy.
inline constexpr std::chrono::milliseconds kWindowBusyWait = std::chrono::seconds(3);

class ClientApplication {
 public:
  // `dataDir` holds the database and its key file. `endProgram` is what closing
  // the main window, or the login window before a login, does.
  // `clock` times every wait and stamps every file name.
  ClientApplication(const QString& dataDir, Dialogs& dialogs, std::function<void()> endProgram,
                    const Clock& clock = Clock::System());
  // What "Open another wallet…" does with a folder found to hold a wallet that
  // opens, after it was remembered as the last-used one. Without it the
  // command is not offered.
  void setOpenWallet(std::function<void(const QString& folder)> openWallet);
  // "Open another wallet…": asks for the folder over `parent`, checks it, and
  // hands it on; nothing changes when the user cancels or it is refused.
  void chooseWallet(QWidget* parent);
  ~ClientApplication();
  ClientApplication(const ClientApplication&) = delete;
  ClientApplication& operator=(const ClientApplication&) = delete;

  // Shows the login window, modal; only a correct password shows the main window.
  void start();

  ClientWindows& windows() { return context_->windows; }
  DatabaseSession& session() { return *session_; }
  SecretClipboard& clipboard() { return *clipboard_; }
  ClientLock& clientLock() { return *lock_; }

 private:
  // The remembered look applies from the start, so that the login window
  // shows in it; a database that does not open takes it back.
  void applyRememberedLook();
  void databaseOpened(const QString& error);

  std::unique_ptr<DatabaseSession> session_;
  std::unique_ptr<SecretClipboard> clipboard_;
  std::unique_ptr<ClientContext> context_;
  std::unique_ptr<ClientLock> lock_;
  // A remembered look that is not offered, reported once the database opened.
  std::optional<QString> missingLook_;
  std::function<void(const QString&)> openWallet_;
};

}  // namespace tresoria
