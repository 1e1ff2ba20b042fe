// Every subscription of every card from a real wallet, with its totals per
// currency and the cards that expire, and the overview's exports.

#include "client/core/SubscriptionOverview.h"

#include "TestSupport.h"
#include "client/core/ExchangeFormats.h"
#include "client/core/OverviewExport.h"
#include "common/Database.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

// A fixed today of 2026-05-15 and a 60-day window keep card statuses independent of the clock; the
// first test checks that the overview carries both values.
const ExpiryWatch kOverviewWatch(QDate(2026, 5, 15), 60);

// Each test inserts its own rows into the fresh database, then reads them back as an overview and
// compares texts rather than doubles or structs.
class SubscriptionOverviewTest : public test::FreshDatabaseTest {
 protected:
  // Reads anew on each call, so each load sees the rows inserted just before it.
  SubscriptionOverview load() { return LoadSubscriptionOverview(connection_, kOverviewWatch); }

  // Turns each total into its TotalText in the given order, so a whole list of totals compares as
  // one string list.
  static QStringList Totals(const std::vector<CurrencyTotal>& totals) {
    QStringList texts;
    for (const CurrencyTotal& total : totals) {
      texts << TotalText(total);
    }
    return texts;
  }

  // "card: total, total" for each card with subscriptions.
  static QStringList CardTotalsOf(const SubscriptionOverview& overview) {
    QStringList lines;
    // card.card is a position in overview.cards, not a CREDITCARD ID, so the name is looked up by
    // index.
    for (const CardTotals& card : overview.cardTotals) {
      lines << overview.cards[card.card].name + QStringLiteral(": ") +
                   Totals(card.currencies).join(QStringLiteral(", "));
    }
    return lines;
  }
};

TEST_F(SubscriptionOverviewTest, OneQueryReadsEveryCardAndItsSubscriptionsInNameOrder) {
  // Amex has a NULL CARDVALID and Master an unparsable one; subscription 4 points at card 9, which
  // does not exist.
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID) values "
      "(1, 'Visa', 'Visa', '4111 1111 1111 1234', '06/26'), (2, 'Amex', 'Amex', '37', NULL), "
      "(3, 'Master', 'MC', '5500-0000-0000-0042', 'soon');"
      "insert into CARDSUBSCRIPTION (ID, CARDID, NAME, PLAN, URL, AMOUNT, CURRENCY, SUBDATE) "
      "values "
      "(1, 1, 'News', 'Basic', 'https://news.example', 4.5, ' EUR ', '2026-01-02'), "
      "(2, 1, 'Music', NULL, NULL, NULL, NULL, NULL), "
      "(3, 3, 'Cloud', 'Pro', NULL, 10, 'USD', '2025-12-31'), "
      "(4, 9, 'Lost card', NULL, NULL, 99, 'EUR', NULL)"));  // no such card: not shown
  const SubscriptionOverview overview = load();

  QStringList cards;
  for (const OverviewCard& card : overview.cards) {
    // One text per card as id|name|lastDigits|cardValid|status|subscription count; the expectation
    // shows cards in name order, not ID order.
    cards << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(card.id)
                 .arg(card.name, card.lastDigits, card.cardValid)
                 .arg(static_cast<int>(card.status))
                 .arg(card.subscriptions);
  }
  EXPECT_EQ(cards,
            (QStringList{"2|Amex|37||0|0", "3|Master|0042|soon|1|1", "1|Visa|1234|06/26|3|2"}));

  QStringList rows;
  // Rows come grouped by card in the cards' name order, then by subscription name: Cloud for
  // Master, then Music before News for Visa.
  for (const OverviewSubscription& row : overview.subscriptions) {
    rows << QStringList{overview.cards[row.card].name,
                        QString::number(row.id),
                        row.name,
                        row.plan,
                        AmountText(row.amount),
                        row.currency,
                        row.date.toString(Qt::ISODate),
                        row.url}
                .join(QLatin1Char('|'));
  }
  // The stored ' EUR ' comes back trimmed; a NULL amount, date or URL becomes an empty text; the
  // subscription of the missing card 9 is absent.
  EXPECT_EQ(rows, (QStringList{"Master|3|Cloud|Pro|10.00|USD|2025-12-31|", "Visa|2|Music|||||",
                               "Visa|1|News|Basic|4.50|EUR|2026-01-02|"
                               "https://news.example"}));
  // warnedCards holds positions in cards, not IDs: 2 is Visa, whose ID is 1.
  EXPECT_EQ(overview.warnedCards(), (std::vector<std::size_t>{2}));
  EXPECT_EQ(overview.today, kOverviewWatch.today());
  EXPECT_EQ(overview.warningDays, 60);
}

