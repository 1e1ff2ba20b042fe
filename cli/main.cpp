/*
 * Entry point of tresoria-cli: it parses the arguments, answers --help, --version and where
 * without opening the wallet, and otherwise fills a Console with the terminal's password readers
 * and hands the request and the chosen folder to RunRequest, whose result is the exit status.
 */
#include "cli/CliCommands.h"
#include "cli/CommandLine.h"
#include "cli/Terminal.h"
#include "client/core/DataFolder.h"
#include "client/core/Formats.h"
#include "client/core/Settings.h"
#include "common/CoreDumps.h"
#include "common/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char* argv[]) {
  // Called first, before any password can be read.
  tresoria::ForbidCoreDumps();
  using namespace tresoria::cli;
  tresoria::formats::FixProgramFormats();
  QCoreApplication app(argc, argv);
  // The same names as the window's, so both find the same wallet.
  QCoreApplication::setOrganizationName(QStringLiteral("Velkor Software"));
  QCoreApplication::setApplicationName(QStringLiteral("Tresoria"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(tresoria::kVersion));

  // mid(1) drops the program's name, as ParseArguments expects.
  const Parsed parsed = ParseArguments(QCoreApplication::arguments().mid(1));
  if (const auto* problem = std::get_if<UsageError>(&parsed)) {
    // The problem, a blank line and the full usage all go to standard error; the status 2 marks
    // wrong arguments.
    std::fprintf(stderr, "tresoria-cli: %s\n\n%s", problem->problem.toUtf8().constData(),
                 UsageText().toUtf8().constData());
    return kUsage;
  }
  if (const auto* info = std::get_if<Info>(&parsed)) {
    if (*info == Info::Help) {
      std::fputs(UsageText().toUtf8().constData(), stdout);
    } else {
      std::printf("tresoria-cli %s\n", tresoria::kVersion);
    }
    return kDone;
  }
  const auto& request = std::get<Request>(parsed);
  // The window's choice, the wallet it last opened included.
  const tresoria::DataFolderChoice choice = tresoria::ChooseDataFolder(
      request.dataDir, tresoria::Settings().text(tresoria::Setting::LastWallet),
      QCoreApplication::applicationDirPath(),
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  if (request.command == tresoria::cli::Command::Where) {
    std::printf("%s\n%s\n", QDir::toNativeSeparators(choice.folder).toUtf8().constData(),
                tresoria::ReasonText(choice.reason).toUtf8().constData());
    // A failed write of the folder, as to a closed pipe, turns the status into 1.
    return std::fflush(stdout) == 0 ? kDone : kFailed;
  }
  const QString& dataFolder = choice.folder;
  Console console;
  // Progress goes to standard error only when it is a terminal, so redirected output gets no
  // redrawn lines.
  console.progress = IsTerminal(stderr) ? stderr : nullptr;
  console.askPassword = [] { return AskPassword(QStringLiteral("Master password: ")); };
  console.readPasswordLine = [] { return ReadLineFromStdin(); };
  return RunRequest(request, dataFolder, console);
}
