#pragma once

// The remote-method server: a listener that can be stopped and started again, and
// one worker thread per client connection, up to a limit. A newcomer that the
// pre-login gate refuses is closed at once, as is one beyond the limit unless
// one that has not logged in yet can be made to go (see PreLoginGate). It needs
// no event loop: the listener waits on a thread of its own.

#include "common/Error.h"

#include "server/ConnectionSession.h"
#include "server/PreLoginGate.h"

#include <QHostAddress>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace tresoria::server {

struct ServerContext;

class ListenError : public Error {
 public:
  using Error::Error;
};

class RemoteServer {
 public:
  RemoteServer(ServerContext& context, ConnectHandler onConnect);
  // Stops listening, asks every connection to end and waits for them.
  ~RemoteServer();
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  // Port 0 picks a free port (tests); see port(). Throws ListenError.
  void start(const QHostAddress& address, int port);
  // Closes the listener; connections already accepted go on.
  void stop();
  bool isListening() const { return listening_.load(); }
  quint16 port() const { return port_.load(); }
  int activeConnections() const { return active_.load(); }

 private:
  void acceptLoop(const QHostAddress& address, quint16 port, std::promise<QString>& started);
  void handOver(qintptr descriptor);

  ServerContext& context_;
  ConnectHandler onConnect_;
  QByteArray preSharedKey_;
  PreLoginGate gate_;
  QThreadPool workers_;
  std::thread listener_;
  std::atomic_bool stopListening_{false};
  std::atomic_bool listening_{false};
  std::atomic_bool stopConnections_{false};
  std::atomic<quint16> port_{0};
  std::atomic_int active_{0};
};

}  // namespace tresoria::server
