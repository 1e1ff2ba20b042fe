#pragma once

#include <QString>

namespace tresoria::server {

// The "Tresoria" folder beside the database and the dated copy's name in it.
QString BackupFolderFor(const QString& databasePath);
QString DatedCopyPath(const QString& databasePath, const QString& stamp);

// Copies `source` to `target` and flushes it; never overwrites an existing file.
// Throws db::DatabaseError with the message text.
void CopyWithoutOverwrite(const QString& source, const QString& target);

}  // namespace tresoria::server
