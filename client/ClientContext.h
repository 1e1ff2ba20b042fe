#pragma once

#include <functional>

class QWidget;

namespace tresoria {

class DatabaseSession;
class Dialogs;
class SecretClipboard;
class MainWindow;
class LoginWindow;
class MasterPasswordWindow;
class ItemViewer;
class RecordEditor;
class ComputerEditor;
class SubscriptionsWindow;

// One program-wide reference per window, so each can reach the others.
struct ClientWindows {
  MainWindow* mainWindow = nullptr;
  LoginWindow* loginWindow = nullptr;
  MasterPasswordWindow* masterPasswordWindow = nullptr;
  ItemViewer* viewer = nullptr;
  RecordEditor* editor = nullptr;
  ComputerEditor* computerEditor = nullptr;
  SubscriptionsWindow* subscriptionsWindow = nullptr;
  // The main window as a plain window, which the others centre over.
  QWidget* mainWidget = nullptr;
};

// What every window of one client run shares.
struct ClientContext {
  DatabaseSession& session;
  Dialogs& dialogs;
  SecretClipboard& clipboard;
  ClientWindows windows;
  std::function<void()> endProgram;
  // Hides every window behind the login until the master password is typed.
  std::function<void()> lock;
};

}  // namespace tresoria
