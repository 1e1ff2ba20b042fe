// The main window's exchange of records with files.

#include "MainWindow.h"

#include "BitwardenCsv.h"
#include "DatabaseBackup.h"
#include "DatabaseSession.h"
#include "DatedCopy.h"
#include "DesktopTools.h"
#include "Dialogs.h"
#include "FileReplace.h"
#include "FileStamp.h"
#include "ItemText.h"
#include "MailShare.h"
#include "Settings.h"
#include "SpreadsheetExport.h"
#include "TransferDialog.h"
#include "XmlExchange.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace tresoria {

namespace {

// Both cases: the desktop's own file systems tell them apart.
const QString kXmlFilter = QStringLiteral("Extensible Markup Language (*.XML *.xml)");
const QString kCsvFilter = QStringLiteral("Comma Text File (*.CSV *.csv)");
const QString kDatabaseFilter = QStringLiteral("Database (*.db3 *.DB3)");
const QString kWorkbookFilter = QStringLiteral("Excel Workbook (*.xlsx)");
const QString kExported = QStringLiteral("Data exportet to:\n\r");

QString WithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

auto WaitCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

QString Caption(const QAction& action) {
  return action.text().remove(QLatin1Char('&'));
}

// Stands where the recipient goes, for the user to overwrite in the mail program.
QString ShareRecipient() {
  return Settings().text(Setting::ShareRecipient);
}

}  // namespace

void MainWindow::exportWorkbook() {
  const RecordKind kind = activeKind();
  QString path = context_.dialogs.saveFile(
      this, excelButton.toolTip(),
      QDir(context_.session.dataDir()).filePath(SpreadsheetFileName(kind, FileStampText(clock()))),
      kWorkbookFilter);
  if (path.isEmpty()) {
    return;
  }
  // The desktop tells a workbook by its name.
  if (QFileInfo(path).suffix().isEmpty()) {
    path += QStringLiteral(".xlsx");
  }
  try {
    const auto restore = WaitCursor();
    ExportSpreadsheet(context_.session.connection(), kind, path);
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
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

void MainWindow::exportXml() {
  const QString stamp = FileStampText(clock());
  const RecordKind kind = activeKind();
  const std::vector<XmlExportFile>& files = XmlExportFiles(kind);
  const QString caption = exportXmlAction.text().remove(QLatin1Char('&'));
  const QString start = context_.session.dataDir();
  QStringList paths;
  QString folder;
  if (files.size() == 1) {
    const QString path = context_.dialogs.saveFile(
        this, caption, QDir(start).filePath(files.front().fileName(stamp)), kXmlFilter);
    if (path.isEmpty()) {
      return;
    }
    paths << path;
    folder = QFileInfo(path).absolutePath();
  } else {
    folder = context_.dialogs.pickFolder(this, caption, start);
    if (folder.isEmpty()) {
      return;
    }
    for (const XmlExportFile& file : files) {
      paths << QDir(folder).filePath(file.fileName(stamp));
    }
  }
  try {
    const auto restore = WaitCursor();
    ExportXml(context_.session.connection(), kind, paths);
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  context_.dialogs.information(this, kExported + WithSeparator(folder));
}

void MainWindow::importXml() {
  const QString path =
      context_.dialogs.openFile(this, importXmlAction.text().remove(QLatin1Char('&')),
                                context_.session.dataDir(), kXmlFilter);
  if (path.isEmpty() || !context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  try {
    const auto restore = WaitCursor();
    const XmlImportReport report = ImportXml(context_.session.connection(), path);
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

void MainWindow::exportLoginCsv() {
  const QString path = context_.dialogs.saveFile(
      this, exportCsvAction.text().remove(QLatin1Char('&')),
      QDir(context_.session.dataDir()).filePath(BitwardenCsvFileName(FileStampText(clock()))),
      kCsvFilter);
  if (path.isEmpty()) {
    return;
  }
  try {
    const auto restore = WaitCursor();
    ExportBitwardenCsv(context_.session.connection(), path);
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  context_.dialogs.information(this, kExported + WithSeparator(QFileInfo(path).absolutePath()));
}

void MainWindow::backUp() {
  const QString path = context_.dialogs.saveFile(
      this, Caption(backupAction),
      QDir(context_.session.dataDir()).filePath(BackupFileName(FileStampText(clock()))),
      kDatabaseFilter);
  if (path.isEmpty()) {
    return;
  }
  const QString database = context_.session.databasePath();
  const QString passphrase = context_.session.passphrase();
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
    const std::unique_ptr<QTemporaryFile> copy = OpenTemporaryBeside(session.databasePath());
    copy->close();
    const QString passphrase = session.passphrase();
    const TransferResult result = TransferDialog::Run(
        this, Caption(restoreAction), QFileInfo(path).size(), [&](TransferProgress& progress) {
          return CopyForRestore(path, copy->fileName(), passphrase, &progress);
        });
    if (result.outcome == TransferOutcome::Failed) {
      context_.dialogs.error(this, result.message);
    }
    if (result.outcome != TransferOutcome::Done) {
      return;
    }
    const auto restore = WaitCursor();
    // The lists refill when the session says the file was replaced.
    session.replaceWith(copy->fileName(),
                        DatedCopyPath(session.databasePath(), FileStampText(clock())),
                        DatabaseSession::Candidate::CheckedWithThisKey);
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Data Restored Successfully."));
}

void MainWindow::shareFiles() {
  const QStringList files = context_.dialogs.openFiles(
      this, Caption(shareFilesAction), context_.session.dataDir(), QStringLiteral("All Files (*)"));
  if (!files.isEmpty()) {
    sendMail(FilesMessage(ShareRecipient(), files));
  }
}

void MainWindow::shareItem() {
  QString text;
  const std::optional<std::int64_t> id = activeGrid().selectedId();
  if (hasRecords(&activeGrid()) && id) {
    try {
      text = ItemText(context_.session.connection(), activeKind(), *id, QStringLiteral("\r\n"));
    } catch (const db::DatabaseError& error) {
      context_.dialogs.error(this, error.text());
      return;
    }
  }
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

}  // namespace tresoria
