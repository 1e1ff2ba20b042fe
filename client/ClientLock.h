#pragma once

// Locks the client after a while without keyboard or mouse input, on the Lock
// command and when the desktop's screen saver starts: every window but the
// login hides, the lists let go of their records, the clipboard of a secret;
// only the master password shows them again, each as it was left.

#include "client/ClientContext.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "common/Clock.h"

#include <chrono>
#include <vector>

namespace tresoria {

class ClientLock final : public QObject {
  Q_OBJECT

 public:
  // `idle` 0 never locks by time.
  ClientLock(ClientContext& context, std::chrono::milliseconds idle,
             const Clock& clock = Clock::System());

  // "Lock/IdleMinutes" in the settings, 5 by default; 0 is never.
  static std::chrono::milliseconds IdleFromSettings();

  void setIdle(std::chrono::milliseconds idle);
  // Locks a client that is logged in; nothing before the first login.
  void lock();
  bool isLocked() const { return locked_; }
  // What the idle timer does when it runs out: locks once the clock says that
  // `idle` has passed since the last input, else waits for the rest.
  void checkIdle();

 public slots:
  // The desktop's screen saver came on or went off.
  void screenSaverChanged(bool active);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void unlock();
  void restartIdle();

  ClientContext& context_;
  const Clock& clock_;
  std::chrono::milliseconds idle_;
  std::chrono::steady_clock::time_point lastInput_;
  QTimer idleTimer_;
  bool locked_ = false;
  // Modal windows from the top one down, then the others.
  std::vector<QPointer<QWidget>> modal_;
  std::vector<QPointer<QWidget>> plain_;
};

}  // namespace tresoria
