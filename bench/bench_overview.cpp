// Subscriptions overview figures: 20,000 cards with 100,000 subscriptions read
// into the overview (with totals and expiry) and into its window, beside the
// bare SELECT of the same rows.

#include "BenchSupport.h"
#include "client/ClientContext.h"
#include "client/SecretClipboard.h"
#include "client/SubscriptionsOverviewWindow.h"
#include "client/core/DatabaseSession.h"
#include "client/core/Formats.h"
#include "client/core/SubscriptionOverview.h"
#include "common/Database.h"
#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using tresoria::db::Connection;
using tresoria::db::Statement;

constexpr int kCards = 20000;
constexpr int kSubscriptions = 100000;
constexpr int kRuns = 5;

// Cards valid from last year to 2030, a few not MM/YY; subscriptions in three
// currencies, one in ten without an amount.
void Seed(Connection& db) {
  // The fixed seed makes every run seed the same rows, so figures from different runs compare like
  // with like.
  QRandomGenerator random(42);
  // All 120,000 inserts go into one transaction, which is committed only once both loops are done.
  db.exec(QStringLiteral("BEGIN"));
  Statement card(db, QStringLiteral("insert into CREDITCARD (Name, CARDTYPE, CARDNUMBER, "
                                    "CARDVALID, CARDHOLDER) values (:n, :t, :c, :v, :h)"));
  // Two-digit year, so the valid years below run from last year to four years ahead; in 2025, for
  // example, that is 24 to 29.
  const int thisYear = QDate::currentDate().year() % 100;
  for (int i = 0; i < kCards; ++i) {
    // Every fiftieth card (i = 0, 50, 100, …) gets a text that is not MM/YY, which makes 400 of
    // the 20,000 cards; the others get a zero-padded month from 01 to 12.
    const QString valid = i % 50 == 0
                              ? QStringLiteral("soon")
                              : QStringLiteral("%1/%2")
                                    .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                                    .arg(thisYear - 1 + random.bounded(6), 2, 10, QLatin1Char('0'));
    card.bind("n",
              RandomWord(random, 6 + random.bounded(10)) + QLatin1Char(' ') + RandomWord(random, 6))
        .bind("t", QStringLiteral("Visa"))
        .bind("c", QStringLiteral("4%1").arg(i, 15, 10, QLatin1Char('0')))
        .bind("v", valid)
        .bind("h", RandomWord(random, 12))
        .exec();
    // Reset lets the same prepared statement run again with the next card's bindings.
    card.reset();
  }
  Statement sub(db, QStringLiteral("insert into CARDSUBSCRIPTION (CARDID, Name, Plan, URL, AMOUNT, "
                                   "CURRENCY, SUBDATE) values (:c, :n, :p, :u, :a, :cu, :d)"));
  const QString currencies[] = {QStringLiteral("EUR"), QStringLiteral("USD"),
                                QStringLiteral("BGN")};
  for (int i = 0; i < kSubscriptions; ++i) {
    // The card reference is drawn from 1 to kCards, so a card may get any number of subscriptions,
    // including none.
    sub.bind("c", 1 + random.bounded(kCards))
        .bind("n", RandomWord(random, 8))
        .bind("p", RandomWord(random, 5))
        .bind("u", QStringLiteral("https://%1.example.com").arg(RandomWord(random, 9)));
    // Every tenth subscription gets a null amount typed as Float, which makes 10,000 of the
    // 100,000.
    if (i % 10 == 0) {
      sub.bindNull("a", tresoria::db::ValueType::Float);
    } else {
      // Hundredths from 0 up to 100,000 (exclusive) divided by 100 give amounts from 0.00 to
      // 999.99.
      sub.bind("a", random.bounded(100000) / 100.0);
    }
    sub.bind("cu", currencies[random.bounded(3)])
        .bind("d", QDate(2020, 1, 1).addDays(random.bounded(2000)))
        .exec();
    sub.reset();
  }
  db.exec(QStringLiteral("COMMIT"));
}

// The rows of the overview's statement read as text, and nothing else.
void BareSelect(Connection& db) {
  // It uses the overview's own statement, so the bare read and the overview read walk identical
  // rows.
  Statement query(db, tresoria::SubscriptionOverviewQuery());
  QString sink;
  while (query.next()) {
    for (int column = 0; column < query.columnCount(); ++column) {
      // Each column is fetched as text only to pay for reading it; the stored value is never used.
      sink = query.text(column);
    }
  }
}

struct Figures {
  double least;
  double median;
  double most;
};

// Runs the timed call kRuns times, one MedianMs of a single call each, then sorts the times. With
// five times, index 2 of the sorted list is the median.
Figures Times(const std::function<void()>& timed) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    times.push_back(MedianMs(1, timed));
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  // A platform already set by the caller is kept; otherwise offscreen lets the window be built
  // without a display.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  tresoria::formats::FixProgramFormats();
  QApplication app(argc, argv);
  QTemporaryDir dir;
  tresoria::DatabaseSession session(dir.path());
  session.open();  // as the window's: its key, its page cache
  Seed(session.connection());

  tresoria::QtDialogs dialogs;
  tresoria::SecretClipboard clipboard(std::chrono::seconds(20));
  tresoria::ClientContext context(session, dialogs, clipboard, {});
  tresoria::SubscriptionsOverviewWindow window(context, tresoria::Clock::System(), nullptr);
  // The same watch serves every timed overview read.
  const tresoria::ExpiryWatch watch(QDate::currentDate(), 60);

  BareSelect(session.connection());  // every page in the cache, for all three alike
  const Figures bare = Times([&] { BareSelect(session.connection()); });
  const Figures load =
      Times([&] { tresoria::LoadSubscriptionOverview(session.connection(), watch); });
  const Figures fill = Times([&] { window.refill(); });
  // The row count comes from the window's overview after its last refill.
  const std::size_t rows = window.overview()->subscriptions.size();

  std::printf("overview of %d cards, %zu subscriptions (ms, %d runs: min / median / max)\n", kCards,
              rows, kRuns);
  // Each ratio is a median over the bare median, for example 30 ms against 10 ms prints 3.00.
  const auto line = [&bare](const char* name, const Figures& f) {
    std::printf("  %-34s %7.1f %7.1f %7.1f   ratio %.2f\n", name, f.least, f.median, f.most,
                f.median / bare.median);
  };
  line("bare SELECT of the same rows", bare);
  line("overview read (totals, expiry)", load);
  line("window filled (lists, totals, chart)", fill);
  return 0;
}
