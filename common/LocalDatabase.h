#pragma once

#include <QString>

namespace tresoria::db {

class Connection;

inline constexpr auto kDatabaseFileName = "TRESORIA.DB3";

// Creates the file if it is missing, encrypts it if it is plain, opens it keyed
// and brings the schema up to date. The first error throws DatabaseError with
// the engine's text; the connection is then left as the failing step left it.
// An existing file is never deleted or re-created.
void OpenLocalDatabase(Connection& connection, const QString& path, const QString& passphrase);

// Throws DatabaseError, with the engine's text, unless the file at `path` opens
// with `passphrase` as a database with the table MASTERPASSWORD. A file without
// it would lock every user out once in place. Reads only.
void CheckDatabaseFile(const QString& path, const QString& passphrase);

// CheckDatabaseFile for a file that came over the wire, with a text that says so.
void CheckReceivedDatabase(const QString& path, const QString& passphrase);

}  // namespace tresoria::db
