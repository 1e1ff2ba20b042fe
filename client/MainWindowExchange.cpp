// The main window's exchange of records with files, with the mail program and with the
// server.

#include "client/MainWindow.h"

#include "client/DesktopTools.h"
#include "client/TransferDialog.h"
#include "client/core/DatabaseBackup.h"
#include "client/core/DatabaseSession.h"
#include "client/core/ExchangeFormats.h"
#include "client/core/ForeignImport.h"
#include "client/core/ItemText.h"
#include "client/core/MailShare.h"
#include "client/core/Settings.h"
#include "common/DatedCopy.h"
#include "common/FileStamp.h"
#include "common/TemporaryFile.h"
#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace tresoria {

namespace {

// Both cases of the extension are listed, so backup and restore dialogs offer "x.db3" and "x.DB3"
// alike.
const QString kDatabaseFilter = QStringLiteral("Database (*.db3 *.DB3)");
// Leading text of the message after an export to a folder; the folder path is appended to it.
const QString kExported = QStringLiteral("Data exportet to:\n\r");

// Adds '/' only when it is missing, so "/home/u" and "/home/u/" both become "/home/u/" in the
// messages shown.
QString WithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Sets the busy cursor and returns a guard that restores it when the caller's scope ends, also
// when an Error leaves that scope. Callers keep it in a named const so it lasts to the end of the
// block.
auto WaitCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

// Strips the mnemonic marker, so an action text such as "&Backup" becomes "Backup" as a dialog
// caption.
QString Caption(const QAction& action) {
  return action.text().remove(QLatin1Char('&'));
}

// Stands where the recipient goes, for the user to overwrite in the mail program.
QString ShareRecipient() {
  // Read from the settings on each share, so a changed recipient applies to the next mail.
  return Settings().text(Setting::ShareRecipient);
}

}  // namespace

// Uses the settable clock, not the system time directly, so every name built from it follows the
// clock given to setClock.
QString MainWindow::stamp() const {
  return FileStampText(clock_->now().toLocalTime());
}

QStringList MainWindow::exportRecords(const ExportFormat& format) {
  // A format bound to one kind exports that kind whatever page is shown; otherwise the kind of the
  // page now shown is exported.
  const RecordKind kind = format.onlyKind.value_or(activeKind());
  const QStringList names = format.fileNames(kind, stamp());
  const QString start = context_.session.dataDir();
  QStringList paths;
  // The folder dialog is used only when the format writes into a folder and yields several names.
  // A folder format that yields a single name goes through the save dialog below.
  if (format.intoFolder && names.size() > 1) {
    const QString folder = context_.dialogs.pickFolder(this, format.caption, start);
    // An empty folder means the dialog was cancelled: nothing is written, and the empty list tells
    // callers to show no message.
    if (folder.isEmpty()) {
      return {};
    }
    for (const QString& name : names) {
      paths << QDir(folder).filePath(name);
    }
  } else {
    // The save dialog opens in the data directory with the first generated name filled in.
    QString path = context_.dialogs.saveFile(this, format.caption,
                                             QDir(start).filePath(names.front()), format.filter);
    if (path.isEmpty()) {
      return {};
    }
    // The suffix is added only when the chosen name has none: with suffix "xml", "list" becomes
    // "list.xml", while "list.txt" stays as it is.
    if (!format.suffix.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
      path += QLatin1Char('.') + format.suffix;
    }
    paths << path;
  }
  try {
    // The guard lives inside the try, so the normal cursor is back before any error dialog
    // appears.
    const auto restore = WaitCursor();
    format.write(context_.session.connection(), kind, paths);
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    // On a failed write no paths are returned, so no caller reports where files went.
    return {};
  }
  return paths;
}

void MainWindow::exportToFolder(ExportFormatId id) {
  const QStringList written = exportRecords(ExportFormatOf(id));
  if (!written.isEmpty()) {
    // Only the first path's folder is reported; in both branches of exportRecords all paths lie in
    // one folder.
    context_.dialogs.information(
        this, kExported + WithSeparator(QFileInfo(written.front()).absolutePath()));
  }
}

