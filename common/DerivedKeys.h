#pragma once

// The keys of files of one pass phrase in the engine's raw form, derived once
// for each salt: opening a file with its raw key skips the engine's slow
// derivation, which copies of one wallet (the same salt) would otherwise pay at
// every opening.

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>

namespace tresoria::db {

class DerivedKeys {
 public:
  explicit DerivedKeys(QString passphrase) : passphrase_(std::move(passphrase)) {}

  // What to open the file at `path` with: its raw key when its first page
  // authenticates under the pass phrase, else the pass phrase itself, so that
  // the engine reports its own error. Safe from several threads at once.
  QString of(const QString& path);

  // The raw key of files with `salt` when derived before, else empty.
  QByteArray known(const QByteArray& salt);
  // Keeps `rawKey`, derived from the pass phrase for `salt`.
  void remember(const QByteArray& salt, const QByteArray& rawKey);

 private:
  // A server sees a new salt with each put: the oldest are forgotten.
  static constexpr std::size_t kMostSalts = 16;

  const QString passphrase_;
  std::mutex mutex_;
  std::map<QByteArray, QByteArray> bySalt_;
};

}  // namespace tresoria::db