TEST_F(SubscriptionOverviewTest, TotalsAddAmountsOnlyWithinOneCurrencyAndCountTheMissingOnes) {
  // The cases show the rules: sums stay within one currency code; totals are sorted by code with
  // 'no currency' last; a subscription without amount is counted as '(1 without amount)'; a
  // negative amount subtracts (B: 2 - 0.5 = 1.50); surrounding blanks are trimmed, so ' EUR' joins
  // 'EUR' (1 + 2 + 4 would give 7 if 'eur' joined too, but it stays apart as 6 and 1); amounts
  // group thousands with a no-break space.
  const struct {
    const char* name;
    const char* subscriptions;  // (CARDID, AMOUNT, CURRENCY) of cards 1 A, 2 B, 3 C
    QStringList cards;
    QStringList all;
  } cases[] = {
      {"several currencies on one card",
       "(1, 9.99, 'EUR'), (1, 5.01, 'EUR'), (1, 3, 'USD'), (1, 1500, 'BGN')",
       {"A: BGN 1\u00a0500.00, EUR 15.00, USD 3.00"},
       {"BGN 1\u00a0500.00", "EUR 15.00", "USD 3.00"}},
      {"missing amounts and currencies",
       "(1, NULL, 'EUR'), (1, 2.5, 'EUR'), (1, NULL, NULL), (2, 4, NULL), (2, NULL, 'USD')",
       {"A: EUR 2.50 (1 without amount), no currency: 1 without amount",
        "B: USD: 1 without amount, no currency 4.00"},
       {"EUR 2.50 (1 without amount)", "USD: 1 without amount",
        "no currency 4.00 (1 without amount)"}},
      {"many cards",
       "(1, 1, 'EUR'), (2, 2, 'EUR'), (3, 4, 'EUR'), (3, 8, 'USD'), (2, -0.5, 'EUR')",
       {"A: EUR 1.00", "B: EUR 1.50", "C: EUR 4.00, USD 8.00"},
       {"EUR 6.50", "USD 8.00"}},
      {"codes as stored, blanks aside",
       "(1, 1, 'eur'), (1, 2, 'EUR'), (1, 4, ' EUR')",
       {"A: EUR 6.00, eur 1.00"},
       {"EUR 6.00", "eur 1.00"}},
      {"no subscriptions", nullptr, {}, {}},
  };
  // Both tables are emptied and the three cards re-inserted for every case, so no case sees
  // another's subscriptions.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    connection_.exec(
        QStringLiteral("delete from CARDSUBSCRIPTION; delete from CREDITCARD;"
                       "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values "
                       "(1, 'A', 'Visa', '1'), (2, 'B', 'Visa', '2'), (3, 'C', 'Visa', '3')"));
    // A null list means no subscriptions at all; the expected totals then stay empty.
    if (c.subscriptions) {
      connection_.exec(
          QStringLiteral("insert into CARDSUBSCRIPTION (CARDID, AMOUNT, CURRENCY) values ") +
          QString::fromUtf8(c.subscriptions));
    }
    const SubscriptionOverview overview = load();
    EXPECT_EQ(CardTotalsOf(overview), c.cards);
    // The overall totals add up the per-card ones: in 'missing amounts' the no-currency 4.00 of B
    // and the amount-less row of A merge into one line.
    EXPECT_EQ(Totals(overview.totals), c.all);
  }
}

TEST_F(SubscriptionOverviewTest, ManyAmountsWithCentsAddUpToWhatTheySay) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (1, 'A', 'Visa', '1')"));
  // One transaction around the thousand inserts makes them a single commit instead of a thousand.
  db::Transaction transaction(connection_);
  db::Statement insert(connection_, QStringLiteral("insert into CARDSUBSCRIPTION (CARDID, AMOUNT, "
                                                   "CURRENCY) values (1, 0.1, 'EUR')"));
  for (int i = 0; i < 1000; ++i) {
    insert.exec();
    // reset lets the same prepared insert run again on the next pass.
    insert.reset();
  }
  transaction.commit();
  const SubscriptionOverview overview = load();
  ASSERT_EQ(overview.totals.size(), 1u);
  EXPECT_EQ(overview.totals[0].amount, 100.0);  // a plain sum gives 99.9999999999986
  // priced counts the subscriptions that have an amount: all 1000 here.
  EXPECT_EQ(overview.totals[0].priced, 1000);
  // The per-card total must come out exactly 100.0 as well, not only the overall one.
  EXPECT_EQ(overview.cardTotals[0].currencies[0].amount, 100.0);
}

