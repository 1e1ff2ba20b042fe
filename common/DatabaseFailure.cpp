#include "common/DatabaseFailure.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace tresoria::db {

QString WriteFailureReason(sqlite3* handle, int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
      // The engine says so only when a write found no room.
      return QString::fromLocal8Bit(std::strerror(ENOSPC));
    case SQLITE_IOERR: {
      int error = handle != nullptr ? sqlite3_system_errno(handle) : 0;
      // A backup step keeps it only with the file that failed.
      if (error == 0 && handle != nullptr &&
          sqlite3_file_control(handle, "main", SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK) {
        error = 0;
      }
      if (error != 0) {
        return QString::fromLocal8Bit(std::strerror(error));
      }
      break;
    }
    default:
      break;
  }
  return {};
}

QString WithWriteFailureReason(const QString& message, sqlite3* handle, int rc) {
  const QString reason = WriteFailureReason(handle, rc);
  return reason.isEmpty() ? message : QStringLiteral("%1 (%2)").arg(message, reason);
}

}  // namespace tresoria::db
