/*
 * Implements SystemctlAccess. Unit files are written and removed directly under
 * /etc/systemd/system, reload, enable and disable run systemctl as a child process, and readiness
 * goes through sd_notify. Every failure becomes a SystemdError naming the command or path and the
 * reason.
 */
#include "SystemdAccess.h"

#include <QDir>
#include <QProcess>
#include <QSaveFile>

#include <systemd/sd-daemon.h>

namespace tresoria::server {

namespace {

constexpr auto kUnitFolder = "/etc/systemd/system";

QString UnitPath(const QString& unitName) {
  return QDir(QString::fromLatin1(kUnitFolder)).filePath(unitName);
}

// Arguments go straight to the program, never through a shell.
void RunSystemctl(const QStringList& arguments) {
  // Merging the channels lets the error text include what systemctl wrote to stderr.
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("systemctl"), arguments);
  // Waits at most 60 seconds; a timeout or a failed launch is described by QProcess's own error
  // string.
  if (!process.waitForFinished(60000)) {
    throw SystemdError(QStringLiteral("systemctl %1: %2")
                           .arg(arguments.join(QLatin1Char(' ')), process.errorString()));
  }
  // A crash or a nonzero exit reports systemctl's trimmed output, as in "systemctl enable --now
  // NAME: reason".
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw SystemdError(QStringLiteral("systemctl %1: %2")
                           .arg(arguments.join(QLatin1Char(' ')),
                                QString::fromLocal8Bit(process.readAll()).trimmed()));
  }
}

}  // namespace

void SystemctlAccess::writeUnit(const QString& unitName, const QString& unitText) {
  // QSaveFile writes to a temporary file and renames it on commit, so a failed write keeps any
  // earlier unit file intact.
  QSaveFile file(UnitPath(unitName));
  const QByteArray bytes = unitText.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw SystemdError(
        QStringLiteral("Cannot write \"%1\": %2").arg(UnitPath(unitName), file.errorString()));
  }
  // After the commit the unit is owner-writable and readable by everyone (0644).
  QFile::setPermissions(UnitPath(unitName),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void SystemctlAccess::removeUnit(const QString& unitName) {
  QFile file(UnitPath(unitName));
  // A unit file that is already gone is not an error.
  if (file.exists() && !file.remove()) {
    throw SystemdError(
        QStringLiteral("Cannot remove \"%1\": %2").arg(UnitPath(unitName), file.errorString()));
  }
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

void SystemctlAccess::notifyReady() {
  // The result is ignored; outside systemd the call changes nothing.
  sd_notify(0, "READY=1");
}

}  // namespace tresoria::server
