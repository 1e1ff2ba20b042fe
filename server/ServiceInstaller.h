#pragma once

// Registers the program as the systemd service TresoriaServerMng and removes it
// again. Each outcome is a sentence for the terminal and a success flag.

#include "ini/ServerLayout.h"
#include "systemd/SystemdAccess.h"

#include <QString>
#include <QStringList>

namespace tresoria::server {

inline constexpr auto kUnitName = kServerUnitName;

struct InstallOutcome {
  bool ok = false;
  QString message;
};

// What the installer looks at besides the program: where a package puts its
// units, and the installed layout's folders. Tests give temporary ones.
struct InstallerFolders {
  QStringList packageUnits{QStringLiteral("/lib/systemd/system"),
                           QStringLiteral("/usr/lib/systemd/system")};
  SystemFolders system;
};

// Said, with success, when the package's unit is there: the package manages it.
inline constexpr auto kManagedByPackage =
    "The service TresoriaServerMng comes with the package tresoria-server, which manages it: "
    "nothing was changed.";

// Starts at boot, runs as root under systemd's sandboxing, and may write only to
// `writableFolders` (the log's folder and the database's).
QString ServiceUnitText(const QString& programPath, const QStringList& writableFolders);

// The folders come from the server's layout and its INI file, when it can be
// read. Neither touches a unit that a package installed.
InstallOutcome InstallService(SystemdAccess& systemd, const QString& programPath,
                              const InstallerFolders& folders = {});
InstallOutcome UninstallService(SystemdAccess& systemd, const InstallerFolders& folders = {});

}  // namespace tresoria::server
