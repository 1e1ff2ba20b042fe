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

// A connection that has not logged in yet. Until past its TLS handshake it ends
// as soon as `toGo` says so; it reports its first bytes to `spoke` and the end of
// its handshake to `passHandshake`, each false when it was told to go first.
// Past its handshake it stays, and calls `loggedIn` once past the login.
struct PreLogin {
  std::function<bool()> toGo;
  std::function<bool()> spoke;
  std::function<bool()> passHandshake;
  std::function<void()> loggedIn;
};

void ServeConnection(qintptr descriptor, ServerContext& context, const QByteArray& preSharedKey,
                     const std::atomic_bool& stopRequested, const ConnectHandler& onConnect,
                     const PreLogin& preLogin);

}  // namespace tresoria::server
