/*
 * Writes a SubscriptionOverview either as comma-separated values or as an xlsx workbook, both in
 * the same order: one row per subscription with its card's name and last digits, then the
 * per-currency totals of all cards followed by each card's. CsvLines builds one line at a time,
 * quoting texts and adding separators, and collects finished lines in a byte buffer that goes to
 * the device in writes of about 64 KiB; a final flush() is needed or the last lines never reach
 * the device. The workbook goes through libxlsxwriter, which only writes a named file, so it is
 * built in a private temporary folder, closed, and then copied onto the device in chunks.
 * OverviewSheet wraps one worksheet, turning each library error into an exception and tracking
 * each column's widest content.
 */
#include "client/core/OverviewExport.h"

#include "client/core/Formats.h"
#include "client/core/SubscriptionOverview.h"
#include "common/Error.h"
#include "common/QuietStandardError.h"
#include "common/TemporaryFile.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <memory>
#include <vector>

namespace tresoria {

namespace {

// Column titles of the subscription rows, in the order each row writes its eight fields; shared by
// the CSV and the workbook writer.
constexpr std::array<const char*, 8> kSubscriptionHeaders = {
    "Card", "Last 4 digits", "Name", "Plan", "Amount", "Currency", "Date", "Url"};
// "Subscriptions" is the priced plus the unpriced count, "Without amount" the unpriced count
// alone.
constexpr std::array<const char*, 5> kTotalHeaders = {"Card", "Currency", "Total", "Subscriptions",
                                                      "Without amount"};
const QString kAllCards = QStringLiteral("All cards");

// Buffered CSV bytes at which a write to the device happens, and the chunk size used when copying
// the finished workbook onto the device.
constexpr qsizetype kOverviewFlushBytes = 64 * 1024;

// A short write counts as a failure, so a full disk or a closed device ends the export with
// FileError instead of leaving a silently truncated file.
void WriteOverviewBytes(QIODevice& device, const QByteArray& bytes) {
  if (device.write(bytes) != bytes.size()) {
    throw FileError(device.errorString());
  }
}

// One line of comma-separated values, gathered into large writes.
class CsvLines {
 public:
  explicit CsvLines(QIODevice& device) : device_(device) {}

  CsvLines& text(const QString& value) {
    separate();
    // Wraps the value in double quotes and doubles each quote inside, e.g. say "hi" becomes "say
    // ""hi""", so commas, quotes and line breaks in a text stay within one field; the copy is
    // needed because replace() changes the string in place.
    line_ += QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
             QLatin1Char('"');
    return *this;
  }
  // A number or a date as it is; nothing for a missing one.
  CsvLines& plain(const QString& value) {
    separate();
    line_ += value;
    return *this;
  }
  // Titles go out unquoted through plain(), then the line is ended.
  template <std::size_t N>
  void header(const std::array<const char*, N>& names) {
    for (const char* name : names) {
      plain(QString::fromLatin1(name));
    }
    end();
  }
  // Ends the line with CR LF, appends it as UTF-8 to the buffer and resets the separator state; an
  // end() with no fields gives an empty line. The buffer is only written once it reaches
  // kOverviewFlushBytes, so the caller must flush() at the end.
  void end() {
    line_ += QStringLiteral("\r\n");
    buffer_ += line_.toUtf8();
    line_.clear();
    first_ = true;
    if (buffer_.size() >= kOverviewFlushBytes) {
      flush();
    }
  }
  void flush() {
    WriteOverviewBytes(device_, buffer_);
    buffer_.clear();
  }

 private:
  // A comma goes before every field except the first of a line; end() sets first_ back to true.
  void separate() {
    if (!first_) {
      line_ += QLatin1Char(',');
    }
    first_ = false;
  }

