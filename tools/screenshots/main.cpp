// Makes the screenshots the AppStream metadata shows, headless: the main window
// and the account editor on a made-up wallet in a temporary folder, in the
// light look. Usage: tresoria_screenshots OUTPUT_FOLDER

#include "client/ClientApplication.h"
#include "client/LoginWindow.h"
#include "client/MainWindow.h"
#include "client/RecordEditor.h"
#include "client/RecordGrid.h"
#include "client/core/Formats.h"
#include "client/core/MasterPasswordStore.h"
#include "common/Database.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"
#include "dialogs/Dialogs.h"
#include "looks/Styles.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

namespace {

using namespace tresoria;

// Made-up rows spread over several record tables, so the grids in the pictures are filled; each
// runs as plain SQL on the open wallet.
const char* const kRecords[] = {
    "insert into WEB (NAME, URL, EMAIL, USER, PASS, COMMENT) values ('Mail', "
    "'https://mail.example.com', 'ann.example@example.com', 'ann', 'correct horse 7', "
    "'Recovery codes in the bank box')",
    "insert into WEB (NAME, URL, USER, PASS) values ('Library', 'https://library.example.org', "
    "'ann.reader', 'shelf-42-quiet')",
    "insert into WEB (NAME, URL, EMAIL, USER, PASS) values ('Music shop', "
    "'https://music.example.net', 'ann.example@example.com', 'annb', 'tuneful.Drum9')",
    "insert into WEB (NAME, URL, USER, PASS) values ('Photo album', 'https://photos.example.com', "
    "'ann', 'sunny-Harbour-3')",
    "insert into WEB (NAME, URL, USER, PASS) values ('Town council', "
    "'https://council.example.gov', 'a.example', 'Bench&Park11')",
    "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('Everyday card', 'VISA', "
    "'4111111111111111')",
    "insert into BANKACCOUNT (NAME, IBAN) values ('Savings', 'XX00 0000 0000 0000 00')",
    "insert into PCOMPUTER (NAME, HOST) values ('Desk', 'desk.lan')",
};

// Creates the wallet with the passphrase ReadOrCreatePassphrase gives for its path, saves the
// owner whose password "pw" the login types later, then adds the rows.
void MakeWallet(const QString& path) {
  db::Connection connection;
  db::OpenLocalDatabase(connection, path, ReadOrCreatePassphrase(path));
  OwnerForm owner;
  owner.pass = owner.confirmPass = QStringLiteral("pw");
  owner.name = QStringLiteral("Ann Example");
  MasterPasswordStore(connection).save(owner);
  for (const char* sql : kRecords) {
    connection.exec(QString::fromUtf8(sql));
  }
}

// Grabs the widget as drawn and saves it in the format its file suffix names. Prints the path on
// stdout, or the failure on stderr, and returns which happened.
bool Save(QWidget& window, const QString& path) {
  const bool saved = window.grab().save(path);
  QTextStream(saved ? stdout : stderr) << (saved ? "" : "cannot write ") << path << Qt::endl;
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  formats::FixProgramFormats();
  // Set before QApplication exists, so the settings the client reads are kept under the program's
  // own names.
  QCoreApplication::setOrganizationName(QStringLiteral("Velkor Software"));
  QCoreApplication::setApplicationName(QStringLiteral("Tresoria"));
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // Checked after QApplication has taken its own options out of argv and argc, so only the output
  // folder is left.
  if (argc != 2) {
    QTextStream(stderr) << "Usage: tresoria_screenshots OUTPUT_FOLDER" << Qt::endl;
    return EXIT_FAILURE;
  }
  const QDir output(QString::fromLocal8Bit(argv[1]));
  // The temporary folder lives until main returns, so the wallet exists for the whole run and is
  // removed afterwards.
  QTemporaryDir wallet;
  MakeWallet(QDir(wallet.path()).filePath(QStringLiteral("TRESORIA.DB3")));

  styles::InstallSystemLook();
  QtDialogs dialogs;
  ClientApplication client(wallet.path(), dialogs, [] {});
  client.start();
  styles::TrySetStyle(QStringLiteral("Light"));
  LoginWindow& login = client.windows().login();
  // Typing the owner's password and clicking log in, by the object names the login window gives
  // its controls, opens the main window used below.
  login.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("pw"));
  login.findChild<QToolButton*>(QStringLiteral("loginButton"))->click();

  MainWindow& main = client.windows().main();
  main.resize(960, 600);
  RecordGrid& grid = main.activeGrid();
  grid.setCurrentIndex(grid.model()->index(1, 1));  // "Mail", with an e-mail and notes
  // Lets the resize and the new selection take effect before the window is grabbed.
  QCoreApplication::processEvents();
  // ok gathers each save's result, so a failed first picture still lets the second be tried but
  // fails the run.
  bool ok = Save(main, output.filePath(QStringLiteral("main-window.png")));

  // The editor runs its own loop: it is grabbed and closed from inside it.
  QTimer::singleShot(0, &app, [&] {
    // The timer fires inside the modal loop that the edit click below starts, while the editor is
    // the active modal widget.
    auto* editor = qobject_cast<RecordEditor*>(QApplication::activeModalWidget());
    // Save is called before "&& ok" is read, so the editor picture is still written when the first
    // save failed.
    ok = editor != nullptr &&
         Save(*editor, output.filePath(QStringLiteral("account-editor.png"))) && ok;
    if (editor != nullptr) {
      // Ending the dialog ends its loop, so the click below returns and main can finish.
      static_cast<QDialog*>(editor)->done(QDialog::Rejected);
    }
  });
  // click blocks in the editor's loop until the timer above closes it, so ok is read only after
  // both saves.
  main.findChild<QToolButton*>(QStringLiteral("editButton"))->click();
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
