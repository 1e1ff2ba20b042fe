#pragma once

// Registers the program as the systemd service TresoriaServerMng and removes it
// again. Each outcome is a sentence for the terminal and a success flag.

#include "systemd/SystemdAccess.h"

#include <QString>
#include <QStringList>

namespace tresoria::server {

inline constexpr auto kUnitName = kServerUnitName;

struct InstallOutcome {
  bool ok = false;
  QString message;
};

// Starts at boot, runs as root under systemd's sandboxing, and may write only to
// `writableFolders` (the program's folder and the database's).
QString ServiceUnitText(const QString& programPath, const QStringList& writableFolders);

// The database folder comes from the INI file beside the program, when it can be read.
InstallOutcome InstallService(SystemdAccess& systemd, const QString& programPath);
InstallOutcome UninstallService(SystemdAccess& systemd);

}  // namespace tresoria::server
