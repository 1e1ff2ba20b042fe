// Spreadsheet export figures: 20,000 cards with 100,000 subscriptions and
// 20,000 computers with two IP addresses and two accounts each (80,000 sheet
// rows), then twice as many; the time of each and how much the resident memory
// grows while it runs. Each export runs in a process of its own that only opens
// the seeded file, so neither the seeding nor another size hides its peak.
// Argument: the number of cards (20000); computers are as many.

#include "BenchSeed.h"
#include "BenchSupport.h"
#include "client/core/SpreadsheetExport.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace tresoria;

constexpr int kRuns = 3;

const QString kPassphrase = QStringLiteral("bench pass phrase");

// In the child: prints the median time, the peak growth of resident memory and
// the workbook's size.
int MeasureOne(RecordKind kind, const QString& database) {
  db::Connection connection;
  db::OpenLocalDatabase(connection, database, kPassphrase);
  QTemporaryDir dir;
  QFile resetPeak(QStringLiteral("/proc/self/clear_refs"));
  resetPeak.open(QIODevice::WriteOnly);
  resetPeak.write("5");
  resetPeak.close();
  const long before = StatusKiB("VmRSS:");
  const QString path = dir.filePath(QStringLiteral("page.xlsx"));
  const double ms = MedianMs(kRuns, [&] { ExportSpreadsheet(connection, kind, path); });
  std::printf("%.1f %ld %lld\n", ms, StatusKiB("VmHWM:") - before, QFile(path).size());
  return 0;
}

struct Figures {
  double ms = 0;
  double growthMiB = 0;
  double fileMiB = 0;
};

Figures Run(const char* program, const char* kind, int parents) {
  QTemporaryDir dir;
  const QString database = dir.filePath(QStringLiteral("TRESORIA.DB3"));
  {
    db::Connection connection;
    db::OpenLocalDatabase(connection, database, kPassphrase);
    Seed(connection, qstrcmp(kind, "cards") == 0 ? Shape{RecordKind::Card, parents, {5}}
                                                 : Shape{RecordKind::Computer, parents, {2, 2}});
  }
  QProcess child;
  child.start(QString::fromLocal8Bit(program),
              {QStringLiteral("--one"), QString::fromLatin1(kind), database});
  child.waitForFinished(-1);
  const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
  if (out.size() != 3) {
    std::fprintf(stderr, "%s", child.readAllStandardError().constData());
    return {};
  }
  return {out[0].toDouble(), out[1].toDouble() / 1024, out[2].toDouble() / (1 << 20)};
}

void Report(const char* program, const char* kind, int parents, int rowsPerParent) {
  const Figures once = Run(program, kind, parents);
  const Figures twice = Run(program, kind, 2 * parents);
  for (const auto& [n, f] : {std::pair{parents, once}, std::pair{2 * parents, twice}}) {
    std::printf(
        "%-9s %6d records, %7d sheet rows: %6.0f ms, file %5.1f MiB, peak memory "
        "growth %5.1f MiB\n",
        kind, n, n * rowsPerParent, f.ms, f.fileMiB, f.growthMiB);
  }
  std::printf("%-9s time(2N)/time(N): %.2f\n", kind, twice.ms / once.ms);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 4 && qstrcmp(argv[1], "--one") == 0) {
    const RecordKind kind =
        qstrcmp(argv[2], "cards") == 0 ? RecordKind::Card : RecordKind::Computer;
    return MeasureOne(kind, QString::fromLocal8Bit(argv[3]));
  }
  const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
  std::printf("Spreadsheet export, median of %d runs each:\n", kRuns);
  Report(argv[0], "cards", count, 5);
  Report(argv[0], "computers", count, 4);
  return 0;
}
