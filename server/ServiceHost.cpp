/*
 * Runs the service's lifecycle. start reads the INI settings, removes leftover put files, builds a
 * ServerContext and a RemoteServer that logs each connection, then listens and tells systemd it is
 * ready. pause stops the listener but keeps the context and the server, so resume can listen again
 * on the address and port of the last start. stop and the destructor drop both. start and resume
 * report each failure to the event log and the log file; start also keeps the text for
 * startFailure. server_ is always released before context_, the object it was built from.
 */
#include "server/ServiceHost.h"

#include "common/Database.h"
#include "common/KeyFile.h"
#include "server/RemoteServer.h"
#include "server/ServerConfig.h"
#include "server/ServerMethods.h"
#include "systemd/SystemdAccess.h"

#include <QDir>

namespace tresoria::server {

// The log file is kLogFileName inside the layout's log folder.
ServiceHost::ServiceHost(const ServerLayout& layout, EventLog& events, SystemdAccess& systemd)
    : layout_(layout),
      log_(QDir(layout.logFolder).filePath(QString::fromLatin1(kLogFileName)), events),
      events_(events),
      systemd_(systemd) {}

ServiceHost::~ServiceHost() {
  // Releases the listener and the context even if stop was never called.
  stop();
}

void ServiceHost::WriteLog(const QString& text) {
  log_.WriteLog(text);
}

void ServiceHost::WriteEventLog(const QString& text, std::uint16_t eventId) {
  events_.WriteEventLog(text, eventId);
}

void ServiceHost::logConnection(const QString& address, quint16 port) {
  WriteLog(QStringLiteral("Connection from IP address = ") + address + QLatin1Char(':') +
           QString::number(port));
}

bool ServiceHost::isListening() const {
  return server_ != nullptr && server_->isListening();
}

void ServiceHost::startListening() {
  // Checked here so that both start and resume refuse a bad port; a port of 0 read from the INI
  // file throws "The port 0 is outside 1 to 65535."
  if (port_ < 1 || port_ > 65535) {
    throw ListenError(QStringLiteral("The port %1 is outside 1 to 65535.").arg(port_));
  }
  // Uses listenAddress_, which stays Any unless setListenAddress or a BINDADDRESS changed it.
  server_->start(listenAddress_, port_);
}

bool ServiceHost::start() {
  // Cleared first, so a start that succeeds leaves startFailure() empty.
  startFailure_.clear();
  try {
    const ServerConfig config = ReadServerConfig(layout_.iniPath);
    databasePath_ = config.databasePath;
    port_ = config.port;
    // An empty BINDADDRESS keeps whatever address was already set.
    if (!config.bindAddress.isEmpty()) {
      listenAddress_ = QHostAddress(config.bindAddress);
    }
  } catch (const ConfigError& error) {
    WriteEventLog(error.eventText(), kEventId);
    WriteLog(error.logText());
    startFailure_ = error.logText();
    return false;
  }
  // Runs before the context opens the database; each removed file gets its own log line.
  for (const QString& stale : RemoveStalePutFiles(databasePath_)) {
    WriteLog(QStringLiteral("Removed the unfinished put file ") + stale);
  }
  try {
    // The old server goes before make_unique replaces the context it was built from.
    server_.reset();
    context_ = std::make_unique<ServerContext>(databasePath_, ReadPassphrase(databasePath_), log_,
                                               events_);
    // The limits are copied in before the server is built on this context.
    context_->limits = limits_;
    server_ = std::make_unique<RemoteServer>(
        *context_, [this](const QString& address, quint16 port) { logConnection(address, port); });
    // A ListenError from here lands in the std::exception handler below.
    startListening();
  } catch (const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    WriteEventLog(message, kEventId);
    WriteLog(QStringLiteral("Error! ") + message);
    startFailure_ = QStringLiteral("Error! ") + message;
    // A failed listen leaves no server, so isListening() is false and resume() returns false.
    server_.reset();
    return false;
  }
  WriteLog(QStringLiteral("TresoriaServer is started and waiting for requests on port: ") +
           QString::number(port_));
  // systemd only hears READY once the port is actually listening.
  systemd_.notifyReady();
  return true;
}

void ServiceHost::stop() {
  server_.reset();
  context_.reset();
}

void ServiceHost::pause() {
  // Without a server there is nothing to pause, so no status is sent either.
  if (server_) {
    server_->stop();
    systemd_.notifyStatus(QString::fromLatin1(kPausedStatus));
  }
}

bool ServiceHost::resume() {
  if (!server_) {
    return false;
  }
  try {
    // Listens again with the address and port kept from the last start.
    startListening();
  } catch (const ListenError& error) {
    WriteEventLog(error.text(), kEventId);
    WriteLog(QStringLiteral("Error! ") + error.text());
    return false;
  }
  systemd_.notifyStatus(QString::fromLatin1(kRunningStatus));
  return true;
}

}  // namespace tresoria::server
