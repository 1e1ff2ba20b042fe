#pragma once

// The text log "TresoriaServer.log" beside the program: one "date time<TAB>text"
// line per entry, appended under a lock because every connection thread writes.

#include "server/EventLog.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <mutex>

namespace tresoria::server {

inline constexpr auto kLogFileName = "TresoriaServer.log";

// A client looping on connect writes lines for as long as it likes: the file
// moves aside at this size, and this many moved files are kept (".1" newest).
inline constexpr qint64 kLogRotateBytes = 8 * 1024 * 1024;
inline constexpr int kLogFilesKept = 3;

class ServerLog {
 public:
  // `journal` takes the entries that the file cannot.
  ServerLog(const QString& path, EventLog& journal, qint64 rotateBytes = kLogRotateBytes)
      : path_(path), journal_(journal), rotateBytes_(rotateBytes) {}

  // Never throws: an entry the file cannot take goes to the journal with the
  // reason, and whatever the server was doing goes on as it would have.
  void WriteLog(const QString& text) noexcept;
  QString path() const { return path_; }

 private:
  void rotateIfFull();

  QString path_;
  EventLog& journal_;
  qint64 rotateBytes_;
  std::mutex mutex_;
};

// The date in the locale's short format and the time in its long format
// (without the time zone); at exactly midnight the time is left out.
QString LogTimeText(const QDateTime& localTime);

}  // namespace tresoria::server
