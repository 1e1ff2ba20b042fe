#pragma once

// Silent TCP connections to a server on 127.0.0.1, the way a flood meant to shut
// real clients out makes them: from loopback addresses 127.0.0.2 and up (a few
// sockets on each), sending nothing, each opened again as soon as the server
// closes it, or after a fixed hold. Runs on a thread of its own until destroyed.

#include <atomic>
#include <chrono>
#include <thread>

namespace tresoria::test {

class SilentFlood {
 public:
  struct Shape {
    int sockets = 0;
    // Sockets sharing one address, from 127.0.0.2 on.
    int perAddress = 0;
    // Closed and opened again after this long; zero: held until the server closes it.
    std::chrono::milliseconds hold{0};
  };

  SilentFlood(int port, const Shape& shape);
  ~SilentFlood();
  SilentFlood(const SilentFlood&) = delete;
  SilentFlood& operator=(const SilentFlood&) = delete;

  // Connections made so far, and those of them the server closed.
  int opened() const { return opened_.load(); }
  int closedByServer() const { return closedByServer_.load(); }

 private:
  void run(int port, Shape shape);

  std::atomic_bool stop_{false};
  std::atomic_int opened_{0};
  std::atomic_int closedByServer_{0};
  std::thread thread_;
};

}  // namespace tresoria::test
