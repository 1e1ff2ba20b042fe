#pragma once

// The text log "TresoriaServer.log" beside the program: one "date time<TAB>text"
// line per entry, appended under a lock because every connection thread writes.

#include "EventLog.h"

#include <QDateTime>
#include <QString>

#include <mutex>

namespace tresoria::server {

inline constexpr auto kLogFileName = "TresoriaServer.log";

class ServerLog {
 public:
  // `journal` takes the entries that the file cannot.
  ServerLog(const QString& path, EventLog& journal) : path_(path), journal_(journal) {}

  // Never throws: an entry the file cannot take goes to the journal with the
  // reason, and whatever the server was doing goes on as it would have.
  void WriteLog(const QString& text) noexcept;
  QString path() const { return path_; }

 private:
  QString path_;
  EventLog& journal_;
  std::mutex mutex_;
};

// The date in the locale's short format and the time in its long format
// (without the time zone); at exactly midnight the time is left out.
QString LogTimeText(const QDateTime& localTime);

}  // namespace tresoria::server
