#pragma once

// Copies of the whole database out of and into its place.

#include <QString>

namespace tresoria {

namespace db {
class Connection;
}
class DatabaseSession;

// "TRESORIA_" + stamp + ".DB3".
QString BackupFileName(const QString& stamp);

// A consistent copy of the open database under `target`, under the same pass
// phrase and readable by its owner only, made while the connection stays open.
// The name holds the whole copy or what it held before. Throws tresoria::Error.
void BackupDatabase(db::Connection& source, const QString& passphrase, const QString& target);

// Puts a copy of the file `chosen` in the session's database place, as
// DatabaseSession::replaceWith does, keeping the replaced database under
// `datedCopy`. The chosen file itself is never changed. Throws tresoria::Error
// and leaves the database as it was, open.
void RestoreDatabase(DatabaseSession& session, const QString& chosen, const QString& datedCopy);

}  // namespace tresoria
