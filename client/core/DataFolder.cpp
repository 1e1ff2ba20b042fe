/*
 * Picks the folder a wallet is read from, checks that a folder holds a wallet its key file opens,
 * creates that folder, clears leftover temporary files, and builds the folder text shown in
 * windows and the title. Each function finds the database by joining db::kDatabaseFileName to a
 * folder. The functions keep no state between calls.
 */
#include "client/core/DataFolder.h"

#include "common/Database.h"
#include "common/DatedCopy.h"
#include "common/Error.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"
#include "common/TemporaryFile.h"

#include <QDir>
#include <QFileInfo>

namespace tresoria {

namespace {

// Only a regular file counts: a missing name, or a directory of that name, gives false.
bool HoldsDatabase(const QString& folder) {
  return QFileInfo(QDir(folder).filePath(QString::fromLatin1(db::kDatabaseFileName))).isFile();
}

}  // namespace

DataFolderChoice ChooseDataFolder(const std::optional<QString>& given, const QString& remembered,
                                  const QString& programFolder, const QString& userDataFolder) {
  // A given folder is taken as it is, without looking for a database in it.
  if (given) {
    return {QDir(*given).absolutePath(), DataFolderReason::Given};
  }
  // A remembered wallet that is gone (a removed stick) is passed over, not
  // made anew where it was.
  if (!remembered.isEmpty() && HoldsDatabase(remembered)) {
    return {QDir(remembered).absolutePath(), DataFolderReason::Remembered};
  }
  if (HoldsDatabase(programFolder)) {
    return {QDir(programFolder).absolutePath(), DataFolderReason::ProgramFolder};
  }
  // The last choice is taken whether or not it holds a database; every folder returned is made
  // absolute against the current directory.
  return {QDir(userDataFolder).absolutePath(), DataFolderReason::UserDataFolder};
}

QString ReasonText(DataFolderReason reason) {
  switch (reason) {
    case DataFolderReason::Given:
      return QStringLiteral("given with --data-dir");
    case DataFolderReason::Remembered:
      return QStringLiteral("the wallet last opened with \"Open another wallet\u2026\"");
    case DataFolderReason::ProgramFolder:
      return QStringLiteral("the program's own folder, which holds a wallet");
    case DataFolderReason::UserDataFolder:
      // This case breaks out of the switch, so every path returns a text, even a value outside the
      // enum.
      break;
  }
  return QStringLiteral("the user's data folder");
}

void CheckWalletFolder(const QString& folder, std::chrono::milliseconds busyWait) {
  const QString database = QDir(folder).filePath(QString::fromLatin1(db::kDatabaseFileName));
  if (!HoldsDatabase(folder)) {
    throw FileError(
        QStringLiteral("The folder \"%1\" holds no wallet: there is no %2 in it.")
            .arg(QDir::toNativeSeparators(folder), QString::fromLatin1(db::kDatabaseFileName)));
  }
  // The key file is looked for only once the database is known to be there, so a folder with
  // neither reports the missing database.
  const QString key = KeyFilePathFor(database);
  if (!QFileInfo(key).isFile()) {
    throw FileError(QStringLiteral("The wallet in \"%1\" has no key file %2 beside it, so it "
                                   "cannot be opened.")
                        .arg(QDir::toNativeSeparators(folder), QFileInfo(key).fileName()));
  }
  try {
    db::CheckDatabaseFile(database, ReadPassphrase(database), busyWait);
  } catch (const db::BusyError&) {
    throw;  // a wallet, busy: said as such, not as a wallet that does not open
  } catch (const db::DatabaseError& error) {
    throw db::DatabaseError(QStringLiteral("\"%1\" is not a wallet that its key file opens: %2")
                                .arg(QDir::toNativeSeparators(database), error.text()));
  }
}

void MakeDataFolder(const QString& path) {
  const QFileInfo folder(path);
  if (folder.isDir()) {
    return;
  }
  // The parent folders are made with default modes; only the last folder gets owner-only rights.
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
  // The data folder and the backup folder beside its database are both swept; each removed name is
  // joined to the folder it was in.
  for (const QString& folder : {QDir(dataFolder).absolutePath(), BackupFolderFor(database)}) {
    for (const QString& name : RemoveOrphanedTemporaryFiles(folder)) {
      removed << QDir(folder).filePath(name);
    }
  }
  return removed;
}

QString ShownFolder(const QString& folder, const QString& home) {
  const QString cleaned = QDir::cleanPath(QDir(folder).absolutePath());
  const QString homeFolder = QDir::cleanPath(home);
  QString shown = cleaned;
  // With home "/home/u", "/home/u/w" shows as "~/w", while "/home/u2" is left whole because of the
  // '/' test; a root home is skipped so that every path would not begin with "~".
  if (!homeFolder.isEmpty() && homeFolder != QLatin1String("/") &&
      (cleaned == homeFolder || cleaned.startsWith(homeFolder + QLatin1Char('/')))) {
    shown = QStringLiteral("~") + cleaned.mid(homeFolder.size());
  }
  return QDir::toNativeSeparators(shown);
}

QString MainWindowTitle(const QString& dataFolder, const QString& userDataFolder,
                        const QString& home) {
  const QString folder = QDir::cleanPath(QDir(dataFolder).absolutePath());
  // Both sides are made absolute and cleaned before they are compared, so a trailing slash or ".."
  // does not make the default folder look like another.
  if (folder == QDir::cleanPath(QDir(userDataFolder).absolutePath())) {
    return QStringLiteral("Tresoria");
  }
  // Ending in the program's name, as the desktop writes a document's window.
  return ShownFolder(folder, home) + QStringLiteral(" \u2014 Tresoria");
}

}  // namespace tresoria
