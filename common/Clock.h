#pragma once

// The one source of time for everything that dates a file or waits: the
// system's clocks in the programs; in tests, a clock that moves only when told,
// so that no test sleeps to see a wait run out.

#include <QDateTime>

#include <chrono>

namespace tresoria {

class Clock {
 public:
  virtual ~Clock() = default;

  // The date and time now, in UTC; toLocalTime() gives what a stamp names.
  virtual QDateTime now() const = 0;
  // For measuring waits: never set back.
  virtual std::chrono::steady_clock::time_point steadyNow() const = 0;

  // The system's clocks.
  static const Clock& System();
};

}  // namespace tresoria
