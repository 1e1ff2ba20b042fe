// Wallet merge figures: a base of N records of every kind (N/5 cards with two
// subscriptions each, N/5 computers with two addresses and two accounts each),
// a local and a server copy of it each with 1 % of its records and child rows
// changed (other ones on each side, plus 0.1 % changed on both, in conflict),
// merged into a new file; then the same for 2N. Keys are derived at the real
// cost, four times per merge.
// Argument: N (20000).

#include "BenchSeed.h"
#include "BenchSupport.h"
#include "client/core/WalletMerge.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace tresoria;

constexpr int kRuns = 3;
const QString kPassphrase = QStringLiteral("bench pass phrase");

// Each table's changed column: one that no unique index holds.
constexpr const char* kChanges[][2] = {
    {"WEB", "PASS"},
    {"CREDITCARD", "Name"},
    {"CARDSUBSCRIPTION", "Plan"},
    {"BANKACCOUNT", "NAME"},
    {"PCOMPUTER", "OS"},
    {"COMPUTERIP", "IP"},
    {"COMPUTERPASSWORD", "pass"},
};

// 1 % of each table's rows (IDs ending in `ending` of every hundred), and
// every thousandth row that both sides change.
void Change(const QString& path, int ending, const QString& mark) {
  db::Connection connection;
  db::OpenLocalDatabase(connection, path, kPassphrase);
  db::Transaction transaction(connection);
  for (const auto& change : kChanges) {
    connection.exec(QStringLiteral("update %1 set %2 = %2 || ' %3' where ID % 100 = %4 or "
                                   "ID % 1000 = 500")
                        .arg(QLatin1String(change[0]), QLatin1String(change[1]), mark)
                        .arg(ending));
  }
  transaction.commit();
}

struct Figures {
  double ms;
  MergeReport report;
};

Figures Measure(int records) {
  QTemporaryDir dir;
  const MergeSides sides{dir.filePath(QStringLiteral("base.db3")),
                         dir.filePath(QStringLiteral("local.db3")),
                         dir.filePath(QStringLiteral("server.db3"))};
  {
    db::Connection connection;
    db::OpenLocalDatabase(connection, sides.base, kPassphrase);
    const int fifth = records / 5;
    Seed(connection, {RecordKind::Web, 2 * fifth, {}});
    Seed(connection, {RecordKind::Card, fifth, {2}});
    Seed(connection, {RecordKind::BankAccount, fifth, {}});
    Seed(connection, {RecordKind::Computer, fifth, {2, 2}});
  }
  QFile::copy(sides.base, sides.local);
  QFile::copy(sides.base, sides.server);
  Change(sides.local, 1, QStringLiteral("here"));
  Change(sides.server, 51, QStringLiteral("there"));

  const QString result = dir.filePath(QStringLiteral("merged.db3"));
  Figures figures{};
  figures.ms = MedianMs(
      kRuns,
      [&] {
        figures.report =
            MergeWallets(sides, result, kPassphrase, QStringLiteral("bench"), QDate(2024, 5, 1));
      },
      Untimed{[&] { QFile::remove(result); }});
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
  std::printf("Wallet merge, median of %d runs each:\n", kRuns);
  const Figures once = Measure(records);
  const Figures twice = Measure(2 * records);
  for (const auto& [n, f] : {std::pair{records, &once}, std::pair{2 * records, &twice}}) {
    std::printf("%6d records (%d child rows): merge %6.0f ms; %s\n", n, n / 5 * 6, f->ms,
                qPrintable(f->report.summary()));
  }
  std::printf("time(2N)/time(N): %.2f\n", twice.ms / once.ms);
  return 0;
}
