#pragma once

// One client connection from accept to close, on its own worker thread: TLS
// handshake, login, then calls until the client leaves, stays silent too long,
// or breaks the frame rules.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace tresoria::server {

struct ServerContext;

using ConnectHandler = std::function<void(const QString& address, quint16 port)>;

// A connection that has not logged in yet: it ends as soon as `dropped` is set,
// and calls `loggedIn` once past the login, after which it stays.
struct PreLogin {
  const std::atomic_bool& dropped;
  std::function<void()> loggedIn;
};

void ServeConnection(qintptr descriptor, ServerContext& context, const QByteArray& preSharedKey,
                     const std::atomic_bool& stopRequested, const ConnectHandler& onConnect,
                     const PreLogin& preLogin);

}  // namespace tresoria::server
