#pragma once

// Connections that have not logged in yet, so that silent connections from
// someone without the key cannot shut out a real client, which speaks at once
// and logs in within moments. Those still in their TLS handshake are kept
// within a budget and a share per address:
// - an address that holds its share gets its newcomers refused, so a flood from
//   one address keeps only that share busy;
// - a connection that has not finished its handshake in time is told to go;
// - when the budget is full, a newcomer is let in and a random connection still
//   in its handshake is told to go: one that has sent nothing yet if any, the
//   likelier the more its address holds.
// A connection past its handshake has shown that it holds the key: it counts
// against neither, and is never told to go for a newcomer.

#include "common/Clock.h"
#include "common/FileDescriptor.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace tresoria::server {

class PreLoginGate {
 public:
  class Ticket {
   public:
    // `descriptor`, when given, is shut down when the connection is told to
    // go, which wakes its worker at once.
    Ticket(QString from, std::chrono::steady_clock::time_point at, int descriptor = -1);

    // Told to go: the connection is to end.
    bool dropped() const { return stage_ == Stage::Dropped; }
    // The client sent its first bytes; false when it was told to go first.
    bool spoke();
    // The TLS handshake is done, and from now on the connection stays; false
    // when it was told to go first.
    bool passHandshake();

    const QString address;
    const std::chrono::steady_clock::time_point admitted;

   private:
    friend class PreLoginGate;
    enum class Stage { Silent, Handshake, Login, Dropped };
    bool leaveHandshake(Stage to);
    // False once past the handshake.
    bool drop();
    bool inHandshake() const;
    // Bytes wait that its worker has not read yet.
    bool hasBytesWaiting() const;

    std::atomic<Stage> stage_{Stage::Silent};
    // The gate's own copy of the descriptor, closed when the connection leaves,
    // so that a shutdown never reaches a later connection given the same number.
    std::optional<FileDescriptor> socket_;
  };

  PreLoginGate(int total, int perAddress, std::chrono::milliseconds handshakeLimit,
               const Clock& clock = Clock::System())
      : total_(total), perAddress_(perAddress), handshakeLimit_(handshakeLimit), clock_(clock) {}

  // Lets a connection from `address` in, or refuses it (nullptr). `makeRoom`:
  // the server has no worker free, so one waiting is told to go even when the
  // budget has room; when none can be, the newcomer is refused. For the
  // connection's `descriptor`, see Ticket.
  std::shared_ptr<Ticket> admit(const QString& address, bool makeRoom = false, int descriptor = -1);
  // Whether the connection is to end while in its handshake: told to go, or out
  // of time.
  bool toGo(const Ticket& ticket) const;
  // The connection logged in, was refused or ended.
  void leave(const std::shared_ptr<Ticket>& ticket);
  int waiting() const;

 private:
  bool dropWeighted();
  bool overdue(const Ticket& ticket, std::chrono::steady_clock::time_point now) const;

  const int total_;
  const int perAddress_;
  const std::chrono::milliseconds handshakeLimit_;
  const Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Ticket>> waiting_;
  std::minstd_rand random_{std::random_device{}()};
};

}  // namespace tresoria::server
