#include "DatabaseSession.h"

#include "KeyFile.h"
#include "LocalDatabase.h"

#include <QDir>

namespace tresoria {

DatabaseSession::DatabaseSession(QString dataDir) : dataDir_(std::move(dataDir)) {}

QString DatabaseSession::databasePath() const {
  return QDir(dataDir_).filePath(QString::fromLatin1(db::kDatabaseFileName));
}

void DatabaseSession::open() {
  const QString path = databasePath();
  db::OpenLocalDatabase(connection_, path, ReadOrCreatePassphrase(path));
}

}  // namespace tresoria
