// Wallet merge figures: a base of N records of every kind (N/5 cards with two
// subscriptions each, N/5 computers with two addresses and two accounts each),
// a local and a server copy of it each with 1 % of its records and child rows
// changed (other ones on each side, plus 0.1 % changed on both, in conflict),
// merged into a new file; then the same for 2N, the two taken in turns. Keys
// are derived at the real cost.
// Argument: N (20000).

#include "BenchSeed.h"
#include "client/core/WalletMerge.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

using namespace tresoria;

constexpr int kRuns = 5;
const QString kPassphrase = QStringLiteral("bench pass phrase");

// Changes one side: see ChangeOnePercent.
void Change(const QString& path, int ending, const QString& mark) {
  db::Connection connection;
  db::OpenLocalDatabase(connection, path, kPassphrase);
  ChangeOnePercent(connection, ending, mark, true);
}

// A base and its two changed copies, in a folder of their own.
class Wallets {
 public:
  explicit Wallets(int records)
      : sides_{dir_.filePath(QStringLiteral("base.db3")),
               dir_.filePath(QStringLiteral("local.db3")),
               dir_.filePath(QStringLiteral("server.db3"))} {
    {
      db::Connection connection;
      db::OpenLocalDatabase(connection, sides_.base, kPassphrase);
      const int fifth = records / 5;
      Seed(connection, {RecordKind::Web, 2 * fifth, {}});
      Seed(connection, {RecordKind::Card, fifth, {2}});
      Seed(connection, {RecordKind::BankAccount, fifth, {}});
      Seed(connection, {RecordKind::Computer, fifth, {2, 2}});
    }
    QFile::copy(sides_.base, sides_.local);
    QFile::copy(sides_.base, sides_.server);
    Change(sides_.local, 1, QStringLiteral("here"));
    Change(sides_.server, 51, QStringLiteral("there"));
  }

  // The time of one merge into a new file.
  double mergeMs() {
    const QString result = dir_.filePath(QStringLiteral("merged.db3"));
    QFile::remove(result);
    QElapsedTimer timer;
    timer.start();
    report_ = MergeWallets(sides_, result, kPassphrase, QStringLiteral("bench"), QDate(2024, 5, 1));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
  }

  const MergeReport& report() const { return report_; }

 private:
  QTemporaryDir dir_;
  MergeSides sides_;
  MergeReport report_;
};

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
  Wallets once(records);
  Wallets twice(2 * records);
  // Taken in turns, so that a change in the machine's speed meets both alike.
  std::vector<double> onceMs;
  std::vector<double> twiceMs;
  for (int run = 0; run < kRuns; ++run) {
    onceMs.push_back(once.mergeMs());
    twiceMs.push_back(twice.mergeMs());
  }
  std::printf("Wallet merge, median of %d runs each, taken in turns:\n", kRuns);
  for (const auto& [n, wallets, times] :
       {std::tuple{records, &once, &onceMs}, std::tuple{2 * records, &twice, &twiceMs}}) {
    std::printf("%6d records (%d child rows): merge %6.0f ms; %s\n", n, n / 5 * 6, Median(*times),
                qPrintable(wallets->report().summary()));
  }
  std::printf("time(2N)/time(N): %.2f\n", Median(twiceMs) / Median(onceMs));
  return 0;
}
