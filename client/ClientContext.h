#pragma once

#include "client/ClientWindows.h"

#include <functional>

class QWidget;
#include <utility>

namespace tresoria {

class DatabaseSession;
class Dialogs;
class SecretClipboard;

// What every window of one client run shares.
struct ClientContext {
  ClientContext(DatabaseSession& session, Dialogs& dialogs, SecretClipboard& clipboard,
                std::function<void()> endProgram)
      : session(session),
        dialogs(dialogs),
        clipboard(clipboard),
        endProgram(std::move(endProgram)) {}
  ClientContext(const ClientContext&) = delete;
  ClientContext& operator=(const ClientContext&) = delete;

  DatabaseSession& session;
  Dialogs& dialogs;
  SecretClipboard& clipboard;
  std::function<void()> endProgram;
  // Hides every window behind the login until the master password is typed.
  std::function<void()> lock;
  // Asks for another wallet's folder over `parent` and, once it is found to
  // open, moves the program to it; nothing changes when the user cancels or
  // the folder is refused (the reason shown).
  std::function<void(QWidget* parent)> chooseWallet;
  // Last, so that the windows go before what they use.
  ClientWindows windows;
};

}  // namespace tresoria
