/*
 * Writes one page's records to an .xlsx workbook through libxlsxwriter. ExportSpreadsheet runs the
 * page's SheetQuery and feeds the rows to a SheetWriter. The writer puts bold headers in row 1,
 * then one sheet row per result row, choosing each cell's format from SheetColumn::kind. The
 * writer runs in constant-memory mode, so its calls must come in order: constructor, writeHeader,
 * writeRows, close. Each row is flushed once a later one is started, so no earlier row can be
 * changed. The file is written under a temporary name and takes its final name only after a
 * successful close.
 */
#include "client/core/SpreadsheetExport.h"

#include "client/core/XmlExchange.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/QuietStandardError.h"
#include "common/Tables.h"
#include "common/TemporaryFile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

namespace tresoria {

namespace {

// Every page's bold header row reaches column V, the widest page's last.
constexpr lxw_col_t kBoldHeaderColumns = 22;
constexpr lxw_row_t kFirstDataRow = 2;  // row 3: row 2 stays empty
constexpr double kWidestColumn = 255;   // the most a spreadsheet column takes
constexpr double kCellPadding = 1.5;    // room a fitted column leaves round its text
// Bold glyphs run wider, so a header's width counts 10% more: a 4-character header counts as 4.4.
constexpr double kBoldWidening = 1.1;

// `alias` is the column's name in the query's result where a joined table's column was renamed
// (e.g. SubscriptionName for the subscription's NAME). The real column name is still used to find
// the column's type, which decides the cell kind.
SheetColumn Field(const char* header, const db::Table& table, const char* column,
                  const char* alias = nullptr) {
  return {header, alias ? alias : column, &table.column(QString::fromLatin1(column))};
}

// Characters a cell's widest line takes, East Asian wide ones counting twice.
double DisplayWidth(const QString& text) {
  // Worked example: "ab\r\n漢字x" gives 2 for the first line and 2+2+1 = 5 for the second, so 5. The
  // '\r' is skipped so that Windows line ends count once.
  double widest = 0;
  double line = 0;
  for (const char32_t c : text.toUcs4()) {
    if (c == U'\n') {
      widest = std::max(widest, line);
      line = 0;
    } else if (c != U'\r') {
      const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                        (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                        (c >= 0x20000 && c <= 0x3FFFD);
      line += wide ? 2 : 1;
    }
  }
  return std::max(widest, line);
}

struct WorkbookFree {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookFree>;

// Holds the workbook, its one sheet and its formats, plus a running width per column. columns_ is
// a reference, so the vector passed in must outlive the writer; SheetColumns returns static
// vectors.
class SheetWriter {
 public:
  SheetWriter(const QString& path, const std::vector<SheetColumn>& columns)
      : columns_(columns), widths_(columns.size(), 0) {
    // Rows go to disk as they are written, so a large page needs no more
    // memory than a small one; the library's own scratch files lie beside
    // the workbook, on a disk that has room for it.
    tempFolder_ = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tempFolder_.data();
    workbook_.reset(workbook_new_opt(QFile::encodeName(path).constData(), &options));
    if (!workbook_) {
      throw FileError(
          QStringLiteral("Cannot write \"%1\": the workbook could not be started.").arg(path));
    }
    sheet_ = workbook_add_worksheet(workbook_.get(), nullptr);
    bold_ = workbook_add_format(workbook_.get());
    format_set_bold(bold_);
    text_ = NumberFormat("@");
    // "0.000" whatever the locale: a "," in a format code means grouping.
    amount_ = NumberFormat("0.000");
    date_ = NumberFormat("dd.mm.yyyy");
    // Formats and the sheet belong to the workbook and are freed with it; a null here means the
    // library could not allocate them.
    if (!sheet_ || !bold_ || !text_ || !amount_ || !date_) {
      throw Error(QStringLiteral("Out of memory while starting the workbook."));
    }
  }

  // Columns past the page's own get a blank bold cell, so every page's header band is the same
  // width. Each header also sets its column's starting width, so a column is never narrower than
  // its header. Row index 1 is never written and stays empty.
  void writeHeader() {
    for (lxw_col_t c = 0; c < kBoldHeaderColumns; ++c) {
      if (c < columns_.size()) {
        const QString header = QString::fromLatin1(columns_[c].header);
        Check(worksheet_write_string(sheet_, 0, c, header.toUtf8().constData(), bold_), 0, c);
        widths_[c] = DisplayWidth(header) * kBoldWidening;
      } else {
        Check(worksheet_write_blank(sheet_, 0, c, bold_), 0, c);
      }
    }
  }

  // Result columns are resolved by name once, before any row is read. Rows are written top to
  // bottom, as constant-memory mode requires. Running past the sheet's last row surfaces through
  // Check as LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE.
  void writeRows(db::Statement& rows) {
    std::vector<int> at;
    for (const SheetColumn& column : columns_) {
      at.push_back(rows.columnIndex(QString::fromLatin1(column.field)));
    }
    for (lxw_row_t row = kFirstDataRow; rows.next(); ++row) {
      for (lxw_col_t c = 0; c < columns_.size(); ++c) {
        writeCell(rows, at[c], row, c);
      }
    }
  }

  // Writes the workbook out, naming `path` in an error; the writer is spent.
  void close(const QString& path) {
    for (lxw_col_t c = 0; c < columns_.size(); ++c) {
      // Worked example: a widest cell of 10 characters gives 11.5; one of 300 is capped at 255.
      worksheet_set_column(sheet_, c, c, std::min(kWidestColumn, widths_[c] + kCellPadding),
                           nullptr);
    }
    // Cleared first so that an errno left by earlier calls is not taken for the close's reason.
    errno = 0;
    // workbook_close frees the workbook whatever its result, so ownership is released first to
    // keep the unique_ptr from freeing it a second time.
    const lxw_error error = workbook_close(workbook_.release());
    // The library reports a failed write only by its own code; the system's
    // reason is still in errno, as its own message shows.
    const int reason = errno;
    if (error != LXW_NO_ERROR) {
      // Put back just before the message is built, so the system text describes the close and not
      // anything set since. With no errno, the library's own text is used.
      errno = reason;
      throw FileError(
          QStringLiteral("Cannot write \"%1\": %2")
              .arg(path, reason != 0 ? SystemErrorText() : QString::fromUtf8(lxw_strerror(error))));
    }
  }

 private:
  lxw_format* NumberFormat(const char* code) {
    lxw_format* format = workbook_add_format(workbook_.get());
    if (format) {
      format_set_num_format(format, code);
    }
    return format;
  }

  void writeCell(const db::Statement& rows, int at, lxw_row_t row, lxw_col_t c) {
    const CellKind kind = columns_[c].kind();
    // The format follows the column even for a blank cell, so a value typed in later takes the
    // column's format.
    lxw_format* format = kind == CellKind::Amount ? amount_
                         : kind == CellKind::Date ? date_
                                                  : text_;
    if (rows.isNull(at)) {
      Check(worksheet_write_blank(sheet_, row, c, format), row, c);
      return;
    }
    switch (kind) {
      case CellKind::Amount:
        // NaN and infinities skip the number cell and fall through to the text path below. The
        // width is measured on the three-decimal form the cell shows: 1234.5 counts as "1234.500",
        // 8 characters.
        if (const double amount = rows.real(at); std::isfinite(amount)) {
          Check(worksheet_write_number(sheet_, row, c, amount, format), row, c);
          fit(c, QString::number(amount, 'f', 3));
          return;
        }
        break;
      case CellKind::Date:
        // Spreadsheet dates start in 1900, so an invalid or earlier date is written as text
        // instead.
        if (const QDate date = rows.date(at); date.isValid() && date.year() >= 1900) {
          lxw_datetime value{date.year(), date.month(), date.day(), 0, 0, 0};
          Check(worksheet_write_datetime(sheet_, row, c, &value, format), row, c);
          fit(c, date.toString(QStringLiteral("dd.MM.yyyy")));
          return;
        }
        break;
      case CellKind::Text:
        break;
    }
    // A value a number or date cell cannot take stays as it is, as text.
    const QString value = rows.text(at);
    // Always with text_, even in an amount or date column, so digit strings keep their leading
    // zeros.
    Check(worksheet_write_string(sheet_, row, c, value.toUtf8().constData(), text_), row, c);
    fit(c, value);
  }

  void fit(lxw_col_t c, const QString& shown) {
    widths_[c] = std::max(widths_[c], DisplayWidth(shown));
  }

  void Check(lxw_error error, lxw_row_t row, lxw_col_t c) const {
    switch (error) {
      case LXW_NO_ERROR:
        return;
      case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        // Rows are zero-based internally, so row + 1 is the row number the user sees.
        throw Error(QStringLiteral("Row %1: %2 is longer than a spreadsheet cell holds "
                                   "(32,767 characters).")
                        .arg(row + 1)
                        .arg(QString::fromLatin1(columns_[c].header)));
      case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        // Writing only ever moves downward, so this error means the rows ran out; the count given
        // is the data rows available after the two header rows.
        throw Error(QStringLiteral("The page has more rows than a worksheet holds (%1).")
                        .arg(LXW_ROW_MAX - kFirstDataRow));
      default:
        throw Error(QString::fromUtf8(lxw_strerror(error)));
    }
  }

  const std::vector<SheetColumn>& columns_;
  std::vector<double> widths_;  // in characters of the sheet's font
  QByteArray tempFolder_;
  Workbook workbook_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* text_ = nullptr;
  lxw_format* amount_ = nullptr;
  lxw_format* date_ = nullptr;
};

}  // namespace

CellKind SheetColumn::kind() const {
  // Float columns become amounts and Date columns dates; every other type is shown as text.
  switch (column->type) {
    case db::ColumnType::Float:
      return CellKind::Amount;
    case db::ColumnType::Date:
      return CellKind::Date;
    default:
      return CellKind::Text;
  }
}

const std::vector<SheetColumn>& SheetColumns(RecordKind kind) {
  // Each page's list is built once, on its first use. The `field` names match SheetQuery's result:
  // an alias wherever a joined column would clash with the main table's, such as NAME or COMMENT.
  static const std::vector<SheetColumn> web = [] {
    const db::Table& t = db::WebTable();
    return std::vector<SheetColumn>{Field("Name", t, "NAME"),     Field("URL", t, "URL"),
                                    Field("Email", t, "EMAIL"),   Field("User", t, "USER"),
                                    Field("Password", t, "PASS"), Field("Notes", t, "COMMENT")};
  }();
  static const std::vector<SheetColumn> card = [] {
    const db::Table& c = db::CardTable();
    const db::Table& s = db::CardSubscriptionTable();
    return std::vector<SheetColumn>{
        Field("Name", c, "NAME"),
        Field("Card type", c, "CARDTYPE"),
        Field("Card number", c, "CARDNUMBER"),
        Field("Card valid", c, "CARDVALID"),
        Field("CVC", c, "CVC"),
        Field("PIN", c, "PIN"),
        Field("Card Holder", c, "CARDHOLDER"),
        Field("Notes", c, "COMMENT"),
        Field("Subscription Name", s, "NAME", "SubscriptionName"),
        Field("Subscription Plan", s, "Plan"),
        Field("Subscription URL", s, "URL", "SubscriptionURL"),
        Field("Subscription AMOUNT", s, "AMOUNT"),
        Field("Subscription CURRENCY", s, "CURRENCY"),
        Field("Subscription Date", s, "SUBDATE"),
        Field("Subscription Notes", s, "COMMENT", "SubscriptionComment")};
  }();
  static const std::vector<SheetColumn> bank = [] {
    const db::Table& t = db::BankAccountTable();
    return std::vector<SheetColumn>{Field("Name", t, "NAME"),     Field("IBAN", t, "IBAN"),
                                    Field("BIG", t, "BIG"),       Field("Currency", t, "CURRENCY"),
                                    Field("Amount", t, "AMOUNT"), Field("Type", t, "BANKTYPE"),
                                    Field("Notes", t, "COMMENT")};
  }();
  static const std::vector<SheetColumn> computer = [] {
    const db::Table& pc = db::ComputerTable();
    const db::Table& ip = db::ComputerIpTable();
    const db::Table& account = db::ComputerAccountTable();
    return std::vector<SheetColumn>{Field("Name", pc, "NAME"),
                                    Field("Host", pc, "HOST"),
                                    Field("Main Board", pc, "MB"),
                                    Field("CPU", pc, "CPU"),
                                    Field("Ram", pc, "RAM"),
                                    Field("Vga", pc, "VGA"),
                                    Field("Vga2", pc, "VGA2"),
                                    Field("SSD", pc, "SSD"),
                                    Field("HDD", pc, "HDD"),
                                    Field("LAN", pc, "LAN"),
                                    Field("WiFi", pc, "WIFI"),
                                    Field("OS", pc, "OS"),
                                    Field("Notes", pc, "COMMENT"),
                                    Field("IP Name", ip, "NAME", "NAMEIP"),
                                    Field("IP Address", ip, "IP"),
                                    Field("Mac Address", ip, "MAC"),
                                    Field("IP Notes", ip, "COMMENT", "COMMENTIP"),
                                    Field("Account Name", account, "NAME", "namepass"),
                                    Field("Account URL", account, "url"),
                                    Field("Account User", account, "user"),
                                    Field("Account Password", account, "pass"),
                                    Field("Account Notes", account, "COMMENT", "commentpass")};
  }();
  // ByKind picks the list for `kind`.
  return ByKind(kind, web, card, bank, computer);
}

QString SheetQuery(RecordKind kind) {
  switch (kind) {
    case RecordKind::Card:
      return QStringLiteral(
          "select a.*, b.name as SubscriptionName, b.Plan, b.URL as SubscriptionURL, b.AMOUNT, "
          "b.CURRENCY, b.SubDate,b.COMMENT as SubscriptionComment\n"
          "from CREDITCARD a \n"
          "Left Outer join CARDSUBSCRIPTION b on b.CARDID=a.ID\n"
          "order by a.name");
    case RecordKind::BankAccount:
      return QStringLiteral("select * from BANKACCOUNT order by name");
    case RecordKind::Computer:
      // Both joins hang off the computer alone, so its IP rows and account rows are crossed: 2
      // addresses and 3 accounts give 6 sheet rows.
      return QStringLiteral(
          "select a.*, b.name as nameip, b.ip, b.mac, b.comment as commentip,\n"
          "c.name as namepass, c.url, c.user, c.pass, c.comment as commentpass\n"
          "from PCOMPUTER a \n"
          "left outer join COMPUTERIP b on b.RID = a.ID\n"
          "left outer join COMPUTERPASSWORD c on c.RID = a.ID\n"
          "order by a.name, b.name, c.name");
    // Web leaves the switch and takes the query below, as does any value not listed.
    case RecordKind::Web:
      break;
  }
  return QStringLiteral("select * from web order by name");
}

QString SpreadsheetFileName(RecordKind kind, const QString& stamp) {
  // The page's first XML export file supplies the prefix.
  return XmlExportFiles(kind).front().prefix + stamp + QStringLiteral(".xlsx");
}

void ExportSpreadsheet(db::Connection& connection, RecordKind kind, const QString& path) {
  // The writer works on this file's name; the real path is only used in error messages until the
  // workbook is complete.
  TemporaryFile file(path);  // the library writes it by name
  db::Statement rows(connection, SheetQuery(kind));
  {
    // The library prints its failures on the standard error; the caller
    // tells of them once, in its own words.
    const QuietStandardError quiet;
    // The writer lives inside this block, so the library is quiet only while it works, and the
    // writer is gone before the file is moved.
    SheetWriter writer(file.fileName(), SheetColumns(kind));
    writer.writeHeader();
    writer.writeRows(rows);
    // Given the real path, so a failure names the file the user asked for and not the temporary
    // one.
    writer.close(path);
  }
  // Reached only after a successful close; an exception on any earlier step skips it.
  file.replace(path);
}

}  // namespace tresoria
