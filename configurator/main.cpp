// TresoriaServerConf: edits the INI file of the server beside it and controls
// the server's systemd service. Run it as root, as the service needs.

#include "common/Version.h"
#include "configurator/ConfiguratorWindow.h"
#include "dialogs/Dialogs.h"
#include "looks/Styles.h"
#include "systemd/SystemdAccess.h"

#include <QApplication>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TresoriaServerConf"));
  QApplication::setApplicationVersion(QString::fromLatin1(tresoria::kVersion));
  tresoria::styles::InstallSystemLook();
  if (!tresoria::styles::TrySetStyle(QStringLiteral("Cyan Dusk"))) {
    QTextStream(stderr) << "The look \"Cyan Dusk\" is missing; the plain look stays." << Qt::endl;
  }
  tresoria::SystemctlAccess systemd;
  tresoria::QtDialogs dialogs;
  tresoria::ConfiguratorWindow window({QApplication::applicationDirPath(), systemd, dialogs,
                                       ::geteuid() == 0, tresoria::SystemFolders{}});
  window.show();
  return QApplication::exec();
}
