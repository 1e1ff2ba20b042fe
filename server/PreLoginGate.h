#pragma once

// Connections that have not logged in yet, kept within a budget of their own:
// silent connections from someone without the key must not hold every slot.
// When the budget is full a newcomer is still let in and a random earlier
// connection that has waited long without logging in is told to go, so a real
// client, which logs in within moments, gets through with high probability
// however fast the silent ones come back.

#include "common/Clock.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace tresoria::server {

class PreLoginGate {
 public:
  struct Ticket {
    Ticket(QString from, std::chrono::steady_clock::time_point at)
        : address(std::move(from)), admitted(at) {}
    const QString address;
    const std::chrono::steady_clock::time_point admitted;
    std::atomic_bool dropped{false};  // set when the connection is to go
  };

  // A real client is past its login long before this; only connections that
  // have waited longer are told to go, so clients logging in together behind
  // one address do not push each other out.
  static constexpr std::chrono::milliseconds kDropAfter{2000};

  PreLoginGate(int total, int perAddress, const Clock& clock = Clock::System())
      : total_(total), perAddress_(perAddress), clock_(clock) {}

  // Lets a connection from `address` in, first telling a random waiting one to
  // go when this address's share or the whole budget is full.
  std::shared_ptr<Ticket> admit(const QString& address);
  // Tells a random waiting connection to go, to make room; false when none waits.
  bool dropOne();
  // The connection logged in, was refused or ended.
  void leave(const std::shared_ptr<Ticket>& ticket);
  int waiting() const;

 private:
  // Among the waiting connections not yet told to go that have waited long
  // enough (of `address` when given).
  bool dropRandom(const QString* address);

  const int total_;
  const int perAddress_;
  const Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Ticket>> waiting_;
  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace tresoria::server
