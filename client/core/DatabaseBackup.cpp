#include "client/core/DatabaseBackup.h"

#include "client/core/DatabaseSession.h"
#include "client/core/TransferProgress.h"
#include "common/Database.h"
#include "common/DatabaseFailure.h"
#include "common/Error.h"
#include "common/FileDescriptor.h"
#include "common/FileReplace.h"
#include "common/LocalDatabase.h"
#include "common/TemporaryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>

#include <memory>

namespace tresoria {

namespace {

constexpr qint64 kCopyBlock = 1 << 20;
// 4 MiB of the default 4 KiB pages: a cancel is heard within a few milliseconds.
constexpr int kPagesPerStep = 1024;

struct BackupFinish {
  void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

bool SameFile(const QString& a, const QString& b) {
  const QString canonical = QFileInfo(a).canonicalFilePath();
  return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

}  // namespace

QString BackupFileName(const QString& stamp) {
  return QStringLiteral("TRESORIA_") + stamp + QStringLiteral(".DB3");
}

bool BackupDatabase(db::Connection& source, const QString& passphrase, const QString& target,
                    TransferProgress* progress) {
  // Renaming a copy over the open file would leave every later change in a
  // file that no longer has a name.
  if (SameFile(target, source.path())) {
    throw FileError(
        QStringLiteral("\"%1\" is the database itself. Choose another name for the backup.")
            .arg(target));
  }
  std::int64_t pageSize = 0;
  if (progress != nullptr) {
    db::Statement query(source, QStringLiteral("PRAGMA page_size"));
    pageSize = query.next() ? query.integer(0) : 0;
  }
  TemporaryFile file(target);
  {
    db::Connection copy;
    copy.open(file.fileName(), passphrase, db::Connection::Mode::ReadWrite);
    // A copy that fails is thrown away whole: it needs no journal, which
    // would only be one more file to leave behind.
    copy.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
    const std::unique_ptr<sqlite3_backup, BackupFinish> backup(
        sqlite3_backup_init(copy.handle(), "main", source.handle(), "main"));
    if (!backup) {
      throw db::DatabaseError(QStringLiteral("Cannot back up the database: %1")
                                  .arg(QString::fromUtf8(sqlite3_errmsg(copy.handle()))));
    }
    // Pages go over a step at a time, so that the copy can be followed and
    // stopped; SQLite starts it over when another connection writes between
    // two steps, so it is still one state of the source.
    for (;;) {
      if (progress != nullptr && progress->cancel) {
        return false;
      }
      const int rc = sqlite3_backup_step(backup.get(), kPagesPerStep);
      if (rc == SQLITE_DONE) {
        break;
      }
      if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        sqlite3_sleep(10);  // another program is writing; its turn first
        continue;
      }
      if (rc != SQLITE_OK) {
        // Taken at once: the system's reason of a failed write goes with the next call.
        if (const QString reason = db::WriteFailureReason(copy.handle(), rc); !reason.isEmpty()) {
          throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(target, reason));
        }
        throw db::DatabaseError(QStringLiteral("Cannot back up the database: %1")
                                    .arg(QString::fromUtf8(sqlite3_errstr(rc))),
                                rc);
      }
      if (progress != nullptr) {
        progress->done = pageSize * (sqlite3_backup_pagecount(backup.get()) -
                                     sqlite3_backup_remaining(backup.get()));
      }
    }
  }
  file.replace(target);
  return true;
}

bool BackupDatabaseFile(const QString& database, const QString& passphrase, const QString& target,
                        TransferProgress* progress) {
  db::Connection source;
  db::OpenForReading(source, database, passphrase);
  return BackupDatabase(source, passphrase, target, progress);
}

bool CopyForRestore(const QString& chosen, TemporaryFile& copy, const QString& passphrase,
                    TransferProgress* progress) {
  QFile source(chosen);
  if (!source.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("Cannot open \"%1\": %2").arg(chosen, source.errorString()));
  }
  const auto cannotCopy = [&chosen, &copy] {
    return FileError(
        QStringLiteral("Cannot copy \"%1\" into \"%2\": %3")
            .arg(chosen, QFileInfo(copy.fileName()).absolutePath(), SystemErrorText()));
  };
  {
    // The preparation may encrypt a plain file in place: that is done to the copy.
    const FileDescriptor target(
        ::open(QFile::encodeName(copy.fileName()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!target.isOpen()) {
      throw cannotCopy();
    }
    QByteArray block;
    while (!source.atEnd()) {
      if (progress != nullptr && progress->cancel) {
        return false;
      }
      block = source.read(kCopyBlock);
      if (block.isEmpty() && source.error() != QFileDevice::NoError) {
        throw FileError(QStringLiteral("Cannot read \"%1\": %2").arg(chosen, source.errorString()));
      }
      if (!WriteAll(target.get(), block.constData(), block.size())) {
        throw cannotCopy();
      }
      if (progress != nullptr) {
        progress->done += block.size();
      }
    }
  }
  PrepareReplacement(copy.fileName(), passphrase, &copy);
  SyncFile(copy.fileName());  // here rather than in the window's own thread
  return true;
}

void RestoreDatabase(DatabaseSession& session, const QString& chosen, const QString& datedCopy) {
  TemporaryFile copy(session.databasePath());
  CopyForRestore(chosen, copy, session.passphrase());
  session.replaceWith(copy.fileName(), datedCopy, DatabaseSession::Candidate::CheckedWithThisKey);
  copy.keep();
}

}  // namespace tresoria
