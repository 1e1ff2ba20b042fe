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
  // Connections in their TLS handshake, not yet shown to hold the key, in all
  // and from one address.
  int maxPreLogin = 16;
  int maxPreLoginPerAddress = 4;
  // A client on loopback or a LAN finishes its TLS handshake within milliseconds;
  // a second leaves room for a lost packet sent again (Linux resends after
  // 200 ms at the least), and keeps a silent connection from holding a
  // pre-login slot for long. Counted from the connection's arrival.
  std::chrono::milliseconds tlsHandshakeTimeout{1000};
  // From the end of the TLS handshake to the login's last byte.
  std::chrono::milliseconds loginTimeout{10000};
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
