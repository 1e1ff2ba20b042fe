#pragma once

// Where the wallet lives: the database, its key file and the "Tresoria" folder
// of dated copies and backups.

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tresoria {

// Why a data folder was chosen.
enum class DataFolderReason { Given, Remembered, ProgramFolder, UserDataFolder };

struct DataFolderChoice {
  QString folder;
  DataFolderReason reason;
};

// The data folder, in this order: `given` (--data-dir); `remembered`, the
// wallet last opened with "Open another wallet…", while it still holds its
// database; the program's own folder when it already holds the database (a
// portable install, and every wallet made before the user's data folder was
// the default); else `userDataFolder`. Nothing is moved.
DataFolderChoice ChooseDataFolder(const std::optional<QString>& given, const QString& remembered,
                                  const QString& programFolder, const QString& userDataFolder);

// The reason in words, for `tresoria-cli where`.
QString ReasonText(DataFolderReason reason);

// Whether `folder` holds a wallet that opens: its database, its key file
// beside it, and the database readable with that key. Reads only, waiting
// `busyWait` for another program's write. Throws tresoria::Error with the
// reason, fit to show (db::BusyError when that program is still writing).
void CheckWalletFolder(const QString& folder, std::chrono::milliseconds busyWait);

// Creates the folder with its parents; the folder itself, when new, gets mode
// 0700, since it holds the key. An existing folder is left as it is. Throws
// FileError.
void MakeDataFolder(const QString& path);

// Removes the temporary files that writes which never ended (a program killed
// during a restore, a get, a backup or an export) left in the data folder and
// its "Tresoria" folder. A file another program is still writing stays.
// Returns the paths removed.
QStringList RemoveLeftoverFiles(const QString& dataFolder);

// A folder as the windows show it: "~" for `home` at its start.
QString ShownFolder(const QString& folder, const QString& home);

// The main window's title: "Tresoria" for a wallet in the user's data folder,
// the default; elsewhere "<folder> — Tresoria", so a portable wallet or one
// given with --data-dir is never taken for the usual one. "~" stands for `home`.
QString MainWindowTitle(const QString& dataFolder, const QString& userDataFolder,
                        const QString& home);

}  // namespace tresoria
