#pragma once

// Everything the program asks of systemd, in one small interface: tests use a
// stand-in, since the build machines run no systemd.

#include "Error.h"

#include <QString>

#include <stdexcept>

namespace tresoria::server {

class SystemdError : public Error {
 public:
  using Error::Error;
};

class SystemdAccess {
 public:
  virtual ~SystemdAccess() = default;
  // Each throws SystemdError with a text fit to show.
  virtual void writeUnit(const QString& unitName, const QString& unitText) = 0;
  virtual void removeUnit(const QString& unitName) = 0;
  virtual void reload() = 0;
  virtual void enableNow(const QString& unitName) = 0;
  virtual void disableNow(const QString& unitName) = 0;
  // Tells the service manager that start-up is done; a no-op outside systemd.
  virtual void notifyReady() = 0;
};

// The real thing: unit files in /etc/systemd/system, systemctl, sd_notify.
class SystemctlAccess final : public SystemdAccess {
 public:
  void writeUnit(const QString& unitName, const QString& unitText) override;
  void removeUnit(const QString& unitName) override;
  void reload() override;
  void enableNow(const QString& unitName) override;
  void disableNow(const QString& unitName) override;
  void notifyReady() override;
};

}  // namespace tresoria::server
