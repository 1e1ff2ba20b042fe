#include "RemoteClient.h"

#include "Error.h"
#include "FileReplace.h"
#include "FileWriteback.h"
#include "FrameChannel.h"
#include "StreamFrames.h"
#include "TlsSetup.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTemporaryFile>

#include <future>
#include <limits>

namespace tresoria::wire {

namespace {

constexpr qsizetype kFileBlockBytes = 1024 * 1024;

QString MethodName(const char* method) {
  return QString::fromLatin1(kClassName) + QLatin1Char('.') + QString::fromLatin1(method);
}

}  // namespace

RemoteClient::RemoteClient() : RemoteClient(Timeouts{}) {}

RemoteClient::RemoteClient(Timeouts timeouts) : timeouts_(timeouts) {}

RemoteClient::~RemoteClient() {
  close();
}

bool RemoteClient::isConnected() const {
  return channel_ != nullptr && socket_->state() == QAbstractSocket::ConnectedState;
}

void RemoteClient::close() {
  channel_.reset();
  if (socket_) {
    socket_->abort();
    socket_.reset();
  }
}

FrameChannel& RemoteClient::channel() {
  if (!isConnected()) {
    throw WireError(QStringLiteral("Not connected to the server."));
  }
  return *channel_;
}

namespace {

constexpr int kConnectSliceMs = 100;

// Why a connection failed, in words a person can act on, with the system's own
// text after them.
QString ConnectFailure(const QSslSocket& socket, const QString& host, int port) {
  const QString detail = socket.errorString();
  QString cause;
  switch (socket.error()) {
    case QAbstractSocket::HostNotFoundError:
      cause = QStringLiteral("The server \"%1\" was not found.").arg(host);
      break;
    case QAbstractSocket::ConnectionRefusedError:
      cause = QStringLiteral(
                  "The server \"%1\" refused the connection on port %2: it is not "
                  "running, or listens on another port.")
                  .arg(host)
                  .arg(port);
      break;
    case QAbstractSocket::SocketTimeoutError:
      cause = QStringLiteral("The server \"%1\" did not answer in time.").arg(host);
      break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::RemoteHostClosedError:
      // Without the deployment's key the server drops the handshake.
      cause = QStringLiteral(
          "The link to the server could not be secured: the server keeps "
          "another key file than this computer.");
      break;
    case QAbstractSocket::NetworkError:
      cause = QStringLiteral("The network to the server \"%1\" is down.").arg(host);
      break;
    default:
      return detail;
  }
  return cause + QStringLiteral(" (") + detail + QLatin1Char(')');
}

}  // namespace

void RemoteClient::connectToServer(const QString& host, int port, const QString& user,
                                   const QString& password, const QString& passphrase,
                                   const std::atomic_bool* cancel) {
  close();
  try {
    if (port < 1 || port > 65535) {
      throw WireError(QStringLiteral("Invalid port number: %1").arg(port));
    }
    socket_ = std::make_unique<QSslSocket>();
    PrepareTlsSocket(*socket_, DerivePreSharedKey(passphrase));
    socket_->connectToHostEncrypted(host, static_cast<quint16>(port), host);
    // In slices, so that a cancel need not wait for the whole time-out.
    const QDeadlineTimer deadline(timeouts_.connect);
    while (!socket_->waitForEncrypted(kConnectSliceMs)) {
      if (cancel != nullptr && cancel->load()) {
        throw TransferCancelled(QStringLiteral("The transfer was cancelled."));
      }
      if (socket_->error() != QAbstractSocket::SocketTimeoutError || deadline.hasExpired()) {
        throw WireError(ConnectFailure(*socket_, host, port));
      }
    }
    channel_ = std::make_unique<FrameChannel>(*socket_, timeouts_.idle);
    const auto cancelScope = cancellableBy(cancel);
    channel_->write(FrameType::Login, EncodeLogin(user, password));
    channel_->expect(FrameType::Ok);
  } catch (const WireError&) {
    close();
    throw;
  }
}

auto RemoteClient::cancellableBy(const std::atomic_bool* cancel) -> CancelScope {
  channel().setCancelFlag(cancel);
  // The channel may be gone by then: a broken call closes the connection.
  return CancelScope([this] {
    if (channel_) {
      channel_->setCancelFlag(nullptr);
    }
  });
}

void RemoteClient::readCallEnd() {
  channel().expect(FrameType::CallEnd);
}

QString RemoteClient::callText(const QString& method, const QString& value) {
  try {
    FrameChannel& link = channel();
    link.write(FrameType::Call, method.toUtf8());
    link.writeText(value);
    link.write(FrameType::CallEnd);
    const QString result = QString::fromUtf8(link.expect(FrameType::Text).payload);
    readCallEnd();
    return result;
  } catch (const RemoteError&) {
    throw;
  } catch (const WireError&) {
    // A call that broke off leaves the frame order unknown.
    close();
    throw;
  }
}

QString RemoteClient::EchoString(const QString& value) {
  return callText(MethodName("EchoString"), value);
}

QString RemoteClient::ReverseString(const QString& value) {
  return callText(MethodName("ReverseString"), value);
}

QString RemoteClient::GetDatabase(const QString& path, const GetOptions& options) {
  QString version;
  // Beside the target, so that the replacement is one rename.
  QTemporaryFile received(QFileInfo(path).absolutePath() + QStringLiteral("/.") +
                          QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"));
  try {
    if (!received.open()) {
      throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path, received.errorString()));
    }
    FrameChannel& link = channel();
    const auto cancelScope = cancellableBy(options.cancel);
    link.write(FrameType::Call,
               MethodName(options.versioned ? "GetDatabaseVersioned" : "GetDatabase").toUtf8());
    link.write(FrameType::CallEnd);
    if (options.versioned) {
      version = QString::fromUtf8(link.expect(FrameType::Text).payload);
    }
    IncomingStream stream(link, std::numeric_limits<std::int64_t>::max());
    // Fewer, larger writes; the disk starts on them before the final flush.
    QByteArray block(kFileBlockBytes, '\0');
    FileWriteback writeback(received.handle());
    std::int64_t total = 0;
    qint64 got = 0;
    do {
      got = stream.read(block.data(), block.size());
      if (got > 0 && received.write(block.constData(), got) != got) {
        throw WireError(
            QStringLiteral("Cannot write \"%1\": %2").arg(path, received.errorString()));
      }
      writeback.written(got);
      total += got;
      if ((options.progress && !options.progress(total)) ||
          (options.cancel != nullptr && options.cancel->load())) {
        throw TransferCancelled(QStringLiteral("The transfer was cancelled."));
      }
    } while (got == block.size());
    readCallEnd();
    if (!received.flush()) {
      throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path, received.errorString()));
    }
    received.close();
    // The disk writes the last blocks while the file is checked.
    auto flushed = std::async(std::launch::async, [name = received.fileName()] { SyncFile(name); });
    if (options.check) {
      options.check(received.fileName());
    }
    flushed.get();
    ReplaceFile(received.fileName(), path);
    received.setAutoRemove(false);
  } catch (const TransferCancelled&) {
    close();  // the rest of the stream cannot be skipped
    throw;
  } catch (const RemoteError&) {
    throw;
  } catch (const WireError&) {
    close();  // a broken stream leaves the frame order unknown
    throw;
  }
  return version;
}

