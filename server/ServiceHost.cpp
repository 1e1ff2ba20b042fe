#include "server/ServiceHost.h"

#include "common/Database.h"
#include "common/KeyFile.h"
#include "server/RemoteServer.h"
#include "server/ServerConfig.h"
#include "server/ServerMethods.h"
#include "systemd/SystemdAccess.h"

#include <QDir>

namespace tresoria::server {

ServiceHost::ServiceHost(const ServerLayout& layout, EventLog& events, SystemdAccess& systemd)
    : layout_(layout),
      log_(QDir(layout.logFolder).filePath(QString::fromLatin1(kLogFileName)), events),
      events_(events),
      systemd_(systemd) {}

ServiceHost::~ServiceHost() {
  DoStop();
}

void ServiceHost::WriteLog(const QString& text) {
  log_.WriteLog(text);
}

void ServiceHost::WriteEventLog(const QString& text, std::uint16_t eventId) {
  events_.WriteEventLog(text, eventId);
}

void ServiceHost::DSServer1Connect(const QString& address, quint16 port) {
  WriteLog(QStringLiteral("Connection from IP address = ") + address + QLatin1Char(':') +
           QString::number(port));
}

bool ServiceHost::isListening() const {
  return DSServer1_ != nullptr && DSServer1_->isListening();
}

void ServiceHost::startListening() {
  if (DSPORT_ < 1 || DSPORT_ > 65535) {
    throw ListenError(QStringLiteral("The port %1 is outside 1 to 65535.").arg(DSPORT_));
  }
  DSServer1_->start(listenAddress_, DSPORT_);
}

bool ServiceHost::ServiceStart() {
  startFailure_.clear();
  try {
    const ServerConfig config = ReadServerConfig(layout_.iniPath);
    DatabaseName_ = config.databasePath;
    DSPORT_ = config.port;
    if (!config.bindAddress.isEmpty()) {
      listenAddress_ = QHostAddress(config.bindAddress);
    }
  } catch (const ConfigError& error) {
    WriteEventLog(error.eventText(), kEventId);
    WriteLog(error.logText());
    startFailure_ = error.logText();
    return false;
  }
  for (const QString& stale : RemoveStalePutFiles(DatabaseName_)) {
    WriteLog(QStringLiteral("Removed the unfinished put file ") + stale);
  }
  try {
    DSServer1_.reset();
    context_ = std::make_unique<ServerContext>(DatabaseName_, ReadPassphrase(DatabaseName_), log_,
                                               events_);
    context_->limits = limits_;
    DSServer1_ = std::make_unique<RemoteServer>(
        *context_,
        [this](const QString& address, quint16 port) { DSServer1Connect(address, port); });
    startListening();
  } catch (const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    WriteEventLog(message, kEventId);
    WriteLog(QStringLiteral("Error! ") + message);
    startFailure_ = QStringLiteral("Error! ") + message;
    DSServer1_.reset();
    return false;
  }
  WriteLog(QStringLiteral("TresoriaServer is started and waiting for requests on port: ") +
           QString::number(DSPORT_));
  systemd_.notifyReady();
  return true;
}

void ServiceHost::DoStop() {
  DSServer1_.reset();
  context_.reset();
}

void ServiceHost::DoPause() {
  if (DSServer1_) {
    DSServer1_->stop();
    systemd_.notifyStatus(QString::fromLatin1(kPausedStatus));
  }
}

bool ServiceHost::DoContinue() {
  if (!DSServer1_) {
    return false;
  }
  try {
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
