// The spreadsheet export read back by a real spreadsheet reader: cell types,
// number formats, the bold header, the rows of the joins and the file itself.

#include "client/core/SpreadsheetExport.h"

#include "TestSupport.h"
#include "common/Database.h"
#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

// The dump script runs under this interpreter, and the fixture skips every test where it is
// absent.
const QString kPython = QStringLiteral("/usr/bin/python3");

class SpreadsheetExportTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    test::FreshDatabaseTest::SetUp();
    if (!QFile::exists(kPython)) {
      GTEST_SKIP() << "no /usr/bin/python3 here";
    }
  }

  // Every call writes to the same page.xlsx in the fixture's folder and returns that path.
  QString exportPage(RecordKind kind) {
    const QString path = dir_.filePath(QStringLiteral("page.xlsx"));
    ExportSpreadsheet(connection_, kind, path);
    return path;
  }

  // What openpyxl finds: see xlsx_dump.py.
  static QJsonObject Read(const QString& path) {
    QProcess reader;
    reader.start(kPython, {QStringLiteral(TRESORIA_XLSX_DUMP), path});
    // Waits up to 30 seconds; a failure is recorded, but the parsed output, possibly empty, is
    // still returned.
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
  }

  // Rows are numbered from 1 as in the sheet, so row 1 is index 0 of the rows array. Each cell
  // comes as text of the form type|format|value, and header cells carry a leading "!".
  static QStringList Row(const QJsonObject& workbook, int row, int columns) {
    QStringList cells;
    const QJsonArray all = workbook[QStringLiteral("rows")].toArray()[row - 1].toArray();
    for (int c = 0; c < columns; ++c) {
      cells << all[c].toString();
    }
    return cells;
  }

  // The data rows, from row 3, each as its cells' values joined by '|'.
  static QStringList Values(const QJsonObject& workbook, int columns) {
    QStringList rows;
    const int count = workbook[QStringLiteral("rows")].toArray().size();
    for (int row = 3; row <= count; ++row) {
      QStringList values;
      for (const QString& cell : Row(workbook, row, columns)) {
        // Taking the sections from the third onward drops type and format and keeps a value that
        // holds '|' itself: "s|@|a|b" gives "a|b".
        values << cell.section(QLatin1Char('|'), 2);
      }
      rows << values.join(QLatin1Char('|'));
    }
    return rows;
  }
};

TEST_F(SpreadsheetExportTest, RowOneHoldsTheBoldHeadersThroughColumnVAndRowTwoStaysEmpty) {
  const struct {
    RecordKind kind;
    QStringList headers;
  } pages[] = {
      {RecordKind::Web, {"Name", "URL", "Email", "User", "Password", "Notes"}},
      {RecordKind::Card,
       {"Name", "Card type", "Card number", "Card valid", "CVC", "PIN", "Card Holder", "Notes",
        "Subscription Name", "Subscription Plan", "Subscription URL", "Subscription AMOUNT",
        "Subscription CURRENCY", "Subscription Date", "Subscription Notes"}},
      {RecordKind::BankAccount, {"Name", "IBAN", "BIG", "Currency", "Amount", "Type", "Notes"}},
      {RecordKind::Computer, {"Name",         "Host",         "Main Board",
                              "CPU",          "Ram",          "Vga",
                              "Vga2",         "SSD",          "HDD",
                              "LAN",          "WiFi",         "OS",
                              "Notes",        "IP Name",      "IP Address",
                              "Mac Address",  "IP Notes",     "Account Name",
                              "Account URL",  "Account User", "Account Password",
                              "Account Notes"}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.headers.size());
    const QJsonObject workbook = Read(exportPage(page.kind));
    EXPECT_EQ(workbook[QStringLiteral("title")].toString(), QStringLiteral("Sheet1"));
    const QJsonArray rows = workbook[QStringLiteral("rows")].toArray();
    // An empty page has only the header row; the empty second row is not listed at all.
    ASSERT_EQ(rows.size(), 1) << "an empty page has no data rows";
    QStringList expected;
    // All 22 columns, A to V, are checked; those past a page's last header are empty numeric cells
    // in the General format.
    for (int c = 0; c < 22; ++c) {
      expected << (c < page.headers.size() ? QStringLiteral("!s|General|") + page.headers[c]
                                           : QStringLiteral("!n|General|"));
    }
    EXPECT_EQ(Row(workbook, 1, 22), expected);
  }
}

