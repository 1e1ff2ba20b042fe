#pragma once

// A clock for tests: time moves only when the test moves it, or by a fixed
// step at each reading of the date (so that each reading names another
// stamp). Safe to read from the server's threads.

#include "common/Clock.h"

#include <mutex>

namespace tresoria::test {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(QDateTime start = QDateTime::currentDateTimeUtc(),
                       std::chrono::milliseconds stepPerReading = {})
      : date_(start.toUTC()), step_(stepPerReading) {}

  QDateTime now() const override {
    const std::lock_guard lock(mutex_);
    const QDateTime read = date_;
    date_ = date_.addMSecs(step_.count());
    return read;
  }
  std::chrono::steady_clock::time_point steadyNow() const override {
    const std::lock_guard lock(mutex_);
    return steady_;
  }

  void advance(std::chrono::milliseconds by) {
    const std::lock_guard lock(mutex_);
    date_ = date_.addMSecs(by.count());
    steady_ += by;
  }

 private:
  mutable std::mutex mutex_;
  mutable QDateTime date_;
  std::chrono::steady_clock::time_point steady_{};
  const std::chrono::milliseconds step_;
};

}  // namespace tresoria::test