TEST_F(SubscriptionOverviewTest, KeepingSomeCardsKeepsTheirSubscriptionsAndTheirTotalsOnly) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID) values "
      "(1, 'A', 'Visa', '1', '05/26'), (2, 'B', 'Visa', '2', '12/29'), "
      "(3, 'C', 'Visa', '3', '01/26');"
      "insert into CARDSUBSCRIPTION (CARDID, NAME, AMOUNT, CURRENCY) values "
      "(1, 'a', 1, 'EUR'), (2, 'b', 2, 'EUR'), (3, 'c', 4, 'EUR'), (3, 'd', 8, 'USD')"));
  // The predicate keeps A (valid to 05/26) and C (01/26) and drops B (12/29).
  const SubscriptionOverview kept =
      KeepCards(load(), [](const OverviewCard& card) { return IsWarned(card.status); });
  ASSERT_EQ(kept.cards.size(), 2u);
  EXPECT_EQ(kept.cards[0].name, QStringLiteral("A"));
  EXPECT_EQ(kept.cards[1].name, QStringLiteral("C"));
  ASSERT_EQ(kept.subscriptions.size(), 3u);
  // The kept subscriptions are a, c and d; d's card index is renumbered to 1, C's new position,
  // instead of its old 2.
  EXPECT_EQ(kept.subscriptions[2].card, 1u);
  EXPECT_EQ(CardTotalsOf(kept), (QStringList{"A: EUR 1.00", "C: EUR 4.00, USD 8.00"}));
  // Totals are recomputed from the kept cards only: EUR 1 + 4 = 5, while B's 2 is gone.
  EXPECT_EQ(Totals(kept.totals), (QStringList{"EUR 5.00", "USD 8.00"}));
}

TEST_F(SubscriptionOverviewTest, TheChartHasABarGroupPerCardWithAmountsAndASeriesPerCurrency) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values "
      "(1, 'A', 'Visa', '1111'), (2, 'B', 'Visa', '2222'), (3, 'A', 'MC', '1111'), "
      "(4, 'D', 'Visa', '4444');"
      "insert into CARDSUBSCRIPTION (CARDID, AMOUNT, CURRENCY) values "
      "(1, 10, 'EUR'), (1, 5, 'USD'), (2, NULL, 'EUR'), (3, 7, 'USD'), (4, 2, 'GBP'), "
      "(4, 3, NULL), (4, 1, 'GBP')"));
  // Renders each series as 'currency: value value ...', one value per card of the chart, in the
  // chart's card order.
  const auto series = [](const OverviewChart& chart) {
    QStringList all;
    for (const ChartSeries& s : chart.series) {
      QStringList totals;
      for (const double total : s.totals) {
        totals << QString::number(total);
      }
      all << s.currency + QStringLiteral(": ") + totals.join(QLatin1Char(' '));
    }
    return all;
  };
  const SubscriptionOverview overview = load();

  // B has no amount to draw; two cards of one name and digits stay apart.
  const OverviewChart all = ChartOf(overview, 10);
  // B is left out, its only subscription having no amount; cards 1 and 3 share the label 'A 1111',
  // so the second one gets ' (2)'.
  EXPECT_EQ(all.cards, (QStringList{"A 1111", "A 1111 (2)", "D 4444"}));
  EXPECT_EQ(series(all),
            (QStringList{"EUR: 10 0 0", "GBP: 0 0 3", "USD: 5 7 0", "no currency: 0 0 3"}));
  EXPECT_EQ(all.cardsWithAmounts, 3u);

  const OverviewChart first = ChartOf(overview, 2);
  EXPECT_EQ(first.cards, (QStringList{"A 1111", "A 1111 (2)"}));
  // A limit of 2 keeps the first two cards, and a currency with no amount on them (GBP, no
  // currency) loses its series.
  EXPECT_EQ(series(first), (QStringList{"EUR: 10 0", "USD: 5 7"}));
  // cardsWithAmounts still counts all 3 cards that have amounts, not just the ones drawn.
  EXPECT_EQ(first.cardsWithAmounts, 3u);

  // An empty overview yields a chart without cards.
  EXPECT_TRUE(ChartOf(SubscriptionOverview{}, 10).cards.isEmpty());
}

