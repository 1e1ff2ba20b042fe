#pragma once

// The moment a window is first on screen, for the start-up figures: the
// script that started the process subtracts its own start time.

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>

// Prints the wall-clock time, in ms since the epoch, at which `window` is first
// exposed, and ends the event loop. Install it right after show().
class WindowShownProbe final : public QObject {
 public:
  explicit WindowShownProbe(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle != nullptr && handle->isExposed()) {
      report();
    } else if (handle != nullptr) {
      handle->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      report();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void report() {
    std::printf("%lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
    QCoreApplication::exit(0);
  }
};
