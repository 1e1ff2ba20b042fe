/*
 * Bridges POSIX signals into Qt through a self-pipe. Handlers for SIGTERM, SIGINT, SIGUSR1 and
 * SIGUSR2 write the signal number as one byte into a socket pair. A QSocketNotifier on the other
 * end wakes the event loop, where readSignal turns each byte into a Qt signal. The pair is global
 * because the handler cannot reach the object, so a newer bridge takes over the descriptors.
 */
#include "server/SignalBridge.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <stdexcept>

namespace tresoria::server {

namespace {

// Index 0 is written by the handler and index 1 is read by the notifier; both are -1 when no
// bridge exists.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int number) {
  const char byte = static_cast<char>(number);
  // Nothing else is safe here; a full pipe already holds a pending request.
  [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
}

}  // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
  // Non-blocking, so the handler never stalls and the read loop ends once the pair is drained.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0) {
    throw std::runtime_error("Cannot create the signal pipe.");
  }
  notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[1], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalBridge::readSignal);

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume.
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) {
    sigaction(number, &action, nullptr);
  }
}

SignalBridge::~SignalBridge() {
  for (const int number : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) {
    // Default handlers come back before the descriptors close, so no handler writes to a closed
    // descriptor.
    std::signal(number, SIG_DFL);
  }
  notifier_.reset();
  ::close(gSignalPipe[0]);
  ::close(gSignalPipe[1]);
  gSignalPipe[0] = gSignalPipe[1] = -1;
}

void SignalBridge::readSignal() {
  char byte = 0;
  // Drains every pending byte on each wakeup; two quick SIGUSR1 give two pauseRequested.
  while (::read(gSignalPipe[1], &byte, 1) == 1) {
    switch (byte) {
      case SIGTERM:
      case SIGINT:
        emit stopRequested();
        break;
      case SIGUSR1:
        emit pauseRequested();
        break;
      case SIGUSR2:
        emit continueRequested();
        break;
      // Any other byte is ignored.
      default:
        break;
    }
  }
}

}  // namespace tresoria::server
