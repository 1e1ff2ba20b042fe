#include "server/ConnectionSession.h"

#include "common/FileVersion.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/StreamFrames.h"
#include "common/wire/TlsSetup.h"
#include "server/Authentication.h"
#include "server/ServerContext.h"
#include "server/ServerMethods.h"

#include <QHostAddress>
#include <QSslSocket>

#include <poll.h>
#include <unistd.h>

namespace tresoria::server {

namespace {

using wire::FrameChannel;

// How often a handshake looks whether it is to end early.
constexpr int kHandshakeSliceMs = 100;
// What the socket decrypts ahead of the reader: a large frame is read into its
// own buffer, not held in the socket's as well.
constexpr qint64 kReadAheadBytes = 256 * 1024;
using wire::FrameType;

QString MethodName(const char* method) {
  return QString::fromLatin1(wire::kClassName) + QLatin1Char('.') + QString::fromLatin1(method);
}

QString AddressText(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

void SendError(FrameChannel& channel, const QString& message) {
  channel.write(FrameType::Error, message.toUtf8().left(wire::kMaxErrorBytes));
}

void SendText(FrameChannel& channel, const QString& text) {
  // Bytes that are not UTF-8 come in as U+FFFD, three bytes each going out: an
  // answer can outgrow the frame that carried its question.
  if (FrameChannel::Utf8Size(text) > static_cast<qsizetype>(wire::kMaxTextBytes)) {
    SendError(channel, QStringLiteral("The result is too long to send."));
    return;
  }
  channel.writeText(text);
  channel.write(FrameType::CallEnd);
}

QString ReadTextParameter(FrameChannel& channel) {
  QString value = channel.expectText();
  channel.expect(FrameType::CallEnd);
  return value;
}

// A text call holds its parameter and its result, never their UTF-8 whole: the
// text comes in and goes out a slice at a time.
template <typename Method>
void AnswerTextCall(FrameChannel& channel, Method method) {
  const QString answer = method(ReadTextParameter(channel));
  SendText(channel, answer);
}

void SkipToCallEnd(FrameChannel& channel) {
  while (channel.read().type != FrameType::CallEnd) {
  }
}

// Reads a put's call to its end once: inside the put, before anything is
// replaced, and again after it for a put that failed before reading it all.
// The frames must be read to their end whatever the put did with them.
class PutCallEnd {
 public:
  PutCallEnd(FrameChannel& channel, wire::IncomingStream& stream)
      : channel_(channel), stream_(stream) {}
  void operator()() {
    if (!ended_) {
      stream_.skipRest();
      channel_.expect(FrameType::CallEnd);
      ended_ = true;
    }
  }

 private:
  FrameChannel& channel_;
  wire::IncomingStream& stream_;
  bool ended_ = false;
};

// A put that replaced the file is answered even while the server stops: the
// client must not hear of a failure that did not happen. The stop is heeded
// again at the next wait for a call.
class AnswerInFull {
 public:
  explicit AnswerInFull(FrameChannel& channel) : channel_(channel), stop_(channel.stopFlag()) {
    channel_.setStopFlag(nullptr);
  }
  ~AnswerInFull() { channel_.setStopFlag(stop_); }
  AnswerInFull(const AnswerInFull&) = delete;
  AnswerInFull& operator=(const AnswerInFull&) = delete;

 private:
  FrameChannel& channel_;
  const std::atomic_bool* stop_;
};

void ServeCall(FrameChannel& channel, const ServerMethods& methods, const ServerContext& context,
               const QString& name) {
  if (name == MethodName("EchoString")) {
    AnswerTextCall(channel, [&](const QString& value) { return methods.EchoString(value); });
  } else if (name == MethodName("ReverseString")) {
    AnswerTextCall(channel, [&](const QString& value) { return methods.ReverseString(value); });
  } else if (name == MethodName("GetDatabase") || name == MethodName("GetDatabaseVersioned")) {
    channel.expect(FrameType::CallEnd);
    std::unique_ptr<QFile> file;
    try {
      file = methods.GetDatabase();
    } catch (const MethodError& error) {
      SendError(channel, error.text());
      return;
    }
    if (name == MethodName("GetDatabaseVersioned")) {
      // Of the file being sent, not of whatever a put renames in meanwhile.
      channel.writeText(FileVersion(file->handle()));
    }
    wire::SendStream(channel, *file);
    channel.write(FrameType::CallEnd);
  } else if (name == MethodName("DatabaseVersion")) {
    channel.expect(FrameType::CallEnd);
    SendText(channel, methods.DatabaseVersion());
  } else if (name == MethodName("PutDatabaseIfVersion")) {
    const QString expected = channel.expectText();
    wire::IncomingStream str(channel, context.limits.maxDatabaseBytes);
    PutCallEnd end(channel, str);
    const ServerMethods::VersionedPut result = methods.PutDatabaseIfVersion(
        expected, [&str](char* target, qint64 size) { return str.read(target, size); },
        [&end] { end(); });
    end();
    const AnswerInFull whole(channel);
    channel.writeText(result.outcome);
    SendText(channel, result.version);
    channel.flush();
  } else if (name == MethodName("PutDatabase")) {
    wire::IncomingStream str(channel, context.limits.maxDatabaseBytes);
    PutCallEnd end(channel, str);
    const QString result = methods.PutDatabase(
        [&str](char* target, qint64 size) { return str.read(target, size); }, [&end] { end(); });
    end();
    const AnswerInFull whole(channel);
    SendText(channel, result);
    channel.flush();
  } else {
    SkipToCallEnd(channel);
    SendError(channel, QStringLiteral("Method %1 not found").arg(name));
  }
  channel.flush();
}

// A client speaks first: whether it sent its first bytes before it is to go.
// Its TLS starts only then, so that the gate knows it from a silent one.
bool AwaitFirstBytes(const QSslSocket& socket, const std::atomic_bool& stopRequested,
                     const PreLogin& preLogin) {
  pollfd watched{static_cast<int>(socket.socketDescriptor()), POLLIN, 0};
  while (!preLogin.toGo() && !stopRequested) {
    if (::poll(&watched, 1, kHandshakeSliceMs) > 0) {
      return preLogin.spoke();
    }
  }
  return false;
}

void Serve(QSslSocket& socket, ServerContext& context, const QByteArray& preSharedKey,
           const std::atomic_bool& stopRequested, const PreLogin& preLogin) {
  if (!AwaitFirstBytes(socket, stopRequested, preLogin)) {
    return;
  }
  wire::PrepareTlsSocket(socket, preSharedKey);
  socket.setReadBufferSize(kReadAheadBytes);
  socket.startServerEncryption();
  while (!socket.isEncrypted()) {
    if (preLogin.toGo() || stopRequested ||
        (!socket.waitForEncrypted(kHandshakeSliceMs) &&
         socket.state() != QAbstractSocket::ConnectedState)) {
      return;
    }
  }
  if (!preLogin.passHandshake()) {
    return;
  }
  FrameChannel channel(socket, context.limits.idleTimeout, &stopRequested);
  // A login sent a byte at a time would otherwise hold a connection slot for good.
  channel.setReadDeadline(QDeadlineTimer(context.limits.loginTimeout));
  const auto [user, password] = wire::DecodeLogin(channel.expect(FrameType::Login).payload);
  channel.setReadDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
  if (!UserAuthenticate(context, user, password)) {
    SendError(channel, QStringLiteral("Invalid Username or Password."));
    channel.flush();
    // An orderly close lets the refusal reach the client before the connection ends.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
      socket.waitForDisconnected(1000);
    }
    return;
  }
  channel.write(FrameType::Ok);
  channel.flush();
  preLogin.loggedIn();

  const ServerMethods methods(context);
  for (;;) {
    const wire::Frame call = channel.expect(FrameType::Call);
    ServeCall(channel, methods, context, QString::fromUtf8(call.payload));
  }
}

}  // namespace

void ServeConnection(qintptr descriptor, ServerContext& context, const QByteArray& preSharedKey,
                     const std::atomic_bool& stopRequested, const ConnectHandler& onConnect,
                     const PreLogin& preLogin) {
  QSslSocket socket;
  if (!socket.setSocketDescriptor(descriptor)) {
    ::close(static_cast<int>(descriptor));
    return;
  }
  try {
    onConnect(AddressText(socket.peerAddress()), socket.peerPort());
    Serve(socket, context, preSharedKey, stopRequested, preLogin);
  } catch (const std::exception&) {
    // A broken, silent or rule-breaking client loses its connection and nothing else.
  }
  socket.abort();
}

}  // namespace tresoria::server
