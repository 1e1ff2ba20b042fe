#pragma once

// Stands in for systemd, which these machines do not run: records every call,
// answers status with the state a test sets, and fails the call it is told to.

#include "SystemdAccess.h"

#include <QStringList>

namespace tresoria::test {

class RecordingSystemd final : public SystemdAccess {
 public:
  void writeUnit(const QString& unitName, const QString& unitText) override;
  void removeUnit(const QString& unitName) override;
  void reload() override;
  void enableNow(const QString& unitName) override;
  void disableNow(const QString& unitName) override;
  void start(const QString& unitName) override;
  void stop(const QString& unitName) override;
  ServiceState status(const QString& unitName) override;
  void notifyReady() override;
  void notifyStatus(const QString& status) override;

  QStringList calls;
  ServiceState state = ServiceState::NotInstalled;
  QString unitText;
  QString failingCall;  // this call throws, e.g. "enableNow"

 private:
  void record(const QString& call);
};

}  // namespace tresoria::test
