#pragma once

// The client's side of the remote calls: one connection, logged in with a user
// name and password, then plain blocking calls. Every failure throws a
// tresoria::Error whose text is fit to show: WireError for the link,
// RemoteError for what the server refused, FileError for a local file.

#include "common/TemporaryFile.h"
#include "common/wire/WireFrames.h"

#include <QScopeGuard>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSslSocket;

namespace tresoria::wire {

class FrameChannel;

// A versioned put found the server's file changed since `current` was known.
class VersionChanged : public RemoteError {
 public:
  VersionChanged(QString current)
      : RemoteError(QStringLiteral("The database on the server has changed.")),
        current_(std::move(current)) {}
  const QString& current() const { return current_; }

 private:
  QString current_;
};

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
  // logs in. `cancel`, set from any thread, stops the attempt within a tenth of
  // a second with TransferCancelled.
  void connectToServer(const QString& host, int port, const QString& user, const QString& password,
                       const QString& passphrase, const std::atomic_bool* cancel = nullptr);
  void close();
  bool isConnected() const;

  QString EchoString(const QString& value);
  QString ReverseString(const QString& value);

  // What a get may be given besides its target.
  struct GetOptions {
    // Told the bytes received so far, after each block; false cancels the get.
    std::function<bool(std::int64_t received)> progress;
    // Checks the whole received file, still under a temporary name, before it
    // replaces the target; throws tresoria::Error to refuse it.
    std::function<void(const QString& receivedPath)> check;
    // Set, from any thread, to stop the get, even while the server is silent.
    const std::atomic_bool* cancel = nullptr;
    // Asks for the version of the file along with it (GetDatabaseVersioned).
    bool versioned = false;
  };

  // What a put may be given besides its file.
  struct PutOptions {
    // Told the bytes sent so far, after each block.
    std::function<void(std::int64_t sent)> progress;
    // Set, from any thread, to stop the put while its file is being sent; the
    // server then keeps its own. Once the whole file is sent it has no effect.
    const std::atomic_bool* cancel = nullptr;
    // When given, the server replaces its file only while it still has this
    // version (PutDatabaseIfVersion); otherwise VersionChanged is thrown.
    std::optional<QString> expectedVersion;
  };

  // Receives the server's database into `path`, which is replaced only once the
  // whole file has arrived, is on disk and passed `options.check`. A refused,
  // cancelled or broken get leaves `path` as it was. A cancelled get throws
  // TransferCancelled and closes the connection.
  // Returns the version of the received file when `options.versioned`, else "".
  QString GetDatabase(const QString& path, const GetOptions& options);
  void GetDatabase(const QString& path);
  // The same into `received`, a new temporary file of ours, which is left in
  // place, flushed, for the caller to rename; errors name its target.
  QString GetDatabase(TemporaryFile& received, const GetOptions& options);
  // Sends the file at `path` as the server's new database; a put the server
  // refuses throws RemoteError with the server's message. With an expected
  // version, returns the version of the file now in place.
  QString PutDatabase(const QString& path, const PutOptions& options);
  void PutDatabase(const QString& path);
  // The version of the server's file ("" when it has none).
  QString DatabaseVersion();

 private:
  FrameChannel& channel();
  // Every wait of the connection ends when `cancel` is set, until the scope ends.
  using CancelScope = QScopeGuard<std::function<void()>>;
  CancelScope cancellableBy(const std::atomic_bool* cancel);
  QString callText(const QString& method, const QString& value);
  void readCallEnd();

  Timeouts timeouts_;
  std::unique_ptr<QSslSocket> socket_;
  std::unique_ptr<FrameChannel> channel_;
};

}  // namespace tresoria::wire
