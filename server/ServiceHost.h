#pragma once

// The service object: reads the settings at start, runs the remote-method server
// and answers stop, pause and continue. Plain class; main() wires it to signals.

#include "ini/ServerLayout.h"
#include "server/EventLog.h"
#include "server/ServerContext.h"
#include "server/ServerLog.h"

#include <QHostAddress>
#include <QString>

#include <memory>

namespace tresoria {
class SystemdAccess;
}

namespace tresoria::server {

class RemoteServer;

inline constexpr auto kServiceName = "TresoriaServerMng";

class ServiceHost {
 public:
  // `layout` names the INI file and the log's folder (ChooseServerLayout).
  ServiceHost(const ServerLayout& layout, EventLog& events, SystemdAccess& systemd);
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  // Reads the INI file and starts listening. False after a failed check or a
  // listener that cannot start, each reported to the journal and the log file,
  // and kept for startFailure().
  bool start();
  // Why the last start failed, as the log file has it; empty after a good one.
  QString startFailure() const { return startFailure_; }
  void stop();
  void pause();
  // False when the listener cannot start again (reported like a start error).
  bool resume();

  void WriteLog(const QString& text);
  void WriteEventLog(const QString& text, std::uint16_t eventId);
  void logConnection(const QString& address, quint16 port);

  // Tests listen on the loopback address and shorten the limits; a BINDADDRESS
  // in the INI file wins over the address set here.
  void setListenAddress(const QHostAddress& address) { listenAddress_ = address; }
  void setLimits(const ServerLimits& limits) { limits_ = limits; }

  QString databasePath() const { return databasePath_; }
  int port() const { return port_; }
  bool isListening() const;

 private:
  void startListening();

  ServerLayout layout_;
  ServerLog log_;
  EventLog& events_;
  SystemdAccess& systemd_;
  QHostAddress listenAddress_{QHostAddress::Any};
  ServerLimits limits_;
  QString databasePath_;
  int port_ = 0;
  QString startFailure_;
  std::unique_ptr<ServerContext> context_;
  std::unique_ptr<RemoteServer> server_;
};

}  // namespace tresoria::server
