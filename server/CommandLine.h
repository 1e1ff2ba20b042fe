#pragma once

#include <QString>
#include <QStringList>

namespace tresoria::server {

struct Switches {
  bool install = false;
  bool uninstall = false;
  bool silent = false;
  bool help = false;     // "--help" or "-h"
  bool version = false;  // "--version"
};

// "INSTALL", "UNINSTALL" and "SILENT" after "/" or "-", in any letter case, and
// the usual "--help", "-h" and "--version"; other arguments are ignored.
// `arguments` excludes the program name.
Switches ParseSwitches(const QStringList& arguments);

// What --help prints.
QString UsageText();

}  // namespace tresoria::server
