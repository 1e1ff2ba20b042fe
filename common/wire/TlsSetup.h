#pragma once

// TLS 1.2 with a pre-shared key: only holders of the deployment's key file reach
// the login, and no certificate has to be managed. The key is derived from the
// database pass phrase, never the pass phrase itself.

#include <QByteArray>
#include <QString>

class QSslSocket;

namespace tresoria::wire {

// 32 bytes from the pass phrase: a BLAKE2b digest as master key, then libsodium's
// key derivation under a fixed context, so the key serves nothing but the link.
QByteArray DerivePreSharedKey(const QString& passphrase);

// Pins TLS 1.2 and the two PSK cipher suites and answers the key request. Call
// before the handshake, on the socket's own thread.
void PrepareTlsSocket(QSslSocket& socket, const QByteArray& preSharedKey);

}  // namespace tresoria::wire