TEST_F(SpreadsheetExportTest, TextCellsKeepLeadingZerosLineBreaksAndCyrillicAndNullsStayEmpty) {
  connection_.exec(
      test::U(u"insert into WEB (NAME, URL, EMAIL, USER, PASS, COMMENT) values "
              u"('Поща', 'https://mail.bg/?a=1&b=<2>', '', NULL, '=1+2', 'line one\nline two'), "
              u"('0042', NULL, NULL, '007', '00123', 'tab\t' || char(1) || 'end')"));
  const QJsonObject workbook = Read(exportPage(RecordKind::Web));
  ASSERT_EQ(workbook[QStringLiteral("rows")].toArray().size(), 4);
  // Row two holds nothing, so each of its six cells reads as an empty numeric cell.
  EXPECT_EQ(Row(workbook, 2, 6), QStringList(6, QStringLiteral("n|General|")));
  // A control character travels in the format's own escape, which spreadsheets
  // turn back into the character; this reader shows the escape.
  EXPECT_EQ(Row(workbook, 3, 6), (QStringList{"s|@|0042", "n|@|", "n|@|", "s|@|007", "s|@|00123",
                                              "s|@|tab\t_x0001_end"}));
  // The rows are not in insert order: "0042" comes before the Cyrillic name. Text that looks like
  // a number or a formula, "=1+2", stays text in the @ format, and an empty string becomes an
  // empty cell just like NULL.
  EXPECT_EQ(Row(workbook, 4, 6),
            (QStringList{test::U(u"s|@|Поща"), "s|@|https://mail.bg/?a=1&b=<2>", "n|@|", "n|@|",
                         "s|@|=1+2", "s|@|line one\nline two"}));
}

TEST_F(SpreadsheetExportTest, ACardFillsOneRowPerSubscriptionWithRealAmountsAndDates) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID, CVC, PIN, CARDHOLDER, "
      "COMMENT) values (1, 'Visa', 'VISA', '0012345678901234', '01/29', '007', '0420', 'ME', "
      "NULL), (2, 'Amex', 'AMEX', '3712', NULL, NULL, NULL, NULL, 'spare');"
      "insert into CARDSUBSCRIPTION (CARDID, NAME, PLAN, URL, AMOUNT, CURRENCY, COMMENT, SUBDATE) "
      "values (1, 'Music', 'Family', 'https://music', 12.5, 'EUR', 'n', '2026-03-01'), "
      "(1, 'Cloud', NULL, NULL, NULL, NULL, NULL, NULL), "
      "(1, 'News', 'Year', NULL, 1234567.125, 'BGN', NULL, '1999-12-31');"));
  const QJsonObject workbook = Read(exportPage(RecordKind::Card));
  // Header, empty row, one row for the card without subscriptions and three for the one with them:
  // six in all.
  ASSERT_EQ(workbook[QStringLiteral("rows")].toArray().size(), 6);
  // The card with no subscriptions still gets one row; its subscription cells are empty but keep
  // the amount's 0.000 and the date's day-first formats.
  EXPECT_EQ(Row(workbook, 3, 15), (QStringList{"s|@|Amex", "s|@|AMEX", "s|@|3712", "n|@|", "n|@|",
                                               "n|@|", "n|@|", "s|@|spare", "n|@|", "n|@|", "n|@|",
                                               "n|0.000|", "n|@|", "n|dd.mm.yyyy|", "n|@|"}));
  const QStringList card{"s|@|Visa",  "s|@|VISA", "s|@|0012345678901234",
                         "s|@|01/29", "s|@|007",  "s|@|0420",
                         "s|@|ME",    "n|@|"};
  // Amounts are numbers shown with three decimals and dates are date cells, while the card's own
  // eight cells repeat on each of its subscription rows.
  EXPECT_EQ(Row(workbook, 4, 15),
            card + QStringList({"s|@|Music", "s|@|Family", "s|@|https://music", "n|0.000|12.5",
                                "s|@|EUR", "d|dd.mm.yyyy|2026-03-01", "s|@|n"}));
  EXPECT_EQ(Row(workbook, 5, 15), card + QStringList({"s|@|Cloud", "n|@|", "n|@|", "n|0.000|",
                                                      "n|@|", "n|dd.mm.yyyy|", "n|@|"}));
  EXPECT_EQ(Row(workbook, 6, 15),
            card + QStringList({"s|@|News", "s|@|Year", "n|@|", "n|0.000|1234567.125", "s|@|BGN",
                                "d|dd.mm.yyyy|1999-12-31", "n|@|"}));
}

