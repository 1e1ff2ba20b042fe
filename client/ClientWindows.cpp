/*
 * Owns each window of one run and builds it on first request with the run's context and clock, so
 * attach must come before any accessor. Building an editor or the subscriptions window registers
 * it with the main window through follow, and that builds the main window as well. The destructor
 * frees the windows in a fixed order, with the login last.
 */
#include "client/ClientWindows.h"

#include "client/ClientContext.h"
#include "client/ComputerEditor.h"
#include "client/ItemViewer.h"
#include "client/LoginWindow.h"
#include "client/MainWindow.h"
#include "client/MasterPasswordWindow.h"
#include "client/RecordEditor.h"
#include "client/SubscriptionsWindow.h"

namespace tresoria {

ClientWindows::ClientWindows() = default;

ClientWindows::~ClientWindows() {
  subscriptions_.reset();
  computerEditor_.reset();
  editor_.reset();
  viewer_.reset();
  masterPassword_.reset();
  main_.reset();
  login_.reset();
}

void ClientWindows::attach(ClientContext& context, const Clock& clock) {
  context_ = &context;
  clock_ = &clock;
}

LoginWindow& ClientWindows::login() {
  if (!login_) {
    login_ = std::make_unique<LoginWindow>(*context_);
    login_->setClock(*clock_);
  }
  return *login_;
}

MainWindow& ClientWindows::main() {
  if (!main_) {
    main_ = std::make_unique<MainWindow>(*context_);
    main_->setClock(*clock_);
    // The title is kept until the main window exists; an empty title leaves the window's own.
    if (!mainTitle_.isEmpty()) {
      main_->setWindowTitle(mainTitle_);
    }
  }
  return *main_;
}

void ClientWindows::setMainTitle(const QString& title) {
  mainTitle_ = title;
  if (main_) {
    main_->setWindowTitle(title);
  }
}

MasterPasswordWindow& ClientWindows::masterPassword() {
  if (!masterPassword_) {
    masterPassword_ = std::make_unique<MasterPasswordWindow>(*context_);
  }
  return *masterPassword_;
}

ItemViewer& ClientWindows::viewer() {
  if (!viewer_) {
    viewer_ = std::make_unique<ItemViewer>(*context_);
  }
  return *viewer_;
}

RecordEditor& ClientWindows::editor() {
  if (!editor_) {
    editor_ = std::make_unique<RecordEditor>(*context_);
    // main() builds the main window here if it was not built yet.
    main().follow(*editor_);
  }
  return *editor_;
}

ComputerEditor& ClientWindows::computerEditor() {
  if (!computerEditor_) {
    computerEditor_ = std::make_unique<ComputerEditor>(*context_);
    main().follow(*computerEditor_);
  }
  return *computerEditor_;
}

SubscriptionsWindow& ClientWindows::subscriptions() {
  if (!subscriptions_) {
    subscriptions_ = std::make_unique<SubscriptionsWindow>(*context_);
    main().follow(*subscriptions_);
  }
  return *subscriptions_;
}

}  // namespace tresoria
