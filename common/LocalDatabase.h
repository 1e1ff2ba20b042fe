#pragma once

#include "common/Database.h"
#include "common/PageAuthenticator.h"

#include <QString>

namespace tresoria::db {

class Connection;

inline constexpr auto kDatabaseFileName = "TRESORIA.DB3";

// Creates the file if it is missing, encrypts it if it is plain, opens it keyed
// and brings the schema up to date. The first error throws DatabaseError with
// the engine's text; the connection is then left as the failing step left it.
// An existing file is never deleted or re-created.
void OpenLocalDatabase(Connection& connection, const QString& path, const QString& passphrase);

// Opens the database at `path` for reading only. A write that a program left
// unfinished when it died (a hot journal) is rolled back first, which takes a
// connection that may write: the data read is then the data of before that
// write. Throws DatabaseError with the engine's text.
void OpenForReading(Connection& connection, const QString& path, const QString& passphrase);

// Throws DatabaseError, with the engine's text, unless the file at `path` opens
// with `passphrase` as a database with the table MASTERPASSWORD. A file without
// it would lock every user out once in place. Reads only; waits `busyWait` for
// another program's write, then throws BusyError.
void CheckDatabaseFile(const QString& path, const QString& passphrase,
                       std::chrono::milliseconds busyWait = kDefaultBusyWait);

// CheckDatabaseFile for a file that came over the wire, with a text that says so.
void CheckReceivedDatabase(const QString& path, const QString& passphrase);

// CheckReceivedDatabase and more, for a file that is to replace the one every
// client gets: every page is read and authenticated, the file holds its pages
// and nothing else, it keeps its changes in a rollback journal (a write-ahead
// log would not travel with it), and its owner row names a user, without whom
// nobody could log in again. Reads only; removes the -wal and -shm files that
// opening a write-ahead-log file makes beside it. Pages already authenticated
// as they arrived (`pageCheck`) are not read again.
void CheckWholeDatabase(const QString& path, const QString& passphrase,
                        const PageCheck& pageCheck = {});

}  // namespace tresoria::db
