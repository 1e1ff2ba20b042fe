/*
 * Supplies the real clock: UTC wall time and the steady clock, through one static instance that
 * every caller of System shares.
 */
#include "common/Clock.h"

namespace tresoria {

namespace {

class SystemClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::now();
  }
};

}  // namespace

const Clock& Clock::System() {
  static const SystemClock clock;
  return clock;
}

}  // namespace tresoria
