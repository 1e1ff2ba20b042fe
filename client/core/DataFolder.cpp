#include "client/core/DataFolder.h"

#include "common/DatedCopy.h"
#include "common/Error.h"
#include "common/LocalDatabase.h"
#include "common/TemporaryFile.h"

#include <QDir>
#include <QFileInfo>

namespace tresoria {

QString ChooseDataFolder(const std::optional<QString>& given, const QString& programFolder,
                         const QString& userDataFolder) {
  if (given) {
    return QDir(*given).absolutePath();
  }
  if (QFileInfo(QDir(programFolder).filePath(QString::fromLatin1(db::kDatabaseFileName)))
          .isFile()) {
    return QDir(programFolder).absolutePath();
  }
  return QDir(userDataFolder).absolutePath();
}

void MakeDataFolder(const QString& path) {
  const QFileInfo folder(path);
  if (folder.isDir()) {
    return;
  }
  const QString parent = folder.absolutePath();
  if (!QDir().mkpath(parent) ||
      !QDir().mkdir(folder.absoluteFilePath(),
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    throw FileError(QStringLiteral("Cannot create the data folder \"%1\".").arg(path));
  }
}

QStringList RemoveLeftoverFiles(const QString& dataFolder) {
  QStringList removed;
  const QString database = QDir(dataFolder).filePath(QString::fromLatin1(db::kDatabaseFileName));
  for (const QString& folder : {QDir(dataFolder).absolutePath(), BackupFolderFor(database)}) {
    for (const QString& name : RemoveOrphanedTemporaryFiles(folder)) {
      removed << QDir(folder).filePath(name);
    }
  }
  return removed;
}

QString MainWindowTitle(const QString& dataFolder, const QString& userDataFolder,
                        const QString& home) {
  const QString folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
  if (folder == QDir::cleanPath(QDir(userDataFolder).absolutePath())) {
    return QStringLiteral("Tresoria");
  }
  const QString homeFolder = QDir::cleanPath(home);
  QString shown = folder;
  if (!homeFolder.isEmpty() && homeFolder != QLatin1String("/") &&
      (folder == homeFolder || folder.startsWith(homeFolder + QLatin1Char('/')))) {
    shown = QStringLiteral("~") + folder.mid(homeFolder.size());
  }
  // Ending in the program's name, as the desktop writes a document's window.
  return QDir::toNativeSeparators(shown) + QStringLiteral(" \u2014 Tresoria");
}

}  // namespace tresoria
