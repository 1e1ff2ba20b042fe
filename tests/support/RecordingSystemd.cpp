#include "RecordingSystemd.h"

namespace tresoria::test {

void RecordingSystemd::record(const QString& call) {
  calls << call;
  if (call.startsWith(failingCall + QLatin1Char(' ')) || call == failingCall) {
    if (!failingCall.isEmpty()) {
      throw SystemdError(QStringLiteral("%1 failed").arg(failingCall));
    }
  }
}

void RecordingSystemd::writeUnit(const QString& unitName, const QString& text) {
  record(QStringLiteral("writeUnit ") + unitName);
  unitText = text;
}

void RecordingSystemd::removeUnit(const QString& unitName) {
  record(QStringLiteral("removeUnit ") + unitName);
}

void RecordingSystemd::reload() {
  record(QStringLiteral("reload"));
}

void RecordingSystemd::enableNow(const QString& unitName) {
  record(QStringLiteral("enableNow ") + unitName);
}

void RecordingSystemd::disableNow(const QString& unitName) {
  record(QStringLiteral("disableNow ") + unitName);
}

void RecordingSystemd::start(const QString& unitName) {
  record(QStringLiteral("start ") + unitName);
}

void RecordingSystemd::stop(const QString& unitName) {
  record(QStringLiteral("stop ") + unitName);
}

ServiceState RecordingSystemd::status(const QString& unitName) {
  record(QStringLiteral("status ") + unitName);
  return state;
}

void RecordingSystemd::notifyReady() {
  record(QStringLiteral("notifyReady"));
}

void RecordingSystemd::notifyStatus(const QString& status) {
  record(QStringLiteral("notifyStatus ") + status);
}

}  // namespace tresoria::test
