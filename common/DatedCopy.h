#pragma once

#include <QString>

namespace tresoria {

class TemporaryFile;

// The "Tresoria" folder beside the database and the dated copy's name in it.
QString BackupFolderFor(const QString& databasePath);
QString DatedCopyPath(const QString& databasePath, const QString& stamp);

// Fails early, with the message SaveDatedCopy would give, when the database is
// missing. Throws FileError.
void CheckDatedCopyPossible(const QString& database);

// The name SaveDatedCopy gives its `number`th try at one dated name: `firstChoice`
// itself, then "TRESORIA_<stamp>_2.DB3", "TRESORIA_<stamp>_3.DB3" and so on.
QString NumberedCopyPath(const QString& firstChoice, int number);

// Keeps the database as it is now under `target`, on disk when this returns, and
// returns the name used: when `target` is taken, the first free numbered name
// (NumberedCopyPath), so that two replacements within one stamp's two seconds
// each keep their copy. Never overwrites an existing file and never leaves a
// partial copy there.
//
// Where the file system allows, `target` becomes a second link to the database's
// own file: the put that follows renames a new file over the database, so the old
// file lives on, unchanged, under the dated name alone, and not one byte is copied
// or written again. Elsewhere `target` gets a copy. Throws FileError with
// the message text.
QString SaveDatedCopy(const QString& database, const QString& target);

// Copies the whole file at `source` into `target` (empty) and flushes it: a
// clone sharing the blocks where the file system can, else a copy made in the
// kernel. Throws FileError naming `target`'s final name.
void CopyFileInto(const QString& source, TemporaryFile& target);

}  // namespace tresoria
