/*
 * Talks to systemd for both the server and its configurator. reachable asks sd_booted, and start
 * and stop queue requests without waiting. status runs `systemctl show` and hands the output to
 * ServiceStateFromShow. notifyStatus lets the server publish kPausedStatus, the only thing that
 * tells Paused from Running. RunSystemctl returns the child's output so that status can parse it.
 */
#include "systemd/SystemdAccess.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>

#include <systemd/sd-daemon.h>

namespace tresoria {

namespace {

constexpr auto kUnitFolder = "/etc/systemd/system";

QString UnitPath(const QString& unitName) {
  return QDir(QString::fromLatin1(kUnitFolder)).filePath(unitName);
}

// Arguments go straight to the program, never through a shell. Returns what
// it printed.
QString RunSystemctl(const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("systemctl"), arguments);
  // Waits at most 60 seconds; a timeout or a failed launch is described by QProcess's error
  // string.
  if (!process.waitForFinished(60000)) {
    throw SystemdError(QStringLiteral("systemctl %1: %2")
                           .arg(arguments.join(QLatin1Char(' ')), process.errorString()));
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw SystemdError(QStringLiteral("systemctl %1: %2")
                           .arg(arguments.join(QLatin1Char(' ')),
                                QString::fromLocal8Bit(process.readAll()).trimmed()));
  }
  // Output is read only after a clean exit; the failure branch uses it as the error text instead.
  return QString::fromUtf8(process.readAll());
}

}  // namespace

// Turns the output into a state. For "LoadState=loaded\nActiveState=active\nStatusText=Paused." it
// returns Paused, and with any other StatusText it returns Running.
ServiceState ServiceStateFromShow(const QString& output) {
  QString load;
  QString active;
  QString status;
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    // Each line is split at its first '=', so a value that contains '=' keeps it; lines without
    // one are skipped.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) {
      continue;
    }
    const QString name = line.left(equals);
    // Trimming removes surrounding spaces and any trailing carriage return from the value.
    const QString value = line.mid(equals + 1).trimmed();
    if (name == QLatin1String("LoadState")) {
      load = value;
    } else if (name == QLatin1String("ActiveState")) {
      active = value;
    } else if (name == QLatin1String("StatusText")) {
      status = value;
    }
  }
  // Empty output, or output missing either property, counts as systemd not answering.
  if (load.isEmpty() || active.isEmpty()) {
    return ServiceState::Unreachable;
  }
  // Checked before ActiveState, so a unit that systemd cannot find never reads as Stopped.
  if (load == QLatin1String("not-found")) {
    return ServiceState::NotInstalled;
  }
  // Reloading still counts as up; only the paused status text marks a pause, and any other text,
  // including none, means Running.
  if (active == QLatin1String("active") || active == QLatin1String("reloading")) {
    return status == QLatin1String(kPausedStatus) ? ServiceState::Paused : ServiceState::Running;
  }
  if (active == QLatin1String("activating")) {
    return ServiceState::Starting;
  }
  if (active == QLatin1String("deactivating")) {
    return ServiceState::Stopping;
  }
  // Also the result for any ActiveState value not matched above.
  return ServiceState::Stopped;  // inactive, failed, maintenance
}

bool SystemctlAccess::reachable() {
  // sd_booted returns a negative value on error, which counts as not reachable.
  return sd_booted() > 0;
}

void SystemctlAccess::writeUnit(const QString& unitName, const QString& unitText) {
  QSaveFile file(UnitPath(unitName));
  const QByteArray bytes = unitText.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw SystemdError(
        QStringLiteral("Cannot write \"%1\": %2").arg(UnitPath(unitName), file.errorString()));
  }
  QFile::setPermissions(UnitPath(unitName),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Returns false rather than throwing when the file is absent, so callers can tell "not installed"
// apart from a removal that failed.
bool SystemctlAccess::removeUnit(const QString& unitName) {
  QFile file(UnitPath(unitName));
  if (!file.exists()) {
    return false;
  }
  if (!file.remove()) {
    throw SystemdError(
        QStringLiteral("Cannot remove \"%1\": %2").arg(UnitPath(unitName), file.errorString()));
  }
  return true;
}

void SystemctlAccess::reload() {
  RunSystemctl({QStringLiteral("daemon-reload")});
}

void SystemctlAccess::enableNow(const QString& unitName) {
  RunSystemctl({QStringLiteral("enable"), QStringLiteral("--now"), unitName});
}

void SystemctlAccess::disableNow(const QString& unitName) {
  RunSystemctl({QStringLiteral("disable"), QStringLiteral("--now"), unitName});
}

void SystemctlAccess::start(const QString& unitName) {
  // --no-block returns as soon as systemd has queued the job.
  RunSystemctl({QStringLiteral("start"), QStringLiteral("--no-block"), unitName});
}

void SystemctlAccess::stop(const QString& unitName) {
  RunSystemctl({QStringLiteral("stop"), QStringLiteral("--no-block"), unitName});
}

ServiceState SystemctlAccess::status(const QString& unitName) {
  // Without systemd as init, systemctl is not run at all.
  if (!reachable()) {
    return ServiceState::Unreachable;
  }
  try {
    return ServiceStateFromShow(
        RunSystemctl({QStringLiteral("show"),
                      QStringLiteral("--property=LoadState,ActiveState,StatusText"), unitName}));
  } catch (const SystemdError&) {
    // Any failure, including a timeout or a nonzero exit, is reported as Unreachable instead of
    // thrown.
    return ServiceState::Unreachable;
  }
}

void SystemctlAccess::notifyReady() {
  sd_notify(0, "READY=1");
}

void SystemctlAccess::notifyStatus(const QString& status) {
  // Sends "STATUS=" plus the UTF-8 text; "STATUS=Paused." is what ServiceStateFromShow later reads
  // back as Paused.
  sd_notify(0, (QByteArrayLiteral("STATUS=") + status.toUtf8()).constData());
}

}  // namespace tresoria
