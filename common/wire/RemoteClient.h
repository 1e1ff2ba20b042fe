#pragma once

// The client's side of the remote calls: one connection, logged in with a user
// name and password, then plain blocking calls. Failures come back as message
// texts (or, for the text calls, as WireError carrying the text).

#include <QString>

#include <chrono>
#include <memory>

class QSslSocket;

namespace tresoria::wire {

class FrameChannel;

class RemoteClient {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{10000};
    // Silence allowed while waiting for the server, e.g. behind another put.
    std::chrono::milliseconds idle{120000};
  };

  RemoteClient();
  explicit RemoteClient(Timeouts timeouts);
  ~RemoteClient();
  RemoteClient(const RemoteClient&) = delete;
  RemoteClient& operator=(const RemoteClient&) = delete;

  // Connects, runs the TLS handshake with the key derived from `passphrase` and
  // logs in. Returns "" when logged in, otherwise the message text.
  QString connectToServer(const QString& host, int port, const QString& user,
                          const QString& password, const QString& passphrase);
  void close();
  bool isConnected() const;

  QString EchoString(const QString& value);
  QString ReverseString(const QString& value);

  // Receives the server's database into `path`, which is replaced only once the
  // whole file has arrived. Returns "" or the message text.
  QString GetDatabase(const QString& path);
  // Sends the file at `path` as the server's new database. Returns "" or the
  // server's (or the connection's) message text.
  QString PutDatabase(const QString& path);

 private:
  FrameChannel& channel();
  QString callText(const QString& method, const QString& value);
  void readCallEnd();

  Timeouts timeouts_;
  std::unique_ptr<QSslSocket> socket_;
  std::unique_ptr<FrameChannel> channel_;
};

}  // namespace tresoria::wire
