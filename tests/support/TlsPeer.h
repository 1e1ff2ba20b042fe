#pragma once

// The server's side of the link for stand-in peers that speak the protocol
// wrongly on purpose.

#include "common/wire/TlsSetup.h"

#include <QSslSocket>
#include <QTcpServer>

#include <unistd.h>

#include <memory>

namespace tresoria::test {

// Takes the next connection of `listener` into `socket` and secures it with the
// key of `passphrase`. False when nobody came or the handshake failed.
inline bool AcceptSecured(QTcpServer& listener, QSslSocket& socket, const QString& passphrase) {
  if (!listener.waitForNewConnection(10000)) {
    return false;
  }
  // The accepted socket closes its descriptor when it goes, so `socket` takes a
  // copy; it may belong to no parent when accepted on another thread.
  const std::unique_ptr<QTcpSocket> accepted(listener.nextPendingConnection());
  socket.setSocketDescriptor(::dup(accepted->socketDescriptor()));
  wire::PrepareTlsSocket(socket, wire::DerivePreSharedKey(passphrase));
  socket.startServerEncryption();
  return socket.waitForEncrypted(10000);
}

}  // namespace tresoria::test
