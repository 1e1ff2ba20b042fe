// Process start to the login window on screen, started as the client starts
// on a wallet of its own, linking what the client links.

#include "WindowShown.h"
#include "client/ClientApplication.h"
#include "client/LoginWindow.h"
#include "client/core/Formats.h"
#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA-FOLDER\n", argv[0]);
    return 2;
  }
  tresoria::formats::FixProgramFormats();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  tresoria::QtDialogs dialogs;
  tresoria::ClientApplication client(QString::fromLocal8Bit(argv[1]), dialogs, [] {});
  client.start();
  const WindowShownProbe probe(client.windows().login());
  return QApplication::exec();
}
