/*
 * Holds the tables of export, import, foreign-import and overview formats as function-local static
 * vectors, built on first use and shared by every caller. Each entry pairs its texts with function
 * pointers, some of them captureless lambdas, that name the files and write, read or open them.
 * The ...Of functions index these vectors by their enums, so each vector's order must follow its
 * enum; an id past the end makes at() throw std::out_of_range.
 */
#include "client/core/ExchangeFormats.h"

#include "client/core/BitwardenCsv.h"
#include "client/core/BitwardenJson.h"
#include "client/core/ForeignCsv.h"
#include "client/core/KeePassXcXml.h"
#include "client/core/OverviewExport.h"
#include "client/core/SpreadsheetExport.h"

namespace tresoria {

namespace {

// One proposed name per file that XmlExportFiles lists for the kind, all with the same stamp.
QStringList XmlFileNames(RecordKind kind, const QString& stamp) {
  QStringList names;
  for (const XmlExportFile& file : XmlExportFiles(kind)) {
    names << file.fileName(stamp);
  }
  return names;
}

}  // namespace

// Only the XML entry writes into a folder; the login CSV always exports web accounts whatever page
// is shown, and only the workbook gives a suffix to names chosen without one.
const std::vector<ExportFormat>& ExportFormats() {
  // In the order of ExportFormatId.
  static const std::vector<ExportFormat> formats{
      {QStringLiteral("xml"), QStringLiteral("Export To XML"),
       // Both cases: the desktop's own file systems tell them apart.
       QStringLiteral("Extensible Markup Language (*.XML *.xml)"), QString(),
       QStringLiteral("the kind's XML export into the folder DIR; prints the files"), true,
       std::nullopt, &XmlFileNames, &ExportXml},
      {QStringLiteral("csv"), QStringLiteral("CSV Export Bitwarden"),
       QStringLiteral("Comma Text File (*.CSV *.csv)"), QString(),
       QStringLiteral("every web account as a login import file (CSV)"), false, RecordKind::Web,
       [](RecordKind, const QString& stamp) { return QStringList{BitwardenCsvFileName(stamp)}; },
       [](db::Connection& connection, RecordKind, const QStringList& paths) {
         // Only the first path is used, since this format proposes exactly one name.
         ExportBitwardenCsv(connection, paths.front());
       }},
      {QStringLiteral("xlsx"), QStringLiteral("Export to Excel"),
       QStringLiteral("Excel Workbook (*.xlsx)"), QStringLiteral("xlsx"),
       QStringLiteral("the kind's records as a spreadsheet workbook"), false, std::nullopt,
       [](RecordKind kind, const QString& stamp) {
         return QStringList{SpreadsheetFileName(kind, stamp)};
       },
       [](db::Connection& connection, RecordKind kind, const QStringList& paths) {
         ExportSpreadsheet(connection, kind, paths.front());
       }},
  };
  return formats;
}

const std::vector<ImportFormat>& ImportFormats() {
  static const std::vector<ImportFormat> formats{
      {QStringLiteral("xml"), QStringLiteral("Import From XML"),
       QStringLiteral("Extensible Markup Language (*.XML *.xml)"),
       QStringLiteral("replaces the records of the file's kind with the file's;\n"
                      "prints how many records of each table were stored"),
       &ImportXml},
  };
  return formats;
}

namespace {

// Adapts each reader's constructor to the plain function pointer that ForeignFormat::open expects.
template <typename Reader>
std::unique_ptr<ForeignReader> Open(QIODevice& device, const QString& source) {
  return std::make_unique<Reader>(device, source);
}

}  // namespace

const std::vector<ForeignFormat>& ForeignFormats() {
  // In the order of ForeignFormatId.
  static const std::vector<ForeignFormat> formats{
      {QStringLiteral("keepassxc-xml"), QStringLiteral("KeePassXC XML (*.xml *.XML)"),
       &Open<KeePassXcXmlReader>},
      {QStringLiteral("keepassxc-csv"), QStringLiteral("KeePassXC CSV (*.csv *.CSV)"),
       &Open<KeePassXcCsvReader>},
      {QStringLiteral("bitwarden-csv"), QStringLiteral("Bitwarden CSV (*.csv *.CSV)"),
       &Open<BitwardenCsvReader>},
      {QStringLiteral("bitwarden-json"), QStringLiteral("Bitwarden JSON (*.json *.JSON)"),
       &Open<BitwardenJsonReader>},
  };
  return formats;
}

const std::vector<OverviewFormat>& OverviewFormats() {
  // In the order of OverviewFormatId.
  static const std::vector<OverviewFormat> formats{
      {ExportFormatOf(ExportFormatId::Workbook).caption, QStringLiteral("Excel Workbook (*.xlsx)"),
       QStringLiteral("xlsx"),
       []() -> std::unique_ptr<OverviewWriter> {
         return std::make_unique<OverviewWorkbookWriter>();
       }},
      {QStringLiteral("Export to CSV"), QStringLiteral("Comma Text File (*.CSV *.csv)"),
       QStringLiteral("csv"),
       []() -> std::unique_ptr<OverviewWriter> { return std::make_unique<OverviewCsvWriter>(); }},
  };
  return formats;
}

const OverviewFormat& OverviewFormatOf(OverviewFormatId id) {
  // Casts the enum to an index; at() throws for an id that has no entry.
  return OverviewFormats().at(static_cast<std::size_t>(id));
}

const ForeignFormat& ForeignFormatOf(ForeignFormatId id) {
  return ForeignFormats().at(static_cast<std::size_t>(id));
}

const ExportFormat& ExportFormatOf(ExportFormatId id) {
  return ExportFormats().at(static_cast<std::size_t>(id));
}

const ImportFormat& ImportFormatOf(ImportFormatId id) {
  return ImportFormats().at(static_cast<std::size_t>(id));
}

}  // namespace tresoria
