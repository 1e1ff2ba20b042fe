#pragma once

#include <functional>

class QWidget;

namespace tresoria {

class DatabaseSession;
class Dialogs;
class SecretClipboard;
class TFrmPasswordMain;
class TFrmLogin;
class TFrmMasterPassword;
class TFrmView;
class TFrmEdit;
class TFrmEditComputer;
class TFrmCARDSUBSCRIPTION;

// One program-wide reference per window, so each can reach the others.
struct Forms {
  TFrmPasswordMain* FrmPasswordMain = nullptr;
  TFrmLogin* FrmLogin = nullptr;
  TFrmMasterPassword* FrmMasterPassword = nullptr;
  TFrmView* FrmView = nullptr;
  TFrmEdit* FrmEdit = nullptr;
  TFrmEditComputer* FrmEditComputer = nullptr;
  TFrmCARDSUBSCRIPTION* FrmCARDSUBSCRIPTION = nullptr;
  // The main window as a plain window, which the others centre over.
  QWidget* mainWindow = nullptr;
};

// What every window of one client run shares.
struct ClientContext {
  DatabaseSession& session;
  Dialogs& dialogs;
  SecretClipboard& clipboard;
  Forms forms;
  std::function<void()> endProgram;
  // Hides every window behind the login until the master password is typed.
  std::function<void()> lock;
};

}  // namespace tresoria
