#include "DatabaseBackup.h"

#include "Database.h"
#include "DatabaseSession.h"
#include "Error.h"
#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace tresoria {

namespace {

constexpr qint64 kCopyBlock = 1 << 20;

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

void BackupDatabase(db::Connection& source, const QString& passphrase, const QString& target) {
  // Renaming a copy over the open file would leave every later change in a
  // file that no longer has a name.
  if (SameFile(target, source.path())) {
    throw FileError(
        QStringLiteral("\"%1\" is the database itself. Choose another name for the backup.")
            .arg(target));
  }
  const std::unique_ptr<QTemporaryFile> file = OpenTemporaryBeside(target);
  file->close();
  {
    db::Connection copy;
    copy.open(file->fileName(), passphrase, db::Connection::Mode::ReadWrite);
    const std::unique_ptr<sqlite3_backup, BackupFinish> backup(
        sqlite3_backup_init(copy.handle(), "main", source.handle(), "main"));
    if (!backup) {
      throw db::DatabaseError(QStringLiteral("Cannot back up the database: %1")
                                  .arg(QString::fromUtf8(sqlite3_errmsg(copy.handle()))));
    }
    // All pages in one step: the source is read under one lock, so the copy
    // is one state of it.
    const int rc = sqlite3_backup_step(backup.get(), -1);
    if (rc != SQLITE_DONE) {
      throw db::DatabaseError(QStringLiteral("Cannot back up the database: %1")
                                  .arg(QString::fromUtf8(sqlite3_errstr(rc))),
                              rc);
    }
  }
  ReplaceFile(file->fileName(), target);
  file->setAutoRemove(false);
}

void RestoreDatabase(DatabaseSession& session, const QString& chosen, const QString& datedCopy) {
  QFile source(chosen);
  if (!source.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("Cannot open \"%1\": %2").arg(chosen, source.errorString()));
  }
  // The check may encrypt a plain file in place: that is done to a copy.
  const std::unique_ptr<QTemporaryFile> copy = OpenTemporaryBeside(session.databasePath());
  QByteArray block;
  while (!source.atEnd()) {
    block = source.read(kCopyBlock);
    if (block.isEmpty() && source.error() != QFileDevice::NoError) {
      throw FileError(QStringLiteral("Cannot read \"%1\": %2").arg(chosen, source.errorString()));
    }
    if (copy->write(block) != block.size()) {
      throw FileError(
          QStringLiteral("Cannot write \"%1\": %2").arg(copy->fileName(), copy->errorString()));
    }
  }
  if (!copy->flush()) {
    throw FileError(
        QStringLiteral("Cannot write \"%1\": %2").arg(copy->fileName(), copy->errorString()));
  }
  copy->close();
  session.replaceWith(copy->fileName(), datedCopy);
}

}  // namespace tresoria
