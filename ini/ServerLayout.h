#pragma once

// Where the server's INI file and log lie. A portable server keeps both beside
// its program; one installed from the package, with no INI file beside it,
// reads its settings from /etc and logs to /var/log, and writes nothing where
// its program lies.

#include <QString>

namespace tresoria {

// The installed layout's folders; tests point them at temporary folders.
struct SystemFolders {
  QString config = QStringLiteral("/etc/tresoria");
  QString log = QStringLiteral("/var/log/tresoria");
};

struct ServerLayout {
  bool installed = false;
  QString iniPath;  // may not exist yet
  QString logFolder;
};

// The portable layout when an INI file (any letter case) lies in
// `programFolder`, else the installed one.
ServerLayout ChooseServerLayout(const QString& programFolder, const SystemFolders& system = {});

// The database path the installed layout's INI file names, and a new file's
// default there.
inline constexpr auto kInstalledDatabasePath = "/var/lib/tresoria/TRESORIA.DB3";

}  // namespace tresoria
