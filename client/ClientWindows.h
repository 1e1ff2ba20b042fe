#pragma once

// The windows of one client run. Only the login window is built at start;
// every other window is built on its first use, so that the login shows at
// once.

#include <QString>

#include <memory>

class QWidget;

namespace tresoria {

class Clock;
struct ClientContext;
class ComputerEditor;
class ItemViewer;
class LoginWindow;
class MainWindow;
class MasterPasswordWindow;
class RecordEditor;
class SubscriptionsWindow;

class ClientWindows {
 public:
  ClientWindows();
  // The windows that lean on the main window go first.
  ~ClientWindows();
  ClientWindows(const ClientWindows&) = delete;
  ClientWindows& operator=(const ClientWindows&) = delete;

  // The run's context and clock, which every window is built with.
  void attach(ClientContext& context, const Clock& clock);

  LoginWindow& login();
  MainWindow& main();
  // The main window if it was built, else nullptr: nothing is built just to
  // learn that it is not shown.
  MainWindow* builtMain() const { return main_.get(); }
  MasterPasswordWindow& masterPassword();
  ItemViewer& viewer();
  RecordEditor& editor();
  ComputerEditor& computerEditor();
  SubscriptionsWindow& subscriptions();

  // The main window's title, given before or after it is built.
  void setMainTitle(const QString& title);

 private:
  ClientContext* context_ = nullptr;
  const Clock* clock_ = nullptr;
  QString mainTitle_;
  std::unique_ptr<LoginWindow> login_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<MasterPasswordWindow> masterPassword_;
  std::unique_ptr<ItemViewer> viewer_;
  std::unique_ptr<RecordEditor> editor_;
  std::unique_ptr<ComputerEditor> computerEditor_;
  std::unique_ptr<SubscriptionsWindow> subscriptions_;
};

}  // namespace tresoria
