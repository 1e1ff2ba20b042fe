#include "common/wire/TlsSetup.h"

#include "common/wire/WireFrames.h"

#include <QList>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

#include <sodium.h>

namespace tresoria::wire {

namespace {

constexpr char kKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "TresWire";
constexpr std::uint64_t kKeyId = 1;
constexpr auto kIdentity = "tresoria";
constexpr qint64 kReadBufferBytes = 1024 * 1024;

}  // namespace

QByteArray DerivePreSharedKey(const QString& passphrase) {
  if (sodium_init() < 0) {
    throw WireError(QStringLiteral("The cryptography library cannot start."));
  }
  const QByteArray secret = passphrase.toUtf8();
  unsigned char master[crypto_kdf_KEYBYTES];
  crypto_generichash(master, sizeof master, reinterpret_cast<const unsigned char*>(secret.data()),
                     static_cast<unsigned long long>(secret.size()), nullptr, 0);
  QByteArray key(32, '\0');
  crypto_kdf_derive_from_key(reinterpret_cast<unsigned char*>(key.data()),
                             static_cast<size_t>(key.size()), kKeyId, kKeyContext, master);
  sodium_memzero(master, sizeof master);
  return key;
}

void PrepareTlsSocket(QSslSocket& socket, const QByteArray& preSharedKey) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setProtocol(QSsl::TlsV1_2);
  // AES-GCM first: hardware AES more than doubles the rate of a whole-file transfer.
  config.setCiphers({QSslCipher(QStringLiteral("PSK-AES256-GCM-SHA384")),
                     QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
  config.setPeerVerifyMode(QSslSocket::VerifyNone);
  socket.setSslConfiguration(config);
  // Unbounded, one wait would pull all the system holds for the socket (tens of
  // MiB on loopback) and keep it three times over while decrypting.
  socket.setReadBufferSize(kReadBufferBytes);
  QObject::connect(
      &socket, &QSslSocket::preSharedKeyAuthenticationRequired, &socket,
      [preSharedKey](QSslPreSharedKeyAuthenticator* authenticator) {
        authenticator->setIdentity(kIdentity);
        authenticator->setPreSharedKey(preSharedKey);
      },
      Qt::DirectConnection);
}

}  // namespace tresoria::wire
