#pragma once

// The text log "TresoriaServer.log" beside the program: one "date time<TAB>text"
// line per entry, appended under a lock because every connection thread writes.

#include "Error.h"

#include <QDateTime>
#include <QString>

#include <mutex>
#include <stdexcept>

namespace tresoria::server {

inline constexpr auto kLogFileName = "TresoriaServer.log";

class LogError : public Error {
 public:
  using Error::Error;
};

class ServerLog {
 public:
  explicit ServerLog(const QString& path) : path_(path) {}

  // A log file that cannot be opened or created throws LogError; a failed write
  // loses the entry and nothing more.
  void WriteLog(const QString& text);
  QString path() const { return path_; }

 private:
  QString path_;
  std::mutex mutex_;
};

// The date in the locale's short format and the time in its long format
// (without the time zone); at exactly midnight the time is left out.
QString LogTimeText(const QDateTime& localTime);

}  // namespace tresoria::server
