#pragma once

#include <QString>

namespace tresoria {

// The "Tresoria" folder beside the database and the dated copy's name in it.
QString BackupFolderFor(const QString& databasePath);
QString DatedCopyPath(const QString& databasePath, const QString& stamp);

// Fails early, with the message SaveDatedCopy would give, when the database is
// missing or the dated name is taken. Throws FileError.
void CheckDatedCopyPossible(const QString& database, const QString& target);

// Keeps the database as it is now under `target`, on disk when this returns.
// Never overwrites an existing file and never leaves a partial copy there.
//
// Where the file system allows, `target` becomes a second link to the database's
// own file: the put that follows renames a new file over the database, so the old
// file lives on, unchanged, under the dated name alone, and not one byte is copied
// or written again. Elsewhere `target` gets a copy. Throws FileError with
// the message text.
void SaveDatedCopy(const QString& database, const QString& target);

}  // namespace tresoria