void RemoteClient::GetDatabase(const QString& path) {
  GetDatabase(path, GetOptions{});
}

void RemoteClient::PutDatabase(const QString& path) {
  PutDatabase(path, PutOptions{});
}

QString RemoteClient::PutDatabase(const QString& path, const PutOptions& options) {
  QString outcome;
  QString version;
  try {
    FrameChannel& link = channel();
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
      throw FileError(QStringLiteral("Cannot open \"%1\": %2").arg(path, source.errorString()));
    }
    const auto cancelScope = cancellableBy(options.cancel);
    const bool versioned = options.expectedVersion.has_value();
    link.write(FrameType::Call,
               MethodName(versioned ? "PutDatabaseIfVersion" : "PutDatabase").toUtf8());
    if (versioned) {
      link.writeText(*options.expectedVersion);
    }
    SendStream(link, source, [&options](std::int64_t sent) {
      if (options.progress) {
        options.progress(sent);
      }
      if (options.cancel != nullptr && options.cancel->load()) {
        throw TransferCancelled(QStringLiteral("The transfer was cancelled."));
      }
    });
    link.write(FrameType::CallEnd);
    // The whole file is on its way: the server will act on it, so a cancel now
    // could only hide what it did.
    link.setCancelFlag(nullptr);
    outcome = QString::fromUtf8(link.expect(FrameType::Text).payload);
    if (versioned) {
      version = QString::fromUtf8(link.expect(FrameType::Text).payload);
    }
    readCallEnd();
  } catch (const RemoteError&) {
    throw;
  } catch (const WireError&) {
    // Also a cancelled put: the server drops a stream that never ended.
    close();
    throw;
  }
  if (outcome == QLatin1String(kVersionChanged) && options.expectedVersion) {
    throw VersionChanged(version);
  }
  if (!outcome.isEmpty()) {
    throw RemoteError(outcome);
  }
  return version;
}

QString RemoteClient::DatabaseVersion() {
  try {
    FrameChannel& link = channel();
    link.write(FrameType::Call, MethodName("DatabaseVersion").toUtf8());
    link.write(FrameType::CallEnd);
    const QString version = QString::fromUtf8(link.expect(FrameType::Text).payload);
    readCallEnd();
    return version;
  } catch (const RemoteError&) {
    throw;
  } catch (const WireError&) {
    close();
    throw;
  }
}

}  // namespace tresoria::wire
