#pragma once

// Copies of the whole database out of and into its place.

#include <QString>

namespace tresoria {

namespace db {
class Connection;
}
class DatabaseSession;
class TemporaryFile;
struct TransferProgress;

// "TRESORIA_" + stamp + ".DB3".
QString BackupFileName(const QString& stamp);

// A consistent copy of the open database under `target`, under the same pass
// phrase and readable by its owner only, made while the connection stays open.
// The name holds the whole copy or what it held before. With `progress`, the
// bytes copied are counted there, and a cancel leaves `target` as it was and
// returns false. Throws tresoria::Error.
bool BackupDatabase(db::Connection& source, const QString& passphrase, const QString& target,
                    TransferProgress* progress = nullptr);

// The same from a connection of its own to the database at `database`, so that
// it may run on any thread.
bool BackupDatabaseFile(const QString& database, const QString& passphrase, const QString& target,
                        TransferProgress* progress = nullptr);

// The first half of a restore, which touches nothing in use and may run on any
// thread: the file `chosen` copied into `copy` and prepared to take a database's
// place (PrepareReplacement). The chosen file itself is never changed. With
// `progress` as above: false when cancelled. Throws tresoria::Error.
bool CopyForRestore(const QString& chosen, TemporaryFile& copy, const QString& passphrase,
                    TransferProgress* progress = nullptr);

// Both halves: puts a prepared copy of `chosen` in the session's database place,
// keeping the replaced database under `datedCopy`. Throws tresoria::Error and
// leaves the database as it was, open.
void RestoreDatabase(DatabaseSession& session, const QString& chosen, const QString& datedCopy);

}  // namespace tresoria
