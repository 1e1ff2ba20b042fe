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

void ServeConnection(qintptr descriptor, ServerContext& context, const QByteArray& preSharedKey,
                     const std::atomic_bool& stopRequested, const ConnectHandler& onConnect);

}  // namespace tresoria::server
