#include "server/CommandLine.h"

namespace tresoria::server {

Switches ParseSwitches(const QStringList& arguments) {
  Switches switches;
  for (const QString& argument : arguments) {
    if (!argument.startsWith(QLatin1Char('/')) && !argument.startsWith(QLatin1Char('-'))) {
      continue;
    }
    const QString name = argument.mid(1);
    if (name.compare(QLatin1String("INSTALL"), Qt::CaseInsensitive) == 0) {
      switches.install = true;
    } else if (name.compare(QLatin1String("UNINSTALL"), Qt::CaseInsensitive) == 0) {
      switches.uninstall = true;
    } else if (name.compare(QLatin1String("SILENT"), Qt::CaseInsensitive) == 0) {
      switches.silent = true;
    }
  }
  return switches;
}

}  // namespace tresoria::server
