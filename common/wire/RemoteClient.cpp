#include "common/wire/RemoteClient.h"

#include "common/Error.h"
#include "common/FileDescriptor.h"
#include "common/FileReplace.h"
#include "common/TemporaryFile.h"
#include "common/wire/FileWriteback.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/StreamFrames.h"
#include "common/wire/TlsSetup.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QScopeGuard>
#include <QSslSocket>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Why the TLS handshake on a connection that was made failed, in words a person
// can act on, with the system's own text after them.
QString HandshakeFailure(const QSslSocket& socket) {
  const QString detail = socket.errorString();
  switch (socket.error()) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
      // Without the deployment's key the handshake fails on its own messages.
      return QStringLiteral(
                 "The link to the server could not be secured: the server keeps "
                 "another key file than this computer. (") +
             detail + QLatin1Char(')');
    case QAbstractSocket::RemoteHostClosedError:
      // A server at its limit of connections closes them before the handshake.
      return QStringLiteral(
                 "The server closed the connection before it was secured (it may be busy). (") +
             detail + QLatin1Char(')');
    default:
      return detail;
  }
}

[[noreturn]] void NotInTime(const QString& host) {
  throw WireError(QStringLiteral("The server \"%1\" did not answer in time.").arg(host));
}

void CheckCancel(const std::atomic_bool* cancel) {
  if (cancel != nullptr && cancel->load()) {
    throw TransferCancelled(QStringLiteral("The transfer was cancelled."));
  }
}

// Why the TCP connection failed, from the system's error number.
[[noreturn]] void TcpFailure(int error, const QString& host, int port) {
  const QString detail = QString::fromLocal8Bit(std::strerror(error));
  switch (error) {
    case ECONNREFUSED:
      throw WireError(QStringLiteral("The server \"%1\" refused the connection on port %2: it is "
                                     "not running, or listens on another port. (%3)")
                          .arg(host)
                          .arg(port)
                          .arg(detail));
    case ETIMEDOUT:
      NotInTime(host);
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
      throw WireError(
          QStringLiteral("The network to the server \"%1\" is down. (%2)").arg(host, detail));
    default:
      throw WireError(detail);
  }
}

// One attempt at `address`; the connected descriptor, or -1 with `error` set.
// Waits in short slices: a cancel is seen at once, and a server slow to
// answer is waited for up to the deadline. (A socket's own blocking wait gives
// the attempt up when it ends before the connection is made.)
int ConnectTo(const QHostAddress& address, int port, const QDeadlineTimer& deadline,
              const std::atomic_bool* cancel, const QString& host, int& error) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (address.protocol() == QAbstractSocket::IPv6Protocol) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<quint16>(port));
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&v6.sin6_addr, bytes.c, sizeof bytes.c);
    // A link-local address names its interface, by number or by name.
    const QString scope = address.scopeId();
    bool numbered = false;
    v6.sin6_scope_id = scope.toUInt(&numbered);
    if (!numbered && !scope.isEmpty()) {
      v6.sin6_scope_id = ::if_nametoindex(scope.toLocal8Bit().constData());
    }
    length = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<quint16>(port));
    v4.sin_addr.s_addr = htonl(address.toIPv4Address());
    length = sizeof v4;
  }
  FileDescriptor socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.isOpen()) {
    error = errno;
    return -1;
  }
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
    return socket.release();
  }
  if (errno != EINPROGRESS) {
    error = errno;
    return -1;
  }
  for (;;) {
    CheckCancel(cancel);
    if (deadline.hasExpired()) {
      NotInTime(host);
    }
    pollfd ready{socket.get(), POLLOUT, 0};
    const int waited = ::poll(
        &ready, 1, static_cast<int>(std::min<qint64>(kConnectSliceMs, deadline.remainingTime())));
    if (waited < 0 && errno != EINTR) {
      error = errno;
      return -1;
    }
    if (waited > 0) {
      int result = 0;
      socklen_t size = sizeof result;
      ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &result, &size);
      if (result == 0) {
        return socket.release();
      }
      error = result;
      return -1;
    }
  }
}

// The TCP connection to the first of the host's addresses that takes it.
int ConnectTcp(const QString& host, int port, const QDeadlineTimer& deadline,
               const std::atomic_bool* cancel) {
  const QHostInfo found = QHostInfo::fromName(host);
  CheckCancel(cancel);
  if (found.error() != QHostInfo::NoError || found.addresses().isEmpty()) {
    throw WireError(
        QStringLiteral("The server \"%1\" was not found. (%2)").arg(host, found.errorString()));
  }
  int error = ETIMEDOUT;
  for (const QHostAddress& address : found.addresses()) {
    const int descriptor = ConnectTo(address, port, deadline, cancel, host, error);
    if (descriptor >= 0) {
      return descriptor;
    }
  }
  TcpFailure(error, host, port);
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
    const QDeadlineTimer deadline(timeouts_.connect);
    FileDescriptor connected(ConnectTcp(host, port, deadline, cancel));
    if (!socket_->setSocketDescriptor(connected.get())) {
      throw WireError(socket_->errorString());
    }
    connected.release();
    socket_->setPeerVerifyName(host);
    socket_->startClientEncryption();
    // In slices, so that a cancel need not wait for the whole time-out. The
    // connection is up, so a slice that ends changes nothing.
    while (!socket_->waitForEncrypted(kConnectSliceMs)) {
      CheckCancel(cancel);
      if (socket_->state() != QAbstractSocket::ConnectedState) {
        throw WireError(HandshakeFailure(*socket_));
      }
      if (deadline.hasExpired()) {
        NotInTime(host);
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
    const QString result = link.expectText();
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
  // Beside the target, so that the replacement is one rename.
  TemporaryFile received(path);
  const QString version = GetDatabase(received, options);
  received.replace(path);
  return version;
}

QString RemoteClient::GetDatabase(TemporaryFile& received, const GetOptions& options) {
  const QString& path = received.target();
  QString version;
  try {
    FrameChannel& link = channel();
    const auto cancelScope = cancellableBy(options.cancel);
    link.write(FrameType::Call,
               MethodName(options.versioned ? "GetDatabaseVersioned" : "GetDatabase").toUtf8());
    link.write(FrameType::CallEnd);
    if (options.versioned) {
      version = link.expectText();
    }
    IncomingStream stream(link, std::numeric_limits<std::int64_t>::max());
    // Fewer, larger writes; the disk starts on them before the final flush.
    QByteArray block(kFileBlockBytes, '\0');
    FileWriteback writeback(received.handle());
    std::int64_t total = 0;
    qint64 got = 0;
    do {
      got = stream.read(block.data(), block.size());
      if (got > 0 && !WriteAll(received.handle(), block.constData(), got)) {
        throw WireError(QStringLiteral("Cannot write \"%1\": %2").arg(path, SystemErrorText()));
      }
      writeback.written(got);
      total += got;
      if ((options.progress && !options.progress(total)) ||
          (options.cancel != nullptr && options.cancel->load())) {
        throw TransferCancelled(QStringLiteral("The transfer was cancelled."));
      }
    } while (got == block.size());
    readCallEnd();
    // The disk writes the last blocks while the file is checked.
    auto flushed = std::async(std::launch::async, [name = received.fileName()] { SyncFile(name); });
    if (options.check) {
      options.check(received.fileName());
    }
    flushed.get();
    if (const int error = writeback.finish(); error != 0) {
      errno = error;
      throw WireError(QStringLiteral("Cannot write \"%1\": %2").arg(path, SystemErrorText()));
    }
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
    outcome = link.expectText();
    if (versioned) {
      version = link.expectText();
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
    const QString version = link.expectText();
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
