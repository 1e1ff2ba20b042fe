#pragma once

// Notices when another program (the command-line tool, another window, a
// restore or a get) writes to the wallet or puts another file in its place, and
// has the session follow: the session then tells the windows to refill.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace tresoria {

class DatabaseSession;

class WalletWatcher final : public QObject {
  Q_OBJECT

 public:
  explicit WalletWatcher(DatabaseSession& session, QObject* parent = nullptr);

  // Watches the data folder and the wallet from now on.
  void start();
  void stop();
  bool isWatching() const { return !watcher_.directories().isEmpty(); }

  // A write of another program shows as a burst of file events (its journal
  // made and removed, the file written); the session looks once they settle.
  static constexpr std::chrono::milliseconds kSettle{150};
  // While another program still writes, it looks again after this.
  static constexpr std::chrono::milliseconds kRetry{500};

 signals:
  // The wallet that replaced the old one could not be opened.
  void failed(const QString& message);

 private:
  void look();
  void watchWallet();

  DatabaseSession& session_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
};

}  // namespace tresoria
