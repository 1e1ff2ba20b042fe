// Record-list figures: a fill of 20,000 records per kind beside the bare
// SELECT of the same rows, and one search step over 20,000 rows.

#include "BenchSupport.h"
#include "client/RecordGrid.h"
#include "client/core/DatabaseSession.h"
#include "client/core/Formats.h"
#include "client/core/RecordLists.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using tresoria::RecordKind;
using tresoria::db::Connection;
using tresoria::db::Statement;

// Rows seeded into each of the four tables.
constexpr int kRecords = 20000;
// Subscriptions are spread over the cards, about five per card on average.
constexpr int kSubscriptions = 100000;

void Seed(Connection& db) {
  // A fixed seed, so each run seeds the same rows and the figures compare across runs.
  QRandomGenerator random(42);
  // One transaction around all the inserts, committed at the end.
  db.exec(QStringLiteral("BEGIN"));
  Statement web(db, QStringLiteral("insert into WEB (NAME, URL, EMAIL, USER, PASS) values (:n, "
                                   ":u, :e, :us, :p)"));
  Statement card(db, QStringLiteral("insert into CREDITCARD (Name, CARDTYPE, CARDNUMBER, "
                                    "CARDVALID, CARDHOLDER) values (:n, :t, :c, :v, :h)"));
  Statement bank(db, QStringLiteral("insert into BANKACCOUNT (NAME, IBAN) values (:n, :i)"));
  Statement pc(db, QStringLiteral("insert into PCOMPUTER (NAME, HOST, OS) values (:n, :h, :o)"));
  for (int i = 0; i < kRecords; ++i) {
    // The same name goes into all four tables, so each list sorts its rows in the same NAME order.
    const QString name =
        RandomWord(random, 6 + random.bounded(10)) + QLatin1Char(' ') + RandomWord(random, 6);
    web.bind("n", name)
        .bind("u", QStringLiteral("https://www.%1.com/login").arg(RandomWord(random, 10)))
        .bind("e", RandomWord(random, 8) + QStringLiteral("@example.com"))
        .bind("us", RandomWord(random, 8))
        .bind("p", RandomWord(random, 12))
        .exec();
    web.reset();
    card.bind("n", name)
        .bind("t", QStringLiteral("Visa"))
        .bind("c", QStringLiteral("4%1").arg(i, 15, 10, QLatin1Char('0')))
        .bind("v", QStringLiteral("12/29"))
        .bind("h", RandomWord(random, 12))
        .exec();
    card.reset();
    bank.bind("n", name).bind("i", QStringLiteral("BG%1").arg(i, 20, 10, QLatin1Char('0'))).exec();
    bank.reset();
    pc.bind("n", name)
        .bind("h", RandomWord(random, 10))
        .bind("o", QStringLiteral("Debian 12"))
        .exec();
    pc.reset();
  }
  Statement sub(db, QStringLiteral("insert into CARDSUBSCRIPTION (CARDID, Name) values (:c, :n)"));
  for (int i = 0; i < kSubscriptions; ++i) {
    // Each subscription points at a random card ID from 1 to kRecords.
    sub.bind("c", 1 + random.bounded(kRecords)).bind("n", RandomWord(random, 8)).exec();
    sub.reset();
  }
  db.exec(QStringLiteral("COMMIT"));
}

// The rows of the list read as text, and nothing else.
void BareSelect(Connection& db, const char* sql) {
  Statement query(db, QString::fromLatin1(sql));
  QString sink;
  while (query.next()) {
    for (int column = 0; column < query.columnCount(); ++column) {
      // Reading every cell as text is the work a fill must do anyway. Nothing else is done with
      // the text.
      sink = query.text(column);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // An existing platform setting is kept; otherwise offscreen is used, so the bench runs without a
  // display.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  tresoria::formats::FixProgramFormats();
  QApplication app(argc, argv);
  QTemporaryDir dir;
  Connection db;
  tresoria::db::OpenLocalDatabase(db, dir.filePath("TRESORIA.DB3"), "bench-key");
  tresoria::UseWalletPageCache(db);  // as the window's session has it
  Seed(db);

  const struct {
    RecordKind kind;
    const char* name;
    const char* bare;
    std::initializer_list<int> widths;
  } kinds[] = {
      {RecordKind::Web, "web accounts", "select * from WEB order by NAME", {8, 126, 229, 109}},
      {RecordKind::Card,
       "cards (100,000 subscriptions)",
       "select * from CREDITCARD order by NAME",
       {8, 126, 229, 109, 209, 305, 78}},
      {RecordKind::BankAccount,
       "bank accounts",
       "select * from BANKACCOUNT order by NAME",
       {8, 126, 229}},
      {RecordKind::Computer,
       "computers",
       "select * from PCOMPUTER order by NAME",
       {8, 126, 229, 109}},
  };
  std::printf("%-32s %10s %10s %7s\n", "fill of 20,000", "fill ms", "SELECT ms", "ratio");
  std::printf("(medians of 11 turns; goal: every ratio at most 2)\n");
  for (const auto& k : kinds) {
    tresoria::RecordGrid grid(k.kind, k.widths);
    // Taken in turns, so that the machine's swings fall on both alike.
    std::vector<double> fills;
    std::vector<double> bares;
    // Each round times the bare SELECT first and the fill right after it, and the medians of the
    // 11 rounds are compared.
    for (int round = 0; round < 11; ++round) {
      bares.push_back(Ms([&] { BareSelect(db, k.bare); }));
      fills.push_back(Ms([&] { grid.setRecords(tresoria::LoadRecordList(db, k.kind)); }));
    }
    const double fill = Median(fills);
    const double bare = Median(bares);
    std::printf("%-32s %10.1f %10.1f %7.2f\n", k.name, fill, bare, fill / bare);
  }

  tresoria::RecordGrid grid(RecordKind::Web, {8, 126, 229, 109});
  grid.setRecords(tresoria::LoadRecordList(db, RecordKind::Web));
  grid.resize(1100, 500);
  // The text of column 2 in the last row, so the search has to pass every row before it.
  const QString last = grid.records().cell(grid.records().rowCount() - 1, 2);
  const double search = MedianMs(5, [&] {
    // Resetting to row 0 before each find makes every timed step start from the top.
    grid.setCurrentIndex(grid.records().index(0, 0));
    grid.find(last);  // found only near the end: a walk over every row
  });
  std::printf("one search step over 20,000 rows:   %8.1f ms (match in the last row)\n", search);
  return 0;
}
