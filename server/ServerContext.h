#pragma once

// What the login check, the remote methods and the connection threads share:
// the database they serve, the writers, the put lock and the limits.

#include "common/Clock.h"
#include "common/DerivedKeys.h"
#include "server/EventLog.h"
#include "server/ServerLog.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tresoria::server {

struct ServerLimits {
  int maxConnections = 32;
  // Connections that have not logged in yet, in all and from one address.
  int maxPreLogin = 16;
  int maxPreLoginPerAddress = 4;
  std::chrono::milliseconds handshakeTimeout{10000};
  std::chrono::milliseconds idleTimeout{30000};
  std::int64_t maxDatabaseBytes = std::int64_t{4} << 30;
};

struct ServerContext {
  ServerContext(const QString& databasePath, const QString& passphrase, ServerLog& log,
                EventLog& events)
      : databasePath(databasePath),
        passphrase(passphrase),
        keys(passphrase),
        log(log),
        events(events) {}

  // An error goes to the journal and, after "Error! ", to the log file.
  void reportError(const QString& message) {
    events.WriteEventLog(message, kEventId);
    log.WriteLog(QStringLiteral("Error! ") + message);
  }

  const QString databasePath;
  const QString passphrase;
  // A login opens the file with its key derived once, not at every login.
  db::DerivedKeys keys;
  ServerLog& log;
  EventLog& events;
  ServerLimits limits;
  // Dates a put's dated copy, and times the waits before a login.
  const Clock* clock = &Clock::System();
  // One put at a time; gets and logins do not take it.
  std::mutex putLock;
};

}  // namespace tresoria::server
