/*
 * Every call first goes through record, which appends it to calls and throws when it matches
 * failingCall. Requests that need a live systemd then go through ask, which also throws while
 * running is false. Unit-file writes and removals, reachable, status and the notifications use
 * record alone, so they still work with systemd down.
 */
#include "RecordingSystemd.h"

namespace tresoria::test {

void RecordingSystemd::record(const QString& call) {
  calls << call;
  // A call matches when its whole text equals failingCall or its first word does: failingCall
  // "enableNow" fails "enableNow x" but not "enableNowAll x".
  if (call.startsWith(failingCall + QLatin1Char(' ')) || call == failingCall) {
    // An empty failingCall would match an empty call or one starting with a space, so this keeps
    // empty meaning that nothing fails.
    if (!failingCall.isEmpty()) {
      throw SystemdError(QStringLiteral("%1 failed").arg(failingCall));
    }
  }
}

void RecordingSystemd::ask(const QString& call) {
  record(call);
  if (!running) {
    throw SystemdError(QStringLiteral("%1: systemd is not running").arg(call));
  }
}

bool RecordingSystemd::reachable() {
  record(QStringLiteral("reachable"));
  return running;
}

void RecordingSystemd::writeUnit(const QString& unitName, const QString& text) {
  record(QStringLiteral("writeUnit ") + unitName);
  unitText = text;
  // Writing the same unit twice replaces the kept text but lists the unit once.
  if (!unitFiles.contains(unitName)) {
    unitFiles << unitName;
  }
}

bool RecordingSystemd::removeUnit(const QString& unitName) {
  record(QStringLiteral("removeUnit ") + unitName);
  return unitFiles.removeAll(unitName) > 0;
}

void RecordingSystemd::reload() {
  ask(QStringLiteral("reload"));
}

// systemctl links or unlinks the unit for boot on its own, before it asks
// systemd to start or stop it; so that part holds when the rest fails.
void RecordingSystemd::enableNow(const QString& unitName) {
  // Only a unit whose file was written gets enabled, and enabling it again lists it once.
  if (unitFiles.contains(unitName) && !enabledUnits.contains(unitName)) {
    enabledUnits << unitName;
  }
  ask(QStringLiteral("enableNow ") + unitName);
}

void RecordingSystemd::disableNow(const QString& unitName) {
  enabledUnits.removeAll(unitName);
  ask(QStringLiteral("disableNow ") + unitName);
}

void RecordingSystemd::start(const QString& unitName) {
  ask(QStringLiteral("start ") + unitName);
}

void RecordingSystemd::stop(const QString& unitName) {
  ask(QStringLiteral("stop ") + unitName);
}

ServiceState RecordingSystemd::status(const QString& unitName) {
  record(QStringLiteral("status ") + unitName);
  return running ? state : ServiceState::Unreachable;
}

void RecordingSystemd::notifyReady() {
  record(QStringLiteral("notifyReady"));
}

void RecordingSystemd::notifyStatus(const QString& status) {
  record(QStringLiteral("notifyStatus ") + status);
}

}  // namespace tresoria::test
