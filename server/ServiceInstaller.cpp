#include "server/ServiceInstaller.h"

#include "server/ServerConfig.h"
#include "systemd/SystemdAccess.h"

#include <QDir>
#include <QFileInfo>

namespace tresoria::server {

namespace {

// Quoted for systemd's word splitting; "%" would start a specifier.
QString UnitWord(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
  escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

const QString kNotInstalled = QStringLiteral("The service TresoriaServerMng was not installed: ");
const QString kNotRemoved = QStringLiteral("The service TresoriaServerMng was not removed: ");
const QString kNoSystemd = QStringLiteral("systemd is not running on this machine.");

// A failed install leaves no unit behind. `enable --now` links the unit for
// boot before it starts it, so a refused start is undone by a disable. Returns
// what could not be undone, a line each.
QString TakeBackUnit(SystemdAccess& systemd, bool reloaded) {
  const QString unit = QString::fromLatin1(kUnitName);
  QString left;
  if (reloaded) {
    try {
      systemd.disableNow(unit);
    } catch (const SystemdError& error) {
      left += QStringLiteral("\nIt could not be disabled again: ") + error.text();
    }
  }
  try {
    systemd.removeUnit(unit);
  } catch (const SystemdError& error) {
    return left + QStringLiteral("\nIts unit file could not be removed: ") + error.text();
  }
  if (reloaded) {
    try {
      systemd.reload();
    } catch (const SystemdError& error) {
      left +=
          QStringLiteral("\nsystemd may still know it until it reloads its units: ") + error.text();
    }
  }
  return left;
}

bool PackageHasUnit(const InstallerFolders& folders) {
  for (const QString& folder : folders.packageUnits) {
    if (QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(kUnitName)))) {
      return true;
    }
  }
  return false;
}

}  // namespace

QString ServiceUnitText(const QString& programPath, const QStringList& writableFolders) {
  QStringList writable;
  for (const QString& folder : writableFolders) {
    if (!writable.contains(UnitWord(folder))) {
      writable << UnitWord(folder);
    }
  }
  return QStringLiteral(
             "[Unit]\n"
             "Description=Tresoria replicator server.\n"
             "After=network.target\n"
             "\n"
             "[Service]\n"
             "Type=notify\n"
             "ExecStart=%1\n"
             "ProtectSystem=strict\n"
             "ReadWritePaths=%2\n"
             "ProtectHome=read-only\n"
             "PrivateTmp=yes\n"
             "PrivateDevices=yes\n"
             "NoNewPrivileges=yes\n"
             // Root without CAP_DAC_OVERRIDE could not read a key file that the
             // client's owner copied in under their own name (mode 0600), and
             // without CAP_CHOWN a put would hand that owner's file to root.
             "CapabilityBoundingSet=CAP_NET_BIND_SERVICE CAP_DAC_OVERRIDE CAP_CHOWN\n"
             "UMask=0077\n"
             "ProtectKernelTunables=yes\n"
             "ProtectKernelModules=yes\n"
             "ProtectKernelLogs=yes\n"
             "ProtectControlGroups=yes\n"
             "ProtectClock=yes\n"
             "ProtectHostname=yes\n"
             "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n"
             "RestrictNamespaces=yes\n"
             "RestrictRealtime=yes\n"
             "RestrictSUIDSGID=yes\n"
             "LockPersonality=yes\n"
             "SystemCallArchitectures=native\n"
             "\n"
             "[Install]\n"
             "WantedBy=multi-user.target\n")
      .arg(UnitWord(programPath), writable.join(QLatin1Char(' ')));
}

InstallOutcome InstallService(SystemdAccess& systemd, const QString& programPath,
                              const InstallerFolders& folders) {
  const QString unit = QString::fromLatin1(kUnitName);
  if (PackageHasUnit(folders)) {
    return {true, QString::fromLatin1(kManagedByPackage)};
  }
  if (!systemd.reachable()) {
    return {false, kNotInstalled + kNoSystemd};
  }
  const ServerLayout layout =
      ChooseServerLayout(QFileInfo(programPath).absolutePath(), folders.system);
  // The sandbox can only open a folder that is there.
  if (layout.installed && !QDir().mkpath(layout.logFolder)) {
    return {false,
            kNotInstalled + QStringLiteral("Cannot make the folder \"%1\".").arg(layout.logFolder)};
  }
  QStringList writable{layout.logFolder};
  try {
    const ServerConfig config = ReadServerConfig(layout.iniPath);
    writable << QFileInfo(config.databasePath).absolutePath();
  } catch (const ConfigError&) {
    // Without settings the service cannot start anyway; it reports that itself.
  }
  try {
    systemd.writeUnit(unit, ServiceUnitText(programPath, writable));
  } catch (const SystemdError& error) {
    return {false, kNotInstalled + error.text()};
  }
  bool reloaded = false;
  try {
    systemd.reload();
    reloaded = true;
    systemd.enableNow(unit);
  } catch (const SystemdError& error) {
    return {false, kNotInstalled + error.text() + TakeBackUnit(systemd, reloaded)};
  }
  return {true, QStringLiteral("The service TresoriaServerMng is installed and started.")};
}

InstallOutcome UninstallService(SystemdAccess& systemd, const InstallerFolders& folders) {
  const QString unit = QString::fromLatin1(kUnitName);
  if (PackageHasUnit(folders)) {
    return {true, QString::fromLatin1(kManagedByPackage)};
  }
  const bool reachable = systemd.reachable();
  try {
    systemd.disableNow(unit);
  } catch (const SystemdError& error) {
    if (reachable) {
      return {false, kNotRemoved + error.text()};
    }
    // Without systemd, systemctl still drops the boot links before it fails
    // to stop the service.
  }
  try {
    const bool removed = systemd.removeUnit(unit);
    if (!reachable && !removed) {
      return {false, kNotRemoved + QStringLiteral("it is not installed.")};
    }
    if (reachable) {
      systemd.reload();
    }
  } catch (const SystemdError& error) {
    return {false, kNotRemoved + error.text()};
  }
  if (!reachable) {
    return {true, QStringLiteral("The service TresoriaServerMng is removed. systemd could not be "
                                 "asked, so it may still know the service until it reloads its "
                                 "units or the machine restarts.")};
  }
  return {true, QStringLiteral("The service TresoriaServerMng is removed.")};
}

}  // namespace tresoria::server
