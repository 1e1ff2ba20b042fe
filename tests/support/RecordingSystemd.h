#pragma once

// Stands in for systemd, which these machines do not run: records every call,
// keeps which unit files lie there and which are enabled, answers status with
// the state a test sets, and fails the call it is told to. With `running`
// false it acts as systemctl does on a machine without systemd: unit files can
// still be written and removed, every other request fails.

#include "systemd/SystemdAccess.h"

#include <QStringList>

namespace tresoria::test {

class RecordingSystemd final : public SystemdAccess {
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

  QStringList calls;
  bool running = true;
  ServiceState state = ServiceState::NotInstalled;  // Unreachable while not running
  QString unitText;
  QStringList unitFiles;
  QStringList enabledUnits;
  QString failingCall;  // this call throws, e.g. "enableNow"

 private:
  void record(const QString& call);
  void ask(const QString& call);
};

}  // namespace tresoria::test
