#pragma once

// Everything the server and its configurator ask of systemd, in one small
// interface: tests use a stand-in, since the build machines run no systemd.

#include "common/Error.h"

#include <QString>

namespace tresoria {

class SystemdError : public Error {
 public:
  using Error::Error;
};

// A service's state as the configurator shows it. The server tells systemd
// that it is paused through its status text, kPausedStatus.
enum class ServiceState {
  NotInstalled,
  Unreachable,  // systemd could not be asked
  Stopped,
  Starting,
  Stopping,
  Running,
  Continuing,
  Pausing,
  Paused,
};

// The server's unit, as its installer writes it and the configurator controls it.
inline constexpr auto kServerUnitName = "TresoriaServerMng.service";

inline constexpr auto kPausedStatus = "Paused.";
inline constexpr auto kRunningStatus = "Waiting for requests.";

// The state told by the output of `systemctl show` with the properties
// LoadState, ActiveState and StatusText, one "Name=value" per line.
ServiceState ServiceStateFromShow(const QString& output);

class SystemdAccess {
 public:
  virtual ~SystemdAccess() = default;
  // Whether systemd runs as the init system: without it every request below
  // but writeUnit and removeUnit fails.
  virtual bool reachable() = 0;
  // Each throws SystemdError with a text fit to show.
  virtual void writeUnit(const QString& unitName, const QString& unitText) = 0;
  // False when there was no unit file.
  virtual bool removeUnit(const QString& unitName) = 0;
  virtual void reload() = 0;
  virtual void enableNow(const QString& unitName) = 0;
  virtual void disableNow(const QString& unitName) = 0;
  // Asks for a start or stop and returns once the request is queued.
  virtual void start(const QString& unitName) = 0;
  virtual void stop(const QString& unitName) = 0;
  // Never throws: a systemd that cannot be asked gives Unreachable.
  virtual ServiceState status(const QString& unitName) = 0;

  // Tell the service manager that start-up is done, and what the service is
  // doing; no-ops outside systemd.
  virtual void notifyReady() = 0;
  virtual void notifyStatus(const QString& status) = 0;
};

// The real thing: unit files in /etc/systemd/system, systemctl, sd_notify.
class SystemctlAccess final : public SystemdAccess {
 public:
  bool reachable() override;
  void writeUnit(const QString& unitName, const QString& unitText) override;
  bool removeUnit(const QString& unitName) override;
  void reload() override;
  void enableNow(const QString& unitName) override;
  void disableNow(const QString& unitName) override;
  void start(const QString& unitName) override;
  void stop(const QString& unitName) override;
  ServiceState status(const QString& unitName) override;
  void notifyReady() override;
  void notifyStatus(const QString& status) override;
};

}  // namespace tresoria
