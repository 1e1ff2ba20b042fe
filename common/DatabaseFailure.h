#pragma once

#include <QString>

struct sqlite3;

namespace tresoria::db {

// The system's reason for a failed write of the engine on `handle`, as the
// failed call left it: "No space left on device" for a full disk, the error of
// the failed call for another input or output error ("File too large"); empty
// for any other failure.
QString WriteFailureReason(sqlite3* handle, int rc);

// The engine's message with the system's reason after it, when there is one:
// "disk I/O error (File too large)".
QString WithWriteFailureReason(const QString& message, sqlite3* handle, int rc);

}  // namespace tresoria::db