TEST_F(SpreadsheetExportTest, ABankAccountsAmountIsANumberAndItsIbanText) {
  connection_.exec(QStringLiteral(
      "insert into BANKACCOUNT (NAME, BANKTYPE, IBAN, BIG, CURRENCY, AMOUNT, COMMENT) values "
      "('Main', 'Current', '0099BANK', '00BIG', 'BGN', -0.5, NULL), "
      "('Spare', NULL, NULL, NULL, NULL, NULL, 'x')"));
  const QJsonObject workbook = Read(exportPage(RecordKind::BankAccount));
  ASSERT_EQ(workbook[QStringLiteral("rows")].toArray().size(), 4);
  // The amount -0.5 is a number, while IBAN and BIG keep their leading zeros as text; the sheet
  // puts the type after the amount.
  EXPECT_EQ(Row(workbook, 3, 7), (QStringList{"s|@|Main", "s|@|0099BANK", "s|@|00BIG", "s|@|BGN",
                                              "n|0.000|-0.5", "s|@|Current", "n|@|"}));
  // An empty amount is still a numeric cell with the 0.000 format.
  EXPECT_EQ(Row(workbook, 4, 7),
            (QStringList{"s|@|Spare", "n|@|", "n|@|", "n|@|", "n|0.000|", "n|@|", "s|@|x"}));
}

TEST_F(SpreadsheetExportTest, AComputerFillsOneRowPerAddressAndAccountPair) {
  connection_.exec(QStringLiteral(
      "insert into PCOMPUTER (ID, NAME, HOST, OS, COMMENT) values (1, 'Work', 'w1', 'Linux', 'c'), "
      "(2, 'Alone', NULL, NULL, NULL), (3, 'Box', 'b', NULL, NULL);"
      "insert into COMPUTERIP (RID, NAME, IP, MAC, COMMENT) values "
      "(1, 'lan', '010.0.0.1', '00:11', 'wired'), (1, 'wifi', '10.0.0.2', NULL, NULL), "
      "(3, 'only', '1.1.1.1', NULL, NULL);"
      "insert into COMPUTERPASSWORD (RID, NAME, URL, user, pass, COMMENT) values "
      "(1, 'root', 'ssh://w1', 'root', '0000', 'r'), (1, 'admin', NULL, 'adm', 'a', NULL), "
      "(1, 'guest', NULL, NULL, NULL, NULL);"));
  const QJsonObject workbook = Read(exportPage(RecordKind::Computer));
  const QString empty9 = QStringLiteral("|||||||||");  // MB to WiFi, never filled here
  const auto row = [&](const char* head, const char* tail) {
    return QString::fromLatin1(head) + empty9 + QString::fromLatin1(tail);
  };
  // Each computer gives one row per pair of address and account: Work's two addresses and three
  // accounts make six rows. Box, with an address and no account, gets one row, and Alone, with
  // neither, also gets one. The rows run in the order of computer, address and account names.
  EXPECT_EQ(
      Values(workbook, 22),
      (QStringList{row("Alone|", "|||||||||||"), row("Box|b", "|||only|1.1.1.1|||||||"),
                   row("Work|w1", "|Linux|c|lan|010.0.0.1|00:11|wired|admin||adm|a|"),
                   row("Work|w1", "|Linux|c|lan|010.0.0.1|00:11|wired|guest||||"),
                   row("Work|w1", "|Linux|c|lan|010.0.0.1|00:11|wired|root|ssh://w1|root|0000|r"),
                   row("Work|w1", "|Linux|c|wifi|10.0.0.2|||admin||adm|a|"),
                   row("Work|w1", "|Linux|c|wifi|10.0.0.2|||guest||||"),
                   row("Work|w1", "|Linux|c|wifi|10.0.0.2|||root|ssh://w1|root|0000|r")}));
}

