/*
 * Turns the server's arguments into flags and supplies the --help text. ParseSwitches reads each
 * argument once and only ever sets flags, so a repeated switch changes nothing and unknown
 * arguments are dropped; it checks no combinations, so install and uninstall can both come back
 * set.
 */
#include "server/CommandLine.h"

namespace tresoria::server {

Switches ParseSwitches(const QStringList& arguments) {
  Switches switches;
  for (const QString& argument : arguments) {
    // Whole-argument matches come first; "--help" would otherwise reach the prefix test as "-help"
    // and match nothing.
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      switches.help = true;
      continue;
    }
    if (argument == QLatin1String("--version")) {
      switches.version = true;
      continue;
    }
    // An argument with neither sign in front, such as a bare "INSTALL", is skipped.
    if (!argument.startsWith(QLatin1Char('/')) && !argument.startsWith(QLatin1Char('-'))) {
      continue;
    }
    // Only one sign is dropped: "/install" and "-Install" both give install, while "--INSTALL"
    // leaves "-INSTALL", which matches nothing.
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

QString UsageText() {
  return QStringLiteral(
      "Usage: TresoriaServer [/INSTALL | /UNINSTALL] [/SILENT]\n"
      "\n"
      "Without a switch it is the service: it reads \"TresoriaServer.ini\" beside the\n"
      "program ([DATABASEPATH] PATH, [SERVER] DSPORT), keeps the wallet there with its\n"
      "key file \"TRESORIA.KEY\" beside it, and serves until SIGTERM. It writes\n"
      "\"TresoriaServer.log\" beside the program and its errors to the journal.\n"
      "With no INI file beside the program (as installed from the package), it reads\n"
      "/etc/tresoria/TresoriaServer.ini and logs to /var/log/tresoria instead.\n"
      "\n"
      "  /INSTALL      register the systemd service TresoriaServerMng for this program\n"
      "  /UNINSTALL    remove that service\n"
      "                (neither changes anything where the package's unit is installed)\n"
      "  /SILENT       print nothing with /INSTALL or /UNINSTALL\n"
      "  --help        this text\n"
      "  --version     the program's version\n"
      "\n"
      "Switches also take \"-\" for \"/\", in any letter case.\n");
}

}  // namespace tresoria::server
