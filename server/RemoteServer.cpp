/*
 * Accepts connections on a thread of its own and serves each on a pool worker, with the pre-login
 * gate deciding which may stay. start waits for acceptLoop to report whether listening began, and
 * the listener hands raw descriptors to handOver. active_ counts the workers queued or running, so
 * handOver knows when none is free.
 */
#include "server/RemoteServer.h"

#include "common/wire/TlsSetup.h"
#include "server/ServerContext.h"

#include <QTcpServer>

#include <sys/socket.h>
#include <unistd.h>

namespace tresoria::server {

namespace {

// Each wait for a connection lasts this long, so stop() is noticed within it.
constexpr int kAcceptSliceMs = 100;

// Hands every accepted descriptor on instead of queueing a socket object.
class DescriptorListener : public QTcpServer {
 public:
  explicit DescriptorListener(std::function<void(qintptr)> handOver)
      : handOver_(std::move(handOver)) {}

 protected:
  // This runs on the accepting thread, inside waitForNewConnection.
  void incomingConnection(qintptr descriptor) override { handOver_(descriptor); }

 private:
  std::function<void(qintptr)> handOver_;
};

// The peer's address, as the per-address share counts it.
QString PeerAddress(qintptr descriptor) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr*>(&peer), &length) !=
      0) {
    // On failure the empty text serves as the address, so every such connection shares one
    // per-address share.
    return {};
  }
  QHostAddress address(reinterpret_cast<const sockaddr*>(&peer));
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4);
  // An IPv4-mapped IPv6 peer is counted under its plain IPv4 text, so a client is held to one
  // share whichever way it arrives.
  return isV4 ? QHostAddress(v4).toString() : address.toString();
}

}  // namespace

RemoteServer::RemoteServer(ServerContext& context, ConnectHandler onConnect)
    : context_(context),
      onConnect_(std::move(onConnect)),
      preSharedKey_(wire::DerivePreSharedKey(context.passphrase)),
      gate_(context.limits.maxPreLogin, context.limits.maxPreLoginPerAddress,
            context.limits.tlsHandshakeTimeout, *context.clock) {
  workers_.setMaxThreadCount(context_.limits.maxConnections);
}

RemoteServer::~RemoteServer() {
  stop();
  // The flag is set after stop(), so no handOver can start a connection after it.
  stopConnections_ = true;
  workers_.waitForDone();
}

void RemoteServer::start(const QHostAddress& address, int port) {
  if (port < 0 || port > 65535) {
    throw ListenError(QStringLiteral("The port %1 is outside 1 to 65535.").arg(port));
  }
  // stop() joins any earlier listener thread, and only then may the flag be cleared.
  stop();
  stopListening_ = false;
  std::promise<QString> started;
  std::future<QString> outcome = started.get_future();
  // `started` lives on this stack, and the wait below keeps it alive until acceptLoop sets it;
  // acceptLoop does not touch it after that.
  listener_ = std::thread([this, address, port, &started] {
    acceptLoop(address, static_cast<quint16>(port), started);
  });
  const QString error = outcome.get();
  if (!error.isEmpty()) {
    listener_.join();
    throw ListenError(error);
  }
}

void RemoteServer::stop() {
  stopListening_ = true;
  if (listener_.joinable()) {
    listener_.join();
  }
}

void RemoteServer::acceptLoop(const QHostAddress& address, quint16 port,
                              std::promise<QString>& started) {
  DescriptorListener listener([this](qintptr descriptor) { handOver(descriptor); });
  if (!listener.listen(address, port)) {
    started.set_value(
        QStringLiteral("Cannot listen on port %1: %2").arg(port).arg(listener.errorString()));
    return;
  }
  // port_ is set before the promise, so port() is right once start returns, including the port
  // picked for port 0.
  port_ = listener.serverPort();
  listening_ = true;
  started.set_value(QString());
  while (!stopListening_) {
    listener.waitForNewConnection(kAcceptSliceMs);
  }
  listener.close();
  listening_ = false;
}

void RemoteServer::handOver(qintptr descriptor) {
  // With every worker taken, a newcomer gets in only by making one that has
  // not logged in go: it waits for that one's worker meanwhile.
  const std::shared_ptr<PreLoginGate::Ticket> ticket =
      gate_.admit(PeerAddress(descriptor), active_.load() >= context_.limits.maxConnections,
                  static_cast<int>(descriptor));
  if (!ticket) {
    ::close(static_cast<int>(descriptor));
    return;
  }
  // The connection is counted before the worker is queued, so the next handOver sees it even while
  // the pool is still full.
  ++active_;
  workers_.start([this, descriptor, ticket] {
    // A connection dropped or overdue while it waited for a thread is closed without being served.
    if (gate_.toGo(*ticket)) {
      ::close(static_cast<int>(descriptor));
    } else {
      const PreLogin preLogin{
          [this, ticket] { return gate_.toGo(*ticket); }, [ticket] { return ticket->spoke(); },
          [ticket] { return ticket->passHandshake(); }, [this, ticket] { gate_.leave(ticket); }};
      ServeConnection(descriptor, context_, preSharedKey_, stopConnections_, onConnect_, preLogin);
    }
    // The ticket may already have left the gate at login, in which case this second leave finds
    // nothing.
    gate_.leave(ticket);
    --active_;
  });
}

}  // namespace tresoria::server
