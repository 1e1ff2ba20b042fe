#include "ServiceInstaller.h"

#include "ServerConfig.h"
#include "SystemdAccess.h"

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

InstallOutcome InstallService(SystemdAccess& systemd, const QString& programPath) {
  const QString programFolder = QFileInfo(programPath).absolutePath();
  QStringList writable{programFolder};
  try {
    const ServerConfig config = ReadServerConfig(FindIniFile(programFolder));
    writable << QFileInfo(config.databasePath).absolutePath();
  } catch (const ConfigError&) {
    // Without settings the service cannot start anyway; it reports that itself.
  }
  try {
    systemd.writeUnit(QString::fromLatin1(kUnitName), ServiceUnitText(programPath, writable));
    systemd.reload();
    systemd.enableNow(QString::fromLatin1(kUnitName));
  } catch (const SystemdError& error) {
    return {false,
            QStringLiteral("The service TresoriaServerMng was not installed: ") + error.text()};
  }
  return {true, QStringLiteral("The service TresoriaServerMng is installed and started.")};
}

InstallOutcome UninstallService(SystemdAccess& systemd) {
  try {
    systemd.disableNow(QString::fromLatin1(kUnitName));
    systemd.removeUnit(QString::fromLatin1(kUnitName));
    systemd.reload();
  } catch (const SystemdError& error) {
    return {false,
            QStringLiteral("The service TresoriaServerMng was not removed: ") + error.text()};
  }
  return {true, QStringLiteral("The service TresoriaServerMng is removed.")};
}

}  // namespace tresoria::server
