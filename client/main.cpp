/*
 * Starts the client. Core dumps are forbidden first, then program formats are set, the application
 * is named, the command line is parsed, the data folder is chosen and ClientRun takes over before
 * the Qt event loop runs. Help and version are served with a bare QCoreApplication, so they work
 * with no display. Every other option is parsed with the full QApplication. Start failures show an
 * error dialog and end the program with exit code 1.
 */
#include "client/ClientRun.h"
#include "client/Icons.h"
#include "client/LoginWindow.h"
#include "client/core/DataFolder.h"
#include "client/core/Formats.h"
#include "client/core/Settings.h"
#include "common/CoreDumps.h"
#include "common/Error.h"
#include "common/Version.h"
#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <string_view>

namespace {

// Answered before anything needs a display, so that they work in a terminal
// without one.
bool AsksForHelpOrVersion(int argc, char* argv[]) {
  // Scans the raw arguments because the parser needs an application object first. Any one of these
  // options among other arguments is enough.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument == "-h" || argument == "-?" || argument == "--help" || argument == "--help-all" ||
        argument == "-v" || argument == "--version") {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  tresoria::ForbidCoreDumps();
  tresoria::formats::FixProgramFormats();
  // Together they name the user's data folder, e.g.
  // ~/.local/share/Velkor Software/Tresoria.
  QCoreApplication::setOrganizationName(QStringLiteral("Velkor Software"));
  QCoreApplication::setApplicationName(QStringLiteral("Tresoria"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(tresoria::kVersion));

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption dataDirOption(
      QStringLiteral("data-dir"),
      QStringLiteral("Folder of the database and its key file (default: the program's folder "
                     "when it holds TRESORIA.DB3, else the user's data folder)."),
      QStringLiteral("DIR"));
  parser.addOption(dataDirOption);
  const QCommandLineOption chooseWalletOption(
      QStringLiteral("choose-wallet"),
      QStringLiteral("Ask at once for the folder of another wallet to open."));
  parser.addOption(chooseWalletOption);
  // QCommandLineParser::process prints the help or version text and exits, so control never
  // reaches the QApplication below in that case.
  if (AsksForHelpOrVersion(argc, argv)) {
    const QCoreApplication terminal(argc, argv);
    parser.process(terminal);  // prints, and ends the program
  }

  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Tresoria"));
  QApplication::setDesktopFileName(QStringLiteral("com.velkorsoftware.tresoria"));
  QApplication::setWindowIcon(tresoria::ApplicationIcon());
  // The login window is hidden, not closed, on success: only the explicit
  // end-of-program paths quit.
  QApplication::setQuitOnLastWindowClosed(false);
  // Parses again with the GUI application; an unknown option makes process print an error and exit
  // here.
  parser.process(app);

  const QString userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Passes the --data-dir value (absent when the option is not given), the last wallet remembered
  // in settings, the program's folder and the user's data folder; ChooseDataFolder settles which
  // one is used.
  const tresoria::DataFolderChoice choice = tresoria::ChooseDataFolder(
      parser.isSet(dataDirOption) ? std::optional(parser.value(dataDirOption)) : std::nullopt,
      tresoria::Settings().text(tresoria::Setting::LastWallet), QApplication::applicationDirPath(),
      userDataFolder);

  tresoria::QtDialogs dialogs;
  tresoria::ClientRun run(dialogs, userDataFolder, [] { QApplication::quit(); });
  // A start failure is reported before the event loop exists, so the dialog has no parent window.
  try {
    run.start(choice.folder);
  } catch (const tresoria::Error& error) {
    dialogs.error(nullptr, error.text());
    return 1;
  }
  // A zero-delay timer runs the wallet choice once exec() is running, after start() has set up the
  // login window that becomes the dialog's parent; tying it to run drops the call if run is gone.
  if (parser.isSet(chooseWalletOption)) {
    QTimer::singleShot(0, &run,
                       [&run] { run.client().chooseWallet(&run.client().windows().login()); });
  }
  // Returns only after the quit callback passed to ClientRun calls QApplication::quit, because
  // closing windows does not end the program.
  return QApplication::exec();
}
