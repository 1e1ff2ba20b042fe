#pragma once

#include <QString>

namespace tresoria {

// Flushes a finished file to disk so that a rename over another file never
// leaves a renamed but empty file after a power loss.
void SyncFile(const QString& path);

// Makes the names in a folder durable: a new link, a rename. Throws
// tresoria::db::DatabaseError on failure.
void SyncFolder(const QString& path);

// Renames `source` over `target` in one step (both in one folder) and makes the
// rename itself durable. Throws tresoria::db::DatabaseError on failure.
void ReplaceFile(const QString& source, const QString& target);

}  // namespace tresoria
