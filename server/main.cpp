// TresoriaServer: with /install or /uninstall it registers or removes its systemd
// service; without a switch it is the service itself and serves until SIGTERM.

#include "common/CoreDumps.h"
#include "common/Version.h"
#include "ini/ServerLayout.h"
#include "server/CommandLine.h"
#include "server/EventLog.h"
#include "server/ServiceHost.h"
#include "server/ServiceInstaller.h"
#include "server/SignalBridge.h"
#include "systemd/SystemdAccess.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace tresoria::server;
using tresoria::SystemctlAccess;
using tresoria::SystemdAccess;

namespace {

// Installs when the install switch is set and uninstalls otherwise. The message goes to stdout on
// success and to stderr on failure, unless the silent switch suppresses it; the exit code follows
// ok.
int RunInstaller(const Switches& switches, SystemdAccess& systemd, const QString& programPath) {
  const InstallOutcome outcome =
      switches.install ? InstallService(systemd, programPath) : UninstallService(systemd);
  if (!switches.silent) {
    QTextStream(outcome.ok ? stdout : stderr) << outcome.message << Qt::endl;
  }
  return outcome.ok ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  tresoria::ForbidCoreDumps();
  // With SIGPIPE ignored, writing to a socket whose peer has gone returns an error instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
  SystemctlAccess systemd;
  // mid(1) drops the program's own path from the arguments.
  const Switches switches = ParseSwitches(app.arguments().mid(1));
  if (switches.help) {
    QTextStream(stdout) << UsageText();
    return EXIT_SUCCESS;
  }
  if (switches.version) {
    QTextStream(stdout) << "TresoriaServer " << tresoria::kVersion << Qt::endl;
    return EXIT_SUCCESS;
  }
  // The installer returns before any signal handler is installed.
  if (switches.install || switches.uninstall) {
    return RunInstaller(switches, systemd, QCoreApplication::applicationFilePath());
  }

  try {
    JournalEventLog journal;
    // Made before the manager starts, so a stop signal that arrives during start waits as a byte
    // and is handled once exec runs.
    SignalBridge bridge;
    // Declared after journal and bridge, so the manager is destroyed first and its destructor runs
    // while both still exist.
    ServiceHost manager(tresoria::ChooseServerLayout(QCoreApplication::applicationDirPath()),
                        journal, systemd);
    // No handlers are connected yet; a failed start simply returns.
    if (!manager.start()) {
      // Whoever started it by hand sees why at once, not only in the log.
      QTextStream(stderr) << manager.startFailure() << Qt::endl;
      return EXIT_FAILURE;
    }
    // The listener is released before the event loop is asked to quit.
    QObject::connect(&bridge, &SignalBridge::stopRequested, &app, [&] {
      manager.stop();
      QCoreApplication::quit();
    });
    QObject::connect(&bridge, &SignalBridge::pauseRequested, &app, [&] { manager.pause(); });
    QObject::connect(&bridge, &SignalBridge::continueRequested, &app, [&] { manager.resume(); });
    return app.exec();
  } catch (const std::exception& error) {
    // Failures outside start end up here, such as the signal pair that could not be created.
    QTextStream(stderr) << QString::fromUtf8(error.what()) << Qt::endl;
    return EXIT_FAILURE;
  }
}