TEST_F(SpreadsheetExportTest, ColumnsAreFittedToTheirWidestValueUpToTheMostAColumnTakes) {
  connection_.exec(QStringLiteral("insert into WEB (NAME, URL, PASS, COMMENT) values ('%1', "
                                  "'short', 'two\nlines that are longer', '%2')")
                       .arg(QString(40, QLatin1Char('n')), QString(1000, QLatin1Char('c'))));
  const QJsonObject widths = Read(exportPage(RecordKind::Web))[QStringLiteral("widths")].toObject();
  const auto width = [&](const char* column) { return widths[QLatin1String(column)].toDouble(); };
  // Column A holds 40 characters and may take a small margin, up to 44.
  EXPECT_GE(width("A"), 40);
  EXPECT_LE(width("A"), 44);
  EXPECT_GE(width("B"), 5);  // "short"
  EXPECT_LT(width("B"), 9);
  EXPECT_GT(width("C"), width("B"));  // the header alone, in bold
  EXPECT_LT(width("C"), 10);
  // Password holds two lines, and the width follows the longer line rather than the whole text.
  EXPECT_GE(width("E"), 22);  // the longer line
  EXPECT_LE(width("E"), 26);
  // Notes holds 1000 characters, but its width stops at the most a column takes, from 255 up to
  // but not including 256.
  EXPECT_GE(width("F"), 255);
  EXPECT_LT(width("F"), 256);
}

// The engine keeps a sort's rows in memory: the card sheet, one row per
// subscription, must come in name order from an index, or a large wallet's
// export grows with every row.
TEST_F(SpreadsheetExportTest, TheCardSheetComesInNameOrderWithoutASort) {
  // EXPLAIN QUERY PLAN gives one row per step with its description in the last column; a temporary
  // b-tree in any step means the engine sorts the rows.
  db::Statement plan(connection_,
                     QStringLiteral("EXPLAIN QUERY PLAN ") + SheetQuery(RecordKind::Card));
  QStringList steps;
  while (plan.next()) {
    steps << plan.text(plan.columnCount() - 1);
  }
  EXPECT_FALSE(steps.join(u'\n').contains(QStringLiteral("TEMP B-TREE")))
      << steps.join(u'\n').toStdString();
}

TEST_F(SpreadsheetExportTest, TheFileIsReadableByItsOwnerOnly) {
  const QString path = exportPage(RecordKind::Web);
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  EXPECT_TRUE(QFile::permissions(path).testFlags(QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_FALSE(QFile::permissions(path) & others);
  // Only page.xlsx matches .xlsx in the folder, so the export leaves no other such file beside it.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(".xlsx"),
            QStringList{"page.xlsx"});
}

TEST_F(SpreadsheetExportTest, AFailedExportKeepsTheFileThatWasThereAndLeavesNothingBehind) {
  const QString path = dir_.filePath(QStringLiteral("page.xlsx"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the workbook of yesterday");
  }
  // A note of 40000 characters is more than the 32,767 a cell holds, so the export fails on sheet
  // row 3, the first data row, naming the column by its header.
  connection_.exec(QStringLiteral("insert into WEB (NAME, COMMENT) values ('a', '%1')")
                       .arg(QString(40000, QLatin1Char('x'))));
  try {
    ExportSpreadsheet(connection_, RecordKind::Web, path);
    FAIL() << "a value longer than a cell holds was written";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(),
              QStringLiteral("Row 3: Notes is longer than a spreadsheet cell holds (32,767 "
                             "characters)."));
  }
  // The earlier file is unchanged after the failure.
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("the workbook of yesterday"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter(".xlsx"),
            QStringList{"page.xlsx"});

  // The card page has no rows here, so only the path in a missing folder can make this export
  // fail.
  EXPECT_THROW(ExportSpreadsheet(connection_, RecordKind::Card,
                                 dir_.filePath(QStringLiteral("no such folder/page.xlsx"))),
               FileError);
}

}  // namespace
}  // namespace tresoria
