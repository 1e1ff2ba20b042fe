/*
 * Locks the client on idle time, on Ctrl+L from any window, or when the desktop's screen saver
 * turns on. It does this with an application-wide event filter, a single-shot timer and a D-Bus
 * signal. Locking records and hides the visible windows, modal ones first from the top down,
 * clears the clipboard, empties the main lists and starts the login window's unlock. The login's
 * unlocked signal refills the lists and shows the windows again, the modal ones last so that the
 * topmost ends on top.
 */
#include "client/ClientLock.h"

#include "client/FormHelpers.h"
#include "client/LoginWindow.h"
#include "client/MainWindow.h"
#include "client/SecretClipboard.h"
#include "client/core/Settings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace tresoria {

ClientLock::ClientLock(ClientContext& context, std::chrono::milliseconds idle, const Clock& clock)
    : context_(context), clock_(clock), idle_(idle) {
  idleTimer_.setSingleShot(true);
  connect(&idleTimer_, &QTimer::timeout, this, &ClientLock::checkIdle);
  connect(&context_.windows.login(), &LoginWindow::unlocked, this, &ClientLock::unlock);
  qApp->installEventFilter(this);
  // Where the desktop has no such service, or no session bus, nothing is connected.
  QDBusConnection::sessionBus().connect(
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
      SLOT(screenSaverChanged(bool)));
  restartIdle();
}

std::chrono::milliseconds ClientLock::IdleFromSettings() {
  const int minutes = Settings().integer(Setting::LockIdleMinutes);
  // A negative setting is clamped, so -3 gives 0, which never locks by time.
  return std::chrono::minutes(std::max(minutes, 0));
}

void ClientLock::setIdle(std::chrono::milliseconds idle) {
  idle_ = idle;
  restartIdle();
}

void ClientLock::restartIdle() {
  lastInput_ = clock_.steadyNow();
  // The timer never runs while locked or with an idle time of 0, but lastInput_ is still stamped.
  if (idle_.count() > 0 && !locked_) {
    idleTimer_.start(idle_);
  } else {
    idleTimer_.stop();
  }
}

void ClientLock::checkIdle() {
  if (idle_.count() <= 0 || locked_) {
    return;
  }
  // The timer measures time itself, but the clock decides. With idle 5 min and the last input 3
  // min ago, it waits 2 more minutes, rounded up to whole milliseconds so that it never fires
  // early.
  const auto idleFor = clock_.steadyNow() - lastInput_;
  if (idleFor >= idle_) {
    lock();
  } else {
    idleTimer_.start(std::chrono::ceil<std::chrono::milliseconds>(idle_ - idleFor));
  }
}

bool ClientLock::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && !locked_) {
    // The main window's Lock command, from any window: an editor or a message
    // box blocks the main window's own shortcut.
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_L)) {
      lock();
      // Consumed, so the focused widget does not act on Ctrl+L as well.
      return true;
    }
  }
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      // Any of these events, in any window, begins a new idle period.
      restartIdle();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void ClientLock::screenSaverChanged(bool active) {
  if (active) {
    lock();
  }
}

void ClientLock::lock() {
  MainWindow* main = context_.windows.builtMain();
  LoginWindow& login = context_.windows.login();
  // The timer and the screen saver can call this before the first login. restartIdle keeps the
  // timer going in that case.
  if (locked_ || login.isVisible() || main == nullptr || !main->isVisible()) {
    restartIdle();
    return;  // not logged in yet, or locked already
  }
  locked_ = true;
  idleTimer_.stop();
  context_.clipboard.clear();
  // Modal windows from the top down, so that they come back in their order.
  while (QWidget* top = QApplication::activeModalWidget()) {
    modal_.emplace_back(top);
    HideForLock(*top);
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(window); menu != nullptr && menu->isVisible()) {
      menu->close();  // a pop-up menu is not left open for later
      continue;
    }
    // Modal windows are already hidden and fail the isVisible test, so none is recorded twice. The
    // login window stays up to take the password.
    if (window->isVisible() && window != &login) {
      plain_.emplace_back(window);
      HideForLock(*window);
    }
  }
  main->emptyLists();
  login.startUnlock();
}

void ClientLock::unlock() {
  locked_ = false;
  // The lists are refilled before any window shows again.
  context_.windows.main().refillLists();
  for (const QPointer<QWidget>& window : plain_) {
    if (window) {
      ShowAfterLock(*window);
    }
  }
  // In reverse, from the bottom modal window to the top, so that the topmost is shown and
  // activated last and keeps the focus.
  for (auto window = modal_.rbegin(); window != modal_.rend(); ++window) {
    if (*window) {
      ShowAfterLock(**window);
      (*window)->activateWindow();
    }
  }
  plain_.clear();
  modal_.clear();
  restartIdle();
}

}  // namespace tresoria
