/*
 * Runs the flood on a thread of its own: run keeps one Slot per socket and opens each closed slot
 * again on every pass. It polls the open ones for up to 10 ms, marks finished connects as
 * connected, and closes those the server ended or that outlived the hold. Both kinds of event are
 * counted in atomics the test reads. The destructor sets stop_ and joins, and run closes every
 * socket on its way out.
 */
#include "SilentFlood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace tresoria::test {

namespace {

using Moment = std::chrono::steady_clock::time_point;

// One socket of the flood; -1 while closed.
struct Slot {
  // Local address to bind, already in network byte order.
  in_addr_t from = 0;
  int descriptor = -1;
  bool connected = false;
  // Stamped when the connect starts; the hold is measured from here.
  Moment opened;
};

void Close(Slot& slot) {
  if (slot.descriptor >= 0) {
    ::close(slot.descriptor);
  }
  slot.descriptor = -1;
  slot.connected = false;
}

void Open(Slot& slot, int port) {
  // Non-blocking, so connect returns at once and its outcome shows up in run as POLLOUT; a failed
  // socket() leaves -1, and the next pass tries again.
  slot.descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (slot.descriptor < 0) {
    return;
  }
  // A reset at close: thousands of reconnections leave no ports waiting behind them.
  const linger reset{1, 0};
  ::setsockopt(slot.descriptor, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  // The local port is then chosen at connect instead of at bind, which lets many sockets on one
  // local address find free ports.
  const int one = 1;
  ::setsockopt(slot.descriptor, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = slot.from;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // EINPROGRESS is the normal answer of a non-blocking connect; any other failure closes the slot
  // to be opened on the next pass.
  if (::bind(slot.descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      (::connect(slot.descriptor, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0 &&
       errno != EINPROGRESS)) {
    Close(slot);
    return;
  }
  slot.opened = std::chrono::steady_clock::now();
}

}  // namespace

SilentFlood::SilentFlood(int port, const Shape& shape)
    : thread_([this, port, shape] { run(port, shape); }) {}

SilentFlood::~SilentFlood() {
  stop_ = true;
  thread_.join();
}

void SilentFlood::run(int port, Shape shape) {
  std::vector<Slot> floodSockets(static_cast<std::size_t>(shape.sockets));
  for (std::size_t i = 0; i < floodSockets.size(); ++i) {
    floodSockets[i].from = htonl(
        INADDR_LOOPBACK + 1 + static_cast<in_addr_t>(i) / static_cast<in_addr_t>(shape.perAddress));
  }
  std::vector<pollfd> watched;
  std::vector<Slot*> watchedSlots;
  while (!stop_) {
    watched.clear();
    watchedSlots.clear();
    for (Slot& slot : floodSockets) {
      if (slot.descriptor < 0) {
        Open(slot, port);
      }
      if (slot.descriptor >= 0) {
        // Connecting sockets wait to become writable, which marks the end of the connect;
        // connected ones wait for data or a close.
        watched.push_back({slot.descriptor, short(slot.connected ? POLLIN : POLLOUT), 0});
        watchedSlots.push_back(&slot);
      }
    }
    ::poll(watched.data(), watched.size(), 10);
    const Moment now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < watched.size(); ++i) {
      Slot& slot = *watchedSlots[i];
      // A finished connect reports its result through SO_ERROR; a refused one is closed without
      // being counted and retried.
      if (!slot.connected && (watched[i].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(slot.descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
          Close(slot);
          continue;
        }
        slot.connected = true;
        ++opened_;
      } else if (slot.connected && watched[i].revents != 0) {
        char ignored[256];
        // Whatever the server sends is discarded; only an orderly end (0) or an error other than
        // "try again" counts as closed by the server.
        const ssize_t got = ::recv(slot.descriptor, ignored, sizeof ignored, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
          ++closedByServer_;
          Close(slot);
          continue;
        }
      }
      // This also applies to slots still connecting, since opened is stamped when the connect
      // starts.
      if (shape.hold.count() > 0 && now - slot.opened >= shape.hold) {
        Close(slot);
      }
    }
  }
  for (Slot& slot : floodSockets) {
    Close(slot);
  }
}

}  // namespace tresoria::test
