#pragma once

#include <QString>

namespace tresoria {

// Flushes a finished file to disk so that a rename over another file never
// leaves a renamed but empty file after a power loss.
void SyncFile(const QString& path);

// Makes the names in a folder durable: a new link, a rename. Throws
// tresoria::FileError on failure.
void SyncFolder(const QString& path);

// Gives the open file `descriptor` the permissions, owner and group of the file
// at `original`, as far as the caller may: a file that replaces another should
// stay open to whoever could open the one it replaces. Best effort.
void TakeOwnerAndMode(const QString& original, int descriptor) noexcept;

// Takes every access of the group and others from a file of ours: a wallet
// must stay its owner's alone in a folder that others may read, and the files
// SQLite makes beside it take its mode. A file of another owner stays as it is.
void KeepToOwner(const QString& path) noexcept;

// Renames `source` over `target` (both in one folder) in one step. Throws
// tresoria::FileError on failure. Neither file is flushed.
void MoveOver(const QString& source, const QString& target);

// Renames `source` over `target` in one step (both in one folder) and makes the
// rename itself durable. Throws tresoria::FileError on failure.
void ReplaceFile(const QString& source, const QString& target);

}  // namespace tresoria
