/*
 * Watches the data folder and the wallet file, and has the session follow the wallet once change
 * events stop; while the session reports Busy it looks again after kRetry, and a failure to follow
 * becomes the failed signal.
 */
#include "client/core/WalletWatcher.h"

#include "client/core/DatabaseSession.h"
#include "common/Error.h"

namespace tresoria {

WalletWatcher::WalletWatcher(DatabaseSession& session, QObject* parent)
    : QObject(parent), session_(session) {
  settle_.setSingleShot(true);
  connect(&settle_, &QTimer::timeout, this, &WalletWatcher::look);
  // Each event restarts the single-shot timer, so a burst of events ends in one look.
  const auto soon = [this] { settle_.start(kSettle); };
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, soon);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, soon);
}

void WalletWatcher::start() {
  if (!isWatching()) {
    watcher_.addPath(session_.dataDir());
  }
  watchWallet();
}

void WalletWatcher::stop() {
  settle_.stop();
  if (const QStringList paths = watcher_.files() + watcher_.directories(); !paths.isEmpty()) {
    watcher_.removePaths(paths);
  }
}

// A file renamed over the wallet is a new file: its writes need a watch of
// their own.
void WalletWatcher::watchWallet() {
  if (!watcher_.files().contains(session_.databasePath())) {
    watcher_.addPath(session_.databasePath());
  }
}

void WalletWatcher::look() {
  // A timeout left over from before stop() does nothing.
  if (!isWatching()) {
    return;
  }
  watchWallet();
  try {
    if (session_.followFile() == DatabaseSession::OutsideChange::Busy) {
      settle_.start(kRetry);
    }
  } catch (const Error& error) {
    emit failed(error.text());
  }
}

}  // namespace tresoria