  QIODevice& device_;
  QString line_;
  QByteArray buffer_;
  bool first_ = true;
};

// A missing amount becomes an empty field.
QString CsvAmount(const std::optional<double>& amount) {
  return amount ? formats::FormatFloat(*amount) : QString();
}

// An invalid date, which is how a missing one arrives, gives an empty field; a valid one is
// written yyyy-mm-dd.
QString CsvDate(const QDate& date) {
  return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// Frees a workbook left behind by an exception; on success the pointer is released to
// workbook_close, which frees the workbook itself.
struct OverviewWorkbookFree {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// One sheet's cells, its column widths following the texts written.
class OverviewSheet {
 public:
  // A null sheet from the library is turned into an exception, so every other member can use
  // sheet_ without checking.
  OverviewSheet(lxw_workbook* workbook, const char* name, lxw_format* bold)
      : sheet_(workbook_add_worksheet(workbook, name)), bold_(bold) {
    if (sheet_ == nullptr) {
      throw Error(QStringLiteral("Out of memory while starting the workbook."));
    }
  }

  // The header takes row 0 in bold, so the callers start their data at row 1.
  template <std::size_t N>
  void header(const std::array<const char*, N>& names) {
    for (lxw_col_t c = 0; c < N; ++c) {
      text(0, c, QString::fromLatin1(names[c]), bold_);
    }
  }
  // The width counted is the text's length in UTF-16 units, which can differ from what the
  // spreadsheet shows for characters outside the basic plane.
  void text(lxw_row_t row, lxw_col_t c, const QString& value, lxw_format* format) {
    Check(worksheet_write_string(sheet_, row, c, value.toUtf8().constData(), format), row);
    fit(c, value.size());
  }
  void number(lxw_row_t row, lxw_col_t c, std::optional<double> value, lxw_format* format) {
    // No value, infinity and NaN all become a blank cell that keeps the format, since a cell
    // cannot hold a non-finite number.
    if (!value || !std::isfinite(*value)) {
      Check(worksheet_write_blank(sheet_, row, c, format), row);
      return;
    }
    Check(worksheet_write_number(sheet_, row, c, *value, format), row);
    // Width is estimated as the value printed with two decimals, e.g. 1234.5 counts as "1234.50",
    // 7 characters.
    fit(c, QString::number(*value, 'f', 2).size());
  }
  void date(lxw_row_t row, lxw_col_t c, const QDate& value, lxw_format* format) {
    // Spreadsheet date numbers begin in 1900, so earlier or invalid dates become blank cells; a
    // written date counts as the 10 characters of dd.mm.yyyy.
    if (!value.isValid() || value.year() < 1900) {
      Check(worksheet_write_blank(sheet_, row, c, format), row);
      return;
    }
    lxw_datetime cell{value.year(), value.month(), value.day(), 0, 0, 0};
    Check(worksheet_write_datetime(sheet_, row, c, &cell, format), row);
    fit(c, 10);
  }
  // Each column seen gets its widest content plus 2, capped at 80: a longest text of 12 characters
  // gives 14, one of 200 gives 80. Widths are only final once every cell of the sheet has been
  // written.
  void fitColumns() {
    constexpr double kWidest = 80;
    for (lxw_col_t c = 0; c < widths_.size(); ++c) {
      worksheet_set_column(sheet_, c, c, std::min(kWidest, widths_[c] + 2.0), nullptr);
    }
  }

 private:
  void fit(lxw_col_t c, qsizetype characters) {
    // Columns not yet seen are added with width 0, so writing column 5 first still leaves slots
    // for columns 0 to 4.
    if (widths_.size() <= c) {
      widths_.resize(c + 1, 0);
    }
    widths_[c] = std::max(widths_[c], static_cast<double>(characters));
  }

  // A text that is too long is reported with a 1-based row: row index 4, the fourth data row under
  // the header, is reported as row 5.
  static void Check(lxw_error error, lxw_row_t row) {
    if (error == LXW_NO_ERROR) {
      return;
    }
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
      throw Error(QStringLiteral("Row %1 holds a text longer than a spreadsheet cell holds "
                                 "(32,767 characters).")
                      .arg(row + 1));
    }
    throw Error(QString::fromUtf8(lxw_strerror(error)));
  }

  lxw_worksheet* sheet_;
  lxw_format* bold_;
  std::vector<double> widths_;
};

}  // namespace

// row.card is an index into overview.cards; each subscription is written with that card's name and
// last digits.
void OverviewCsvWriter::write(const SubscriptionOverview& overview, QIODevice& device) const {
  CsvLines csv(device);
  csv.header(kSubscriptionHeaders);
  for (const OverviewSubscription& row : overview.subscriptions) {
    const OverviewCard& card = overview.cards[row.card];
    csv.text(card.name).text(card.lastDigits).text(row.name).text(row.plan);
    csv.plain(CsvAmount(row.amount)).text(row.currency).plain(CsvDate(row.date)).text(row.url);
    csv.end();
  }
  // The empty line between the subscriptions table and the totals table.
  csv.end();
  csv.header(kTotalHeaders);
  // The total is left empty when no subscription in that currency had an amount; e.g. 3 priced and
  // 1 unpriced give a count of 4 and a "without amount" of 1.
  const auto total = [&csv](const QString& card, const CurrencyTotal& sum) {
    csv.text(card).text(sum.currency);
    csv.plain(sum.priced > 0 ? formats::FormatFloat(sum.amount) : QString());
    csv.plain(QString::number(sum.priced + sum.unpriced)).plain(QString::number(sum.unpriced));
    csv.end();
  };
  // Totals of all cards come first, then each card's totals per currency.
  for (const CurrencyTotal& sum : overview.totals) {
    total(kAllCards, sum);
  }
  for (const CardTotals& card : overview.cardTotals) {
    for (const CurrencyTotal& sum : card.currencies) {
      total(overview.cards[card.card].name, sum);
    }
  }
  // Writes whatever is left in the buffer below the flush threshold.
  csv.flush();
}

void OverviewWorkbookWriter::write(const SubscriptionOverview& overview, QIODevice& device) const {
  // The library writes only to a named file: one in a folder of its own,
  // readable by its owner only, copied onto the device when whole.
  const QTemporaryDir folder;
  if (!folder.isValid()) {
    throw FileError(
        QStringLiteral("Cannot make a folder for the workbook: %1").arg(folder.errorString()));
  }
  const QString path = folder.filePath(QStringLiteral("overview.xlsx"));
  {
    const QuietStandardError quiet;  // the library's own messages; ours say it once
    // The library's temporary files for constant-memory mode also go to the private folder;
    // scratch is declared before the workbook, so the memory tmpdir points into outlives it.
    QByteArray scratch = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    // Constant-memory mode streams rows out as they are written instead of holding the whole
    // sheet, which needs rows written in ascending order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch.data();
    std::unique_ptr<lxw_workbook, OverviewWorkbookFree> workbook(
        workbook_new_opt(QFile::encodeName(path).constData(), &options));
    if (!workbook) {
      throw FileError(QStringLiteral("The workbook could not be started."));
    }
    // Formats belong to the workbook and are released with it.
    lxw_format* bold = workbook_add_format(workbook.get());
    lxw_format* text = workbook_add_format(workbook.get());
    lxw_format* amount = workbook_add_format(workbook.get());
    lxw_format* date = workbook_add_format(workbook.get());
    lxw_format* count = workbook_add_format(workbook.get());
    if (!bold || !text || !amount || !date || !count) {
      throw Error(QStringLiteral("Out of memory while starting the workbook."));
    }
    format_set_bold(bold);
    // "@" marks the cell as text, so a value later typed over it is kept as text.
    format_set_num_format(text, "@");
    format_set_num_format(amount, "0.00");
    format_set_num_format(date, "dd.mm.yyyy");
    format_set_num_format(count, "0");

    // Each sheet is filled completely before the next is added.
    OverviewSheet rows(workbook.get(), "Subscriptions", bold);
    rows.header(kSubscriptionHeaders);
    lxw_row_t at = 1;
    for (const OverviewSubscription& row : overview.subscriptions) {
      const OverviewCard& card = overview.cards[row.card];
      rows.text(at, 0, card.name, text);
      rows.text(at, 1, card.lastDigits, text);
      rows.text(at, 2, row.name, text);
      rows.text(at, 3, row.plan, text);
      rows.number(at, 4, row.amount, amount);
      rows.text(at, 5, row.currency, text);
      rows.date(at, 6, row.date, date);
      rows.text(at, 7, row.url, text);
      ++at;
    }
    rows.fitColumns();

    OverviewSheet totals(workbook.get(), "Totals", bold);
    totals.header(kTotalHeaders);
    at = 1;
    const auto total = [&](const QString& card, const CurrencyTotal& sum) {
      totals.text(at, 0, card, text);
      totals.text(at, 1, sum.currency, text);
      totals.number(at, 2, sum.priced > 0 ? std::optional(sum.amount) : std::nullopt, amount);
      totals.number(at, 3, static_cast<double>(sum.priced + sum.unpriced), count);
      totals.number(at, 4, static_cast<double>(sum.unpriced), count);
      ++at;
    };
    for (const CurrencyTotal& sum : overview.totals) {
      total(kAllCards, sum);
    }
    for (const CardTotals& card : overview.cardTotals) {
      for (const CurrencyTotal& sum : card.currencies) {
        total(overview.cards[card.card].name, sum);
      }
    }
    totals.fitColumns();

    // errno is cleared first so that a value left by the close is known to come from it; the
    // system's error text is then preferred over the library's.
    errno = 0;
    // workbook_close frees the workbook whatever its result, so ownership is released first to
    // keep the deleter from freeing it a second time.
    const lxw_error error = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR) {
      throw FileError(
          QStringLiteral("The workbook could not be written: %1")
              .arg(errno != 0 ? SystemErrorText() : QString::fromUtf8(lxw_strerror(error))));
    }
  }
  // The workbook is closed once the inner scope ends; the finished file is copied in chunks, and a
  // read error ends the copy with FileError. The folder and file go away when `folder` is
  // destroyed on return.
  QFile written(path);
  if (!written.open(QIODevice::ReadOnly)) {
    throw FileError(written.errorString());
  }
  while (!written.atEnd()) {
    const QByteArray chunk = written.read(kOverviewFlushBytes);
    if (chunk.isEmpty() && written.error() != QFileDevice::NoError) {
      throw FileError(written.errorString());
    }
    WriteOverviewBytes(device, chunk);
  }
}

// Stamp "X" and suffix "csv" give "SUBSCRIPTIONS_X.csv".
QString OverviewFileName(const QString& stamp, const QString& suffix) {
  return QStringLiteral("SUBSCRIPTIONS_") + stamp + QLatin1Char('.') + suffix;
}

}  // namespace tresoria
