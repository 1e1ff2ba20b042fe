#pragma once

// The file formats records go out to and come in from, each described once:
// the main window's menus and its Excel button, and tresoria-cli's export and
// import commands, read the same descriptions, so that a new format is one
// entry here.

#include "client/core/ForeignItem.h"
#include "client/core/RecordKind.h"
#include "client/core/XmlExchange.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace tresoria {

namespace db {
class Connection;
}

struct ExportFormat {
  QString word;     // the command-line tool's, as in "export-xml"
  QString caption;  // the window's command, which titles its file dialog
  QString filter;   // the file dialog's filter
  QString suffix;   // given to a chosen name that has none: the desktop tells files by it
  QString usage;    // the command-line tool's line about the command
  bool intoFolder;  // it may write several files: a folder is asked for
  std::optional<RecordKind> onlyKind;  // one kind's records, whatever page is shown

  // The names it proposes for the kind's files at `stamp`, one per file.
  QStringList (*fileNames)(RecordKind kind, const QString& stamp);
  // Writes the kind's records into `paths`, one per proposed name, each
  // taking its name only when whole. Throws tresoria::Error.
  void (*write)(db::Connection& connection, RecordKind kind, const QStringList& paths);
};

struct ImportFormat {
  QString word;
  QString caption;
  QString filter;
  QString usage;
  // Replaces the records the file holds, all or nothing. Throws tresoria::Error.
  XmlImportReport (*read)(db::Connection& connection, const QString& path);
};

// The export of another password manager, whose logins and cards an import
// adds to the wallet's (ForeignImport).
struct ForeignFormat {
  QString word;    // after the command-line tool's "import-from": "keepassxc-xml"
  QString filter;  // the file dialog's, which names the format
  // A reader of the file on `device`; `source` names it in error texts.
  std::unique_ptr<ForeignReader> (*open)(QIODevice& device, const QString& source);
};

class OverviewWriter;

// The subscriptions overview out to a file, from its window's buttons.
struct OverviewFormat {
  QString caption;  // the window's button, which titles its file dialog
  QString filter;   // the file dialog's filter
  QString suffix;   // given to a chosen name that has none, and to the proposed one
  // A writer onto any device.
  std::unique_ptr<OverviewWriter> (*writer)();
};

// The window's one command for all of them, which titles its file dialog.
inline const QString kForeignImportCaption =
    QStringLiteral("Import from another password manager\u2026");

enum class ExportFormatId { Xml, LoginCsv, Workbook };
enum class ImportFormatId { Xml };
enum class ForeignFormatId { KeePassXcXml, KeePassXcCsv, BitwardenCsv, BitwardenJson };
enum class OverviewFormatId { Workbook, Csv };

const ExportFormat& ExportFormatOf(ExportFormatId id);
const ImportFormat& ImportFormatOf(ImportFormatId id);
const std::vector<ExportFormat>& ExportFormats();
const std::vector<ImportFormat>& ImportFormats();
const ForeignFormat& ForeignFormatOf(ForeignFormatId id);
const std::vector<ForeignFormat>& ForeignFormats();
const OverviewFormat& OverviewFormatOf(OverviewFormatId id);
const std::vector<OverviewFormat>& OverviewFormats();

}  // namespace tresoria
