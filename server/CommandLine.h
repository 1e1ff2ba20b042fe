#pragma once

#include <QStringList>

namespace tresoria::server {

struct Switches {
  bool install = false;
  bool uninstall = false;
  bool silent = false;
};

// "INSTALL", "UNINSTALL" and "SILENT" after "/" or "-", in any letter case; other
// arguments are ignored. `arguments` excludes the program name.
Switches ParseSwitches(const QStringList& arguments);

}  // namespace tresoria::server
