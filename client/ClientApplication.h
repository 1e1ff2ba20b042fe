#pragma once

// One run of the client: its seven windows, created once in a fixed order, and
// the start that shows the login window while the main window stays hidden.

#include "ClientContext.h"
#include "ClientLock.h"
#include "DatabaseSession.h"
#include "SecretClipboard.h"

#include <memory>

namespace tresoria {

class ClientApplication {
 public:
  // `dataDir` holds the database and its key file. `endProgram` is what closing
  // the main window, or the login window before a login, does.
  ClientApplication(const QString& dataDir, Dialogs& dialogs, std::function<void()> endProgram);
  ~ClientApplication();
  ClientApplication(const ClientApplication&) = delete;
  ClientApplication& operator=(const ClientApplication&) = delete;

  // Shows the login window, modal; only a correct password shows the main window.
  void start();

  Forms& forms() { return context_->forms; }
  DatabaseSession& session() { return *session_; }
  SecretClipboard& clipboard() { return *clipboard_; }
  ClientLock& clientLock() { return *lock_; }

 private:
  std::unique_ptr<DatabaseSession> session_;
  std::unique_ptr<SecretClipboard> clipboard_;
  std::unique_ptr<ClientContext> context_;
  std::unique_ptr<TFrmPasswordMain> main_;
  std::unique_ptr<TFrmLogin> login_;
  std::unique_ptr<TFrmMasterPassword> masterPassword_;
  std::unique_ptr<TFrmView> view_;
  std::unique_ptr<TFrmEdit> edit_;
  std::unique_ptr<TFrmEditComputer> editComputer_;
  std::unique_ptr<TFrmCARDSUBSCRIPTION> subscriptions_;
  std::unique_ptr<ClientLock> lock_;
};

}  // namespace tresoria