TEST(SubscriptionOverviewTexts, OnlyTheLastFourDigitsOfACardNumberAreKept) {
  const struct {
    const char* number;
    const char* digits;
  } cases[] = {
      {"4111111111111234", "1234"},
      {"4111 1111 1111 1234", "1234"},
      {"5500-0000-0000-0042", "0042"},
      {"1234x", "1234"},
      {"37", "37"},
      {"card", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Separators are skipped and trailing non-digits ignored; fewer than four digits come back
    // whole, and a number without digits gives an empty text.
    EXPECT_EQ(LastDigits(QString::fromLatin1(c.number)), QString::fromLatin1(c.digits)) << c.number;
  }
}

// ---------------------------------------------------------------------------
// Exports

const QString kSheetReader = QStringLiteral("/usr/bin/python3");

// The shared rows hold a card name with double quotes and a subscription name with a comma, so
// both exports must quote them, plus a NULL amount and date in News.
class OverviewExportTest : public SubscriptionOverviewTest {
 protected:
  void SetUp() override {
    SubscriptionOverviewTest::SetUp();
    connection_.exec(QStringLiteral(
        "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID) values "
        "(1, 'Visa \"Gold\"', 'Visa', '4111111111110007', '06/26'), "
        "(2, 'Amex', 'Amex', '371449635398431', NULL);"
        "insert into CARDSUBSCRIPTION (CARDID, NAME, PLAN, URL, AMOUNT, CURRENCY, SUBDATE) values "
        "(1, 'Music, family', 'Family', 'https://music.example', 1234.5, 'EUR', '2026-02-01'), "
        "(1, 'News', NULL, NULL, NULL, 'EUR', NULL), "
        "(2, 'Cloud', 'Pro', NULL, 0.1, 'USD', '2025-12-31')"));
  }

  // Writes the overview in the given format into an in-memory buffer and returns the bytes.
  QByteArray written(OverviewFormatId id) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    OverviewFormatOf(id).writer()->write(load(), buffer);
    return buffer.data();
  }

  // What openpyxl finds in one sheet: see xlsx_dump.py.
  QJsonObject readBack(const QByteArray& workbook, const QString& sheet) {
    // Writes the workbook into the test's temporary folder and runs the dump script on it with the
    // sheet name; its standard output is parsed as one JSON object.
    const QString path = dir_.filePath(QStringLiteral("overview.xlsx"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(workbook);
    file.close();
    QProcess reader;
    reader.start(kSheetReader, {QStringLiteral(TRESORIA_XLSX_DUMP), path, sheet});
    // Waits up to 30 seconds for the script; a non-zero exit shows its standard error in the
    // failure message.
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
  }

  // Each sheet row becomes one text, its cells joined by ' ; '.
  static QStringList Cells(const QJsonObject& sheet) {
    QStringList rows;
    for (const QJsonValue& row : sheet[QStringLiteral("rows")].toArray()) {
      QStringList cells;
      for (const QJsonValue& cell : row.toArray()) {
        cells << cell.toString();
      }
      rows << cells.join(QStringLiteral(" ; "));
    }
    return rows;
  }
};

TEST_F(OverviewExportTest, TheCsvHoldsTheSubscriptionsAndThenTheTotalsAsASpreadsheetReadsThem) {
  // Lines end in CRLF; texts are quoted with inner quotes doubled, even when empty; numbers and
  // dates are bare, and a missing amount or date is an empty field. A blank line separates the
  // subscriptions from the totals, whose 'All cards' rows come before the per-card rows.
  EXPECT_EQ(written(OverviewFormatId::Csv),
            QByteArray("Card,Last 4 digits,Name,Plan,Amount,Currency,Date,Url\r\n"
                       "\"Amex\",\"8431\",\"Cloud\",\"Pro\",0.1,\"USD\",2025-12-31,\"\"\r\n"
                       "\"Visa \"\"Gold\"\"\",\"0007\",\"Music, family\",\"Family\",1234.5,\"EUR\","
                       "2026-02-01,\"https://music.example\"\r\n"
                       "\"Visa \"\"Gold\"\"\",\"0007\",\"News\",\"\",,\"EUR\",,\"\"\r\n"
                       "\r\n"
                       "Card,Currency,Total,Subscriptions,Without amount\r\n"
                       "\"All cards\",\"EUR\",1234.5,2,1\r\n"
                       "\"All cards\",\"USD\",0.1,1,0\r\n"
                       "\"Amex\",\"USD\",0.1,1,0\r\n"
                       "\"Visa \"\"Gold\"\"\",\"EUR\",1234.5,2,1\r\n"));
}

TEST_F(OverviewExportTest, TheWorkbookReadsBackWithItsSubscriptionsAndTotalsSheets) {
  // The workbook is checked through Python and openpyxl, so the test is skipped on a system
  // without that interpreter.
  if (!QFile::exists(kSheetReader)) {
    GTEST_SKIP() << "no /usr/bin/python3 here";
  }
  const QByteArray workbook = written(OverviewFormatId::Workbook);
  // An xlsx workbook is a ZIP archive, so its bytes start with the ZIP local header signature.
  ASSERT_TRUE(workbook.startsWith("PK\x03\x04"));

  const QJsonObject subscriptions = readBack(workbook, QStringLiteral("Subscriptions"));
  EXPECT_EQ(subscriptions[QStringLiteral("sheets")].toArray(),
            (QJsonArray{"Subscriptions", "Totals"}));
  // Texts carry the text format '@', amounts '0.00' and dates 'dd.mm.yyyy'; in the News row the
  // empty plan, amount and date are blank cells that still keep their column's format.
  EXPECT_EQ(Cells(subscriptions),
            (QStringList{
                "!s|General|Card ; !s|General|Last 4 digits ; !s|General|Name ; !s|General|Plan ; "
                "!s|General|Amount ; !s|General|Currency ; !s|General|Date ; !s|General|Url",
                "s|@|Amex ; s|@|8431 ; s|@|Cloud ; s|@|Pro ; n|0.00|0.1 ; s|@|USD ; "
                "d|dd.mm.yyyy|2025-12-31 ; n|@|",
                "s|@|Visa \"Gold\" ; s|@|0007 ; s|@|Music, family ; s|@|Family ; n|0.00|1234.5 ; "
                "s|@|EUR ; d|dd.mm.yyyy|2026-02-01 ; s|@|https://music.example",
                // An empty text is a blank cell.
                "s|@|Visa \"Gold\" ; s|@|0007 ; s|@|News ; n|@| ; n|0.00| ; s|@|EUR ; "
                "n|dd.mm.yyyy| ; n|@|"}));

  const QJsonObject totals = readBack(workbook, QStringLiteral("Totals"));
  // Counts of subscriptions and of those without amount use the whole-number format '0'.
  EXPECT_EQ(Cells(totals),
            (QStringList{"!s|General|Card ; !s|General|Currency ; !s|General|Total ; "
                         "!s|General|Subscriptions ; !s|General|Without amount",
                         "s|@|All cards ; s|@|EUR ; n|0.00|1234.5 ; n|0|2 ; n|0|1",
                         "s|@|All cards ; s|@|USD ; n|0.00|0.1 ; n|0|1 ; n|0|0",
                         "s|@|Amex ; s|@|USD ; n|0.00|0.1 ; n|0|1 ; n|0|0",
                         "s|@|Visa \"Gold\" ; s|@|EUR ; n|0.00|1234.5 ; n|0|2 ; n|0|1"}));
}

TEST_F(OverviewExportTest, EachFormatProposesANameWithItsSuffix) {
  // The proposed name is 'SUBSCRIPTIONS_', the given stamp, a dot and the format's suffix.
  EXPECT_EQ(OverviewFileName(QStringLiteral("2026_05_15_10_00_00"),
                             OverviewFormatOf(OverviewFormatId::Workbook).suffix),
            QStringLiteral("SUBSCRIPTIONS_2026_05_15_10_00_00.xlsx"));
  EXPECT_EQ(OverviewFormatOf(OverviewFormatId::Csv).suffix, QStringLiteral("csv"));
  // The workbook caption is the same one the general export formats use.
  EXPECT_EQ(OverviewFormatOf(OverviewFormatId::Workbook).caption,
            ExportFormatOf(ExportFormatId::Workbook).caption);
}

TEST_F(OverviewExportTest, AFailedWriteSaysWhy) {
  // A buffer opened read-only makes every write fail, so each format's writer must report it as a
  // FileError.
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  for (const OverviewFormat& format : OverviewFormats()) {
    SCOPED_TRACE(format.suffix.toStdString());
    EXPECT_THROW(format.writer()->write(load(), readOnly), FileError);
  }
}

}  // namespace
}  // namespace tresoria
