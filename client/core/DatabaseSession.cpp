#include "client/core/DatabaseSession.h"

#include "common/DatedCopy.h"
#include "common/EncryptionTool.h"
#include "common/Error.h"
#include "common/FileReplace.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"
#include "common/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <exception>
#include <utility>

namespace tresoria {

void UseWalletPageCache(db::Connection& connection) {
  // Every page the engine reads is decrypted and authenticated first; the
  // default 2 MiB keeps too few of a large wallet's pages to refill its lists
  // without doing that again for most of them. Pages are taken as read, so a
  // small wallet takes no more than before.
  connection.exec(QStringLiteral("PRAGMA cache_size = -65536"));
}

void PrepareReplacement(const QString& candidate, const QString& passphrase,
                        TemporaryFile* heldAs) {
  if (db::IsPlainDatabaseFile(candidate)) {
    db::EncryptInPlace(candidate, passphrase, heldAs);
  }
  try {
    db::CheckDatabaseFile(candidate, passphrase);
    // Brought up to date before it takes the place: a file that cannot be is
    // refused while the database in place is still there.
    db::Connection upgraded;
    db::OpenLocalDatabase(upgraded, candidate, passphrase);
  } catch (const db::DatabaseError& error) {
    throw db::DatabaseError(
        QStringLiteral("The file is not a Tresoria database of this wallet: %1").arg(error.text()));
  }
}

DatabaseSession::DatabaseSession(QString dataDir, QObject* parent)
    : QObject(parent), dataDir_(std::move(dataDir)) {}

DatabaseSession::~DatabaseSession() {
  settle();
}

void DatabaseSession::settle() const {
  if (opening_.valid()) {
    openingError_ = opening_.get();
  }
}

void DatabaseSession::setBusyWait(std::chrono::milliseconds wait) {
  settle();
  busyWait_ = wait;
  connection_.setBusyWait(wait);
}

QString DatabaseSession::databasePath() const {
  return QDir(dataDir_).filePath(QString::fromLatin1(db::kDatabaseFileName));
}

QString DatabaseSession::backupFolder() const {
  return BackupFolderFor(databasePath());
}

void DatabaseSession::openInBackground() {
  settle();
  openingReported_ = false;
  opening_ = std::async(std::launch::async, [this] {
    QString error;
    try {
      openNow();
    } catch (const Error& failure) {
      error = failure.text();
    } catch (const std::exception& failure) {
      error = QString::fromLocal8Bit(failure.what());
    }
    // Delivered on the session's thread; a session gone by then drops it.
    QMetaObject::invokeMethod(this, &DatabaseSession::finishOpening, Qt::QueuedConnection);
    return error;
  });
}

void DatabaseSession::finishOpening() {
  settle();
  if (!std::exchange(openingReported_, true)) {
    emit opened(openingError_);
  }
}

void DatabaseSession::open() {
  settle();
  openNow();
}

void DatabaseSession::openNow() {
  const QString path = databasePath();
  usePassphrase(ReadOrCreatePassphrase(path));
  connection_.setBusyWait(busyWait_);
  openConnection();
  KeepToOwner(path);
  noteDataVersion();
}

void DatabaseSession::openForReading() {
  settle();
  const QString path = databasePath();
  if (!QFileInfo::exists(path) || db::IsPlainDatabaseFile(path)) {
    open();
    return;
  }
  usePassphrase(ReadPassphrase(path));
  KeepToOwner(path);
  connection_.setBusyWait(busyWait_);
  db::OpenForReading(connection_, path, keys_->of(path));
  if (db::SchemaIsCurrent(connection_)) {
    UseWalletPageCache(connection_);
  } else {
    connection_.close();
    openConnection();
  }
  noteDataVersion();
}

void DatabaseSession::replaceWith(const QString& candidate, const QString& datedCopy) {
  replaceWith(candidate, datedCopy, Candidate::Unchecked);
}

void DatabaseSession::replaceWith(const QString& candidate, const QString& datedCopy,
                                  Candidate state) {
  settle();
  const QString path = databasePath();
  if (state == Candidate::Unchecked) {
    PrepareReplacement(candidate, passphrase_);
  }
  KeepToOwner(candidate);
  SyncFile(candidate);
  QString savedCopy;
  if (!datedCopy.isEmpty()) {
    KeepToOwner(path);  // the dated copy may be the same file under a second name
    const QString folder = QFileInfo(datedCopy).absolutePath();
    if (!QDir().mkpath(folder)) {
      throw FileError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    }
    savedCopy = SaveDatedCopy(path, datedCopy);
  }
  connection_.close();
  try {
    ReplaceFile(candidate, path);
  } catch (const Error&) {
    if (!savedCopy.isEmpty()) {
      QFile::remove(savedCopy);  // nothing was replaced
    }
    try {
      openConnection();
    } catch (const Error&) {
      // The failed rename is what the user needs to hear of.
    }
    throw;
  }
  openConnection();
  noteDataVersion();
  emit replaced();
}

void DatabaseSession::openConnection() {
  const QString path = databasePath();
  db::OpenLocalDatabase(connection_, path, keys_->of(path));
  UseWalletPageCache(connection_);
}

void DatabaseSession::usePassphrase(QString passphrase) {
  if (!keys_ || passphrase != passphrase_) {
    keys_ = std::make_unique<db::DerivedKeys>(passphrase);
  }
  passphrase_ = std::move(passphrase);
}

void DatabaseSession::noteDataVersion() noexcept {
  try {
    dataVersion_ = connection_.dataVersion();
  } catch (const db::DatabaseError&) {
    dataVersion_ = -1;  // the next look counts it as a change
  }
}

DatabaseSession::OutsideChange DatabaseSession::followFile() {
  settle();
  if (!connection_.isOpen()) {
    return OutsideChange::None;
  }
  if (connection_.fileMoved()) {
    if (!QFileInfo::exists(databasePath())) {
      return OutsideChange::Busy;  // removed, and its successor not yet in place
    }
    connection_.close();
    openConnection();
    noteDataVersion();
    emit replaced();
    return OutsideChange::Replaced;
  }
  std::int64_t version = 0;
  connection_.setBusyWait(std::chrono::milliseconds::zero());
  const auto waitAgain = qScopeGuard([this] { connection_.setBusyWait(busyWait_); });
  try {
    version = connection_.dataVersion();
  } catch (const db::BusyError&) {
    return OutsideChange::Busy;
  }
  if (version == dataVersion_) {
    return OutsideChange::None;
  }
  dataVersion_ = version;
  emit changedElsewhere();
  return OutsideChange::Written;
}

}  // namespace tresoria
