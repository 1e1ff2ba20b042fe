#include "ClientApplication.h"
#include "Dialogs.h"
#include "Formats.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char* argv[]) {
  tresoria::formats::FixProgramFormats();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tresoria"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tresoria"));
  QApplication::setApplicationVersion(QString::fromLatin1(tresoria::kVersion));
  // The login window is hidden, not closed, on success: only the explicit
  // end-of-program paths quit.
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption dataDir(
      QStringLiteral("data-dir"),
      QStringLiteral("Folder of the database and its key file (default: the program's folder)."),
      QStringLiteral("DIR"), QApplication::applicationDirPath());
  parser.addOption(dataDir);
  parser.process(app);

  QDir().mkpath(parser.value(dataDir));

  tresoria::QtDialogs dialogs;
  tresoria::ClientApplication client(parser.value(dataDir), dialogs, [] { QApplication::quit(); });
  client.start();
  return QApplication::exec();
}
