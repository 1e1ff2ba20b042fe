// The main window's exchange of records with files.

#include "UPasswordMain.h"

#include "BitwardenCsv.h"
#include "DatabaseSession.h"
#include "Dialogs.h"
#include "FileStamp.h"
#include "SpreadsheetExport.h"
#include "XmlExchange.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <functional>
#include <memory>

namespace tresoria {

namespace {

// Both cases: the desktop's own file systems tell them apart.
const QString kXmlFilter = QStringLiteral("Extensible Markup Language (*.XML *.xml)");
const QString kCsvFilter = QStringLiteral("Comma Text File (*.CSV *.csv)");
const QString kWorkbookFilter = QStringLiteral("Excel Workbook (*.xlsx)");
const QString kExported = QStringLiteral("Data exportet to:\n\r");

QString WithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

auto WaitCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

// Hands the file to the desktop's opener without waiting for it; `failed` runs
// when nothing could open the file.
void OpenWithDesktop(QObject* owner, const QString& path, const std::function<void()>& failed) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    failed();
    return;
  }
  auto process = std::make_unique<QProcess>(owner);
  QProcess* started = process.get();
  QObject::connect(started, &QProcess::errorOccurred, owner,
                   [started, failed](QProcess::ProcessError e) {
                     if (e == QProcess::FailedToStart) {
                       failed();
                       started->deleteLater();
                     }
                   });
  QObject::connect(started, &QProcess::finished, owner,
                   [started, failed](int code, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || code != 0) {
                       failed();
                     }
                     started->deleteLater();
                   });
  started->start(opener, {path});
  process.release();  // the owner's child until it ends
}

}  // namespace

void TFrmPasswordMain::SBExcelClick() {
  const RecordKind kind = ActiveKind();
  QString path = context_.dialogs.saveFile(
      this, SBExcel.toolTip(),
      QDir(context_.session.dataDir()).filePath(SpreadsheetFileName(kind, FileStampText(Clock()))),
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
  OpenWithDesktop(this, path, [this, path] {
    context_.dialogs.error(this,
                           QStringLiteral("На този компютър не е инсталиран Excel!\n\r") + path);
  });
}

void TFrmPasswordMain::ExportToXML1Click() {
  const QString stamp = FileStampText(Clock());
  const RecordKind kind = ActiveKind();
  const std::vector<XmlExportFile>& files = XmlExportFiles(kind);
  const QString caption = ExportToXML1.text().remove(QLatin1Char('&'));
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

void TFrmPasswordMain::ImportFromXML1Click() {
  const QString path = context_.dialogs.openFile(
      this, ImportFromXML1.text().remove(QLatin1Char('&')), context_.session.dataDir(), kXmlFilter);
  if (path.isEmpty() || !context_.dialogs.confirm(this, QStringLiteral("Are your sure?"), false)) {
    return;
  }
  try {
    const auto restore = WaitCursor();
    const XmlImportReport report = ImportXml(context_.session.connection(), path);
    for (const RecordKind kind : report.kinds) {
      Fill(kind);
    }
  } catch (const Error& error) {
    context_.dialogs.error(this, QStringLiteral("Import failed!\r\n") + error.text());
    AddWeb();
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Data Imported Successfully."));
}

void TFrmPasswordMain::Export1Click() {
  const QString path = context_.dialogs.saveFile(
      this, Export1.text().remove(QLatin1Char('&')),
      QDir(context_.session.dataDir()).filePath(BitwardenCsvFileName(FileStampText(Clock()))),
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

}  // namespace tresoria
