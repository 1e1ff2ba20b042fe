// A synchronization that merges, end to end against the real server program
// on 127.0.0.1: a wallet of N records of every kind (N/5 cards with two
// subscriptions each, N/5 computers with two addresses and two accounts each),
// 1 % of its rows changed here and another 1 % on the server before each round;
// each round gets, merges, replaces the wallet and puts, as "Synchronize with
// server" does, without its windows. Keys are derived at the real cost.
// Arguments: N (20000), rounds (5).

#include "BenchSeed.h"
#include "ServerBench.h"
#include "client/core/DatabaseSession.h"
#include "client/core/DatabaseTransfers.h"
#include "common/Database.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tresoria;
using namespace tresoria::bench;

namespace {

// Changes one side: see ChangeOnePercent.
void Change(const QString& path, int ending, const QString& mark) {
  db::Connection connection;
  db::OpenLocalDatabase(connection, path, kPassphrase);
  ChangeOnePercent(connection, ending, mark, false);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
  const int rounds = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);
  QTemporaryDir dir;
  const QString clientDir = dir.filePath(QStringLiteral("client"));
  const QString clientPath = QDir(clientDir).filePath(QStringLiteral("TRESORIA.DB3"));
  const QString serverPath = dir.filePath(QStringLiteral("server/TRESORIA.DB3"));
  MakeDatabase(clientPath, 0);
  {
    db::Connection connection;
    db::OpenLocalDatabase(connection, clientPath, kPassphrase);
    const int fifth = records / 5;
    Seed(connection, {RecordKind::Web, 2 * fifth, {}});
    Seed(connection, {RecordKind::Card, fifth, {2}});
    Seed(connection, {RecordKind::BankAccount, fifth, {}});
    Seed(connection, {RecordKind::Computer, fifth, {2, 2}});
  }
  QDir().mkpath(QFileInfo(serverPath).absolutePath());
  QFile::copy(clientPath, serverPath);
  QFile::copy(KeyFilePathFor(clientPath), KeyFilePathFor(serverPath));
  const ServerProcess server(dir.filePath(QStringLiteral("program")), serverPath);

  DatabaseSession session(clientDir);
  session.open();
  const ServerSettings settings{QStringLiteral("127.0.0.1"), server.port(), kUser, kPassword};
  const TransferRunner run = [](std::optional<std::int64_t>, TransferProgress&,
                                const std::function<TransferResult()>& work) { return work(); };
  const auto sync = [&](int round) {
    return SynchronizeDatabase(
        session, settings, TransferNamesAt(QDateTime::currentDateTime().addSecs(2 * round)), run);
  };
  if (sync(0).outcome != DatabaseTransferResult::Outcome::Done) {
    std::fprintf(stderr, "the first sync failed\n");
    return 1;
  }

  std::vector<double> times;
  QString summary;
  for (int round = 1; round <= rounds; ++round) {
    session.close();
    Change(clientPath, round, QStringLiteral("here %1").arg(round));
    Change(serverPath, 50 + round, QStringLiteral("there %1").arg(round));
    session.open();
    QElapsedTimer timer;
    timer.start();
    const DatabaseTransferResult result = sync(round);
    times.push_back(timer.nsecsElapsed() / 1e6);
    if (result.outcome != DatabaseTransferResult::Outcome::Done || !result.merge) {
      std::fprintf(stderr, "round %d did not merge: %s\n", round, qPrintable(result.message));
      return 1;
    }
    summary = result.merge->summary();
  }
  std::printf("Sync that merges, against the server program on 127.0.0.1, median of %d rounds:\n",
              rounds);
  std::printf(" %d records (%d child rows), %.1f MiB: get, merge, replace, put %6.0f ms; %s\n",
              records, records / 5 * 2 + records / 5 * 4, QFileInfo(clientPath).size() / 1048576.0,
              Median(times), qPrintable(summary));
  return 0;
}