void MainWindow::exportWorkbook() {
  const QStringList written = exportRecords(ExportFormatOf(ExportFormatId::Workbook));
  if (written.isEmpty()) {
    return;
  }
  const QString path = written.front();
  // The workbook is there whatever opens it: information, not an error.
  const auto failed = [this, path] {
    context_.dialogs.information(this,
                                 QStringLiteral("The workbook was saved to %1.\n\r").arg(path) +
                                     QStringLiteral("На този компютър не е инсталиран Excel!"));
  };
  if (!StartDesktopTool(this, QStringLiteral("xdg-open"), {path}, failed)) {
    failed();
  }
}

void MainWindow::importRecords(ImportFormatId id) {
  const ImportFormat& format = ImportFormatOf(id);
  const QString path =
      context_.dialogs.openFile(this, format.caption, context_.session.dataDir(), format.filter);
  // Cancelling the file dialog or declining the question ends the import before anything is read.
  if (path.isEmpty() || !context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  try {
    const auto restore = WaitCursor();
    const XmlImportReport report = format.read(context_.session.connection(), path);
    // Only the lists of the kinds the file held are read again; the other pages keep their rows
    // and selections.
    for (const RecordKind kind : report.kinds) {
      refillList(kind);
    }
  } catch (const Error& error) {
    context_.dialogs.error(this, QStringLiteral("Import failed!\r\n") + error.text());
    refillWebList();
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Data Imported Successfully."));
}

void MainWindow::importFromOtherManager() {
  QStringList filters;
  for (const ForeignFormat& format : ForeignFormats()) {
    // The filters are listed in the order of ForeignFormats, so the index the dialog returns maps
    // straight back to a format.
    filters << format.filter;
  }
  // Written by the dialog with the index of the filter the user picked.
  int chosen = 0;
  DatabaseSession& session = context_.session;
  const QString path = context_.dialogs.openFileOfType(this, kForeignImportCaption,
                                                       session.dataDir(), filters, chosen);
  if (path.isEmpty()) {
    return;
  }
  // at() throws rather than reading past the end if the index is outside the list.
  const ForeignFormat& format = ForeignFormats().at(static_cast<std::size_t>(chosen));
  // The ellipsis character is removed as well as the mnemonic marker, so the action text works as
  // a window title.
  const QString title = Caption(importOtherManagerAction).remove(QChar(0x2026));
  // Path, passphrase and busy wait are read here, before the transfer starts, so the work uses
  // only these copies and a connection of its own.
  const QString database = session.databasePath();
  const QString passphrase = session.passphrase();
  const std::chrono::milliseconds wait = session.connection().busyWait();
  // A connection of its own lets the reading and the writing run beside the
  // window; the window sees the new records as another program's.
  db::Connection connection;
  std::optional<ForeignImport> import;
  TransferResult result =
      TransferDialog::Run(this, title, QFileInfo(path).size(), [&](TransferProgress& progress) {
        // The busy wait is set before opening, so this connection waits on locks the same way the
        // session's connection does.
        connection.setBusyWait(wait);
        connection.open(database, passphrase);
        import.emplace(connection);
        return import->read(format, path, &progress);
      });
  if (result.outcome == TransferOutcome::Failed) {
    context_.dialogs.error(this, QStringLiteral("Import failed!\r\n") + result.message);
  }
  // A failure shows its message; any outcome other than Done then ends the import quietly.
  if (result.outcome != TransferOutcome::Done) {
    return;
  }
  const ImportCounts& plan = import->plan();
  // When the file adds nothing, the user is told and no commit is run.
  if (plan.added() == 0) {
    context_.dialogs.information(this,
                                 plan.text() + QStringLiteral(".\n\rThere is nothing to add."));
    return;
  }
  if (!context_.dialogs.confirm(this, plan.text() + QStringLiteral(".\n\rAdd them to the wallet?"),
                                true)) {
    return;
  }
  ImportCounts added;
  // The commit runs as a second modal transfer with no known total. Its work returns true itself,
  // so only Run's outcome can report a failure.
  result = TransferDialog::Run(this, title, std::nullopt, [&](TransferProgress&) {
    added = import->commit();
    return true;
  });
  // Both lists are read again before the outcome is checked, so they show the database as it
  // stands after a failed commit too.
  refillList(RecordKind::Web);
  refillList(RecordKind::Card);
  if (result.outcome == TransferOutcome::Failed) {
    context_.dialogs.error(this, QStringLiteral("Import failed!\r\n") + result.message);
    return;
  }
  context_.dialogs.information(
      this, QStringLiteral("Data Imported Successfully.\n\r") + added.text() + QLatin1Char('.'));
}

void MainWindow::backUp() {
  // The suggested file is in the data directory and is named from the current stamp.
  const QString path = context_.dialogs.saveFile(
      this, Caption(backupAction),
      QDir(context_.session.dataDir()).filePath(BackupFileName(stamp())), kDatabaseFilter);
  if (path.isEmpty()) {
    return;
  }
  // Captured before the run, so the work touches no session state.
  const QString database = context_.session.databasePath();
  const QString passphrase = context_.session.passphrase();
  // The database file's size serves as the progress total.
  const TransferResult result = TransferDialog::Run(
      this, Caption(backupAction), QFileInfo(database).size(), [&](TransferProgress& progress) {
        return BackupDatabaseFile(database, passphrase, path, &progress);
      });
  if (result.outcome == TransferOutcome::Failed) {
    context_.dialogs.error(this, result.message);
  }
  if (result.outcome != TransferOutcome::Done) {
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Data backuped to:\n\r") +
                                         WithSeparator(QFileInfo(path).absolutePath()));
}

void MainWindow::restore() {
  DatabaseSession& session = context_.session;
  const QString path =
      context_.dialogs.openFile(this, Caption(restoreAction), session.dataDir(), kDatabaseFilter);
  if (path.isEmpty() || !context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  try {
    // The copy and its check, the long part, run beside the window; the
    // database in use changes only here.
    TemporaryFile copy(session.databasePath());
    const QString passphrase = session.passphrase();
    const TransferResult result = TransferDialog::Run(
        this, Caption(restoreAction), QFileInfo(path).size(), [&](TransferProgress& progress) {
          return CopyForRestore(path, copy, passphrase, &progress);
        });
    if (result.outcome == TransferOutcome::Failed) {
      context_.dialogs.error(this, result.message);
    }
    if (result.outcome != TransferOutcome::Done) {
      return;
    }
    // This cursor guard ends with the try block, so the normal cursor is back before the success
    // message.
    const auto restore = WaitCursor();
    // The lists refill when the session says the file was replaced.
    session.replaceWith(copy.fileName(), DatedCopyPath(session.databasePath(), stamp()),
                        DatabaseSession::Candidate::CheckedWithThisKey);
    copy.keep();
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Data Restored Successfully."));
}

void MainWindow::shareFiles() {
  const QStringList files = context_.dialogs.openFiles(
      this, Caption(shareFilesAction), context_.session.dataDir(), QStringLiteral("All Files (*)"));
  // When no file is chosen, no mail is started. The result of sendMail is not used, because
  // sendMail shows its own failure message.
  if (!files.isEmpty()) {
    sendMail(FilesMessage(ShareRecipient(), files));
  }
}

void MainWindow::shareItem() {
  QString text;
  const std::optional<std::int64_t> id = activeGrid().selectedId();
  // The text stays empty when the page shown has no selected record.
  if (hasRecords(&activeGrid()) && id) {
    try {
      text = ItemText(context_.session.connection(), activeKind(), *id, QStringLiteral("\r\n"));
    } catch (const db::DatabaseError& error) {
      context_.dialogs.error(this, error.text());
      return;
    }
  }
  // The mail goes out whenever any of the four lists holds records. For example, an empty card
  // page with web records present still opens a mail with subject "Tresoria" and an empty body.
  if (hasRecords()) {
    sendMail({ShareRecipient(), QStringLiteral("Tresoria"), text, {}});
  }
}

bool MainWindow::sendMail(const MailMessage& message) {
  const auto failed = [this] {
    context_.dialogs.information(this, QStringLiteral("Няма програма за изпращане на e-mail."));
  };
  // xdg-email attaches files for real; a link only asks the mail program to.
  if (StartDesktopTool(this, QStringLiteral("xdg-email"), XdgEmailArguments(message), failed)) {
    return true;
  }
  if (OpenWithDesktop(this, MailtoUrl(message), failed)) {
    return true;
  }
  failed();
  return false;
}

namespace {

// Asked before a put when the server's file changed.
const QString kServerChanged = QStringLiteral(
    "The database on the server has changed since your last get or put. Put anyway? The server "
    "keeps the replaced file as a dated copy.");
// Asked before a get when the local file changed.
const QString kLocalChanged = QStringLiteral(
    "The database on this computer has changed since your last get or put. Get anyway? The "
    "replaced file is kept as a dated copy.");
const QString kMergeDetail =
    QStringLiteral("Merge keeps the changes of both sides and sends the result to the server.");

// The question of a get or put that would replace changes: Merge by default,
// beside the Yes and No of old.
TransferQuestion AskAboutChanges(Dialogs& dialogs, QWidget* parent, const QString& text) {
  // A callable is returned instead of asking now, so the transfer asks only if it finds changes.
  // The dialogs are held by reference and must outlive the transfer. Merge is answer 0 and the
  // default.
  return [&dialogs, parent, text] {
    const QStringList answers{QStringLiteral("Merge"), QStringLiteral("Yes"), QStringLiteral("No")};
    switch (dialogs.choose(parent, text, kMergeDetail, answers, 0)) {
      case 0:
        return TransferAnswer::Merge;
      case 1:
        return TransferAnswer::Overwrite;
      // Any answer other than Merge or Yes, No included, cancels the transfer.
      default:
        return TransferAnswer::Cancel;
    }
  };
}

}  // namespace

ServerSettings MainWindow::serverSettings() {
  // Read anew on each call, so edited settings apply to the next transfer.
  return ServerSettingsOf(context_.session);
}

// After either transfer, whatever its outcome: the Account page, no
// subscription controls, and the four lists read anew.
void MainWindow::showListsAfterTransfer() {
  pageTabs.setCurrentWidget(&webPage);
  showSubscriptionCommands(false);
  refillWebList();
  refillCardList();
  refillBankAccountList();
  refillComputerList();
}

TransferRunner MainWindow::transferRunner(const QAction& command) {
  // The caption is captured as text, mnemonic marker included. Each call opens its own modal
  // dialog on this window, with the total, progress and work the transfer hands in.
  return [this, caption = command.text()](std::optional<std::int64_t> total,
                                          TransferProgress& progress,
                                          const std::function<TransferResult()>& work) {
    return TransferDialog::Run(this, caption, total, progress, work);
  };
}

void MainWindow::getDatabaseFromServer() {
  // A get first asks a plain confirmation; the question about changes comes only if the transfer
  // finds them.
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  showTransferReport(
      ReportOf(TransferDirection::Get,
               GetDatabase(context_.session, serverSettings(), TransferNamesAt(clock_->now()),
                           AskAboutChanges(context_.dialogs, this, kLocalChanged),
                           transferRunner(getDatabaseAction))));
}

void MainWindow::putDatabaseToServer() {
  if (!context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  showTransferReport(
      ReportOf(TransferDirection::Put,
               PutDatabase(context_.session, serverSettings(), TransferNamesAt(clock_->now()),
                           AskAboutChanges(context_.dialogs, this, kServerChanged),
                           transferRunner(putDatabaseAction))));
}

void MainWindow::synchronizeWithServer() {
  // A synchronization asks nothing beforehand, unlike a get or a put.
  showTransferReport(ReportOf(
      TransferDirection::Sync,
      SynchronizeDatabase(context_.session, serverSettings(), TransferNamesAt(clock_->now()),
                          transferRunner(synchronizeAction))));
}

void MainWindow::showTransferReport(const TransferReport& report) {
  // The lists are read first, so the new data is already shown behind the notices. The notices
  // then appear one modal dialog at a time, in the report's order.
  if (report.listsChanged) {
    showListsAfterTransfer();
  }
  for (const TransferNotice& notice : report.notices) {
    switch (notice.kind) {
      case TransferNotice::Kind::Information:
        context_.dialogs.information(this, notice.text);
        break;
      case TransferNotice::Kind::Warning:
        context_.dialogs.warning(this, notice.text);
        break;
      case TransferNotice::Kind::Error:
        context_.dialogs.error(this, notice.text);
        break;
    }
  }
}

}  // namespace tresoria
