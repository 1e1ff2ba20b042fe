// Soak run (not part of CI): clients that get, put and echo against the real
// server program for a bounded time, then the invariants every run must keep:
// the final file is one that a put sent; the dated copies and the final file are
// exactly the files the puts replaced and sent; no unfinished put file is left;
// the server's memory and open descriptors stay flat.
// Arguments: seconds (60), clients (20).

#include "ServerBench.h"

#include "common/wire/RemoteClient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace tresoria;
using namespace tresoria::bench;

// How many distinct databases the clients put, one in each folder v0 to v5.
constexpr int kVersions = 6;

// The hex SHA-256 of the file. A file that cannot be opened gives an empty array, which matches no
// real hash.
QByteArray Hash(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return hash.result().toHex();
}

// One entry in /proc/<pid>/fd per open descriptor, so this works only where /proc exists.
int OpenDescriptors(qint64 pid) {
  return static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                              .size());
}

// Shared by every client thread; sent is guarded by mutex and the counters are atomic.
struct Tally {
  std::mutex mutex;
  std::vector<QByteArray> sent;  // hashes of the puts that succeeded
  std::atomic_int gets{0}, putsRefused{0}, echoes{0}, failures{0};
};

// Until end, connects, does up to 20 random operations and disconnects, so connections keep
// opening and closing. Any std::exception ends that connection and counts one failure, and the
// loop then connects again.
void Client(int port, const std::vector<QString>& versions, const QString& scratch,
            std::chrono::steady_clock::time_point end, Tally& tally, unsigned seed) {
  std::minstd_rand random(seed);
  while (std::chrono::steady_clock::now() < end) {
    try {
      wire::RemoteClient client;
      client.connectToServer(QStringLiteral("127.0.0.1"), port, kUser, kPassword, kPassphrase);
      for (int op = 0; op < 20 && std::chrono::steady_clock::now() < end; ++op) {
        // 0 is a put, 1 a get, any other value an echo, about a third each.
        switch (random() % 3) {
          case 0: {
            const QString& version = versions[random() % versions.size()];
            try {
              client.PutDatabase(version);
              // Recorded only after PutDatabase returned, so sent holds just the puts the server
              // took; the hash is of the local version file, which no step here changes.
              const std::lock_guard lock(tally.mutex);
              tally.sent.push_back(Hash(version));
            } catch (const wire::RemoteError&) {
              ++tally.putsRefused;  // e.g. a second put in the same two seconds
            }
            break;
          }
          case 1:
            // Each client gets into its own scratch file, so the gets never write to the same
            // file.
            client.GetDatabase(scratch);
            ++tally.gets;
            break;
          default:
            client.EchoString(QStringLiteral("soak"));
            ++tally.echoes;
            break;
        }
      }
    } catch (const std::exception&) {
      ++tally.failures;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
  const int clients = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20;
  QTemporaryDir dir;
  const QString serverFolder = dir.filePath(QStringLiteral("server"));
  const QString database = dir.filePath(QStringLiteral("data/TRESORIA.DB3"));
  QDir().mkpath(QFileInfo(database).absolutePath());
  MakeDatabase(database, 1);
  // Hashed before the server starts, so expected below includes the file that the first put
  // replaced.
  const QByteArray initial = Hash(database);
  std::vector<QString> versions;
  for (int v = 0; v < kVersions; ++v) {
    versions.push_back(dir.filePath(QStringLiteral("v%1/TRESORIA.DB3").arg(v)));
    QDir().mkpath(QFileInfo(versions.back()).absolutePath());
    MakeDatabase(versions.back(), 1);
  }

  Tally tally;
  qint64 rssStart = 0;
  int fdStart = 0;
  qint64 rssEnd = 0;
  int fdEnd = 0;
  {
    // Scoped so that the checks after this block run once the server object has been destroyed.
    ServerProcess server(serverFolder, database);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
      const QString scratch = dir.filePath(QStringLiteral("client%1/TRESORIA.DB3").arg(c));
      QDir().mkpath(QFileInfo(scratch).absolutePath());
      // Seed 1000 + c gives each client its own sequence, the same in every run.
      threads.emplace_back(Client, server.port(), std::cref(versions), scratch, end,
                           std::ref(tally), 1000u + static_cast<unsigned>(c));
    }
    // The baseline waits min(5, seconds / 4): 5 s for 60 s, 2 s for 8 s, and none under 4 s.
    std::this_thread::sleep_for(std::chrono::seconds(std::min(5, seconds / 4)));
    rssStart = ProcessStatusKiB(server.pid(), "VmRSS");
    fdStart = OpenDescriptors(server.pid());
    for (std::thread& thread : threads) {
      thread.join();
    }
    // Gives the server a second after the last client ends before the end figures are read.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    rssEnd = ProcessStatusKiB(server.pid(), "VmRSS");
    fdEnd = OpenDescriptors(server.pid());
  }

  std::vector<QByteArray> found;
  // Dated copies are looked for in the Tresoria folder beside the database.
  const QDir copies(QFileInfo(database).absoluteDir().filePath(QStringLiteral("Tresoria")));
  for (const QString& name : copies.entryList({QStringLiteral("*.DB3")}, QDir::Files)) {
    found.push_back(Hash(copies.filePath(name)));
  }
  found.push_back(Hash(database));
  // found holds each dated copy plus the final file, and expected holds each taken put plus the
  // initial file. Sorted, they are equal only when every replaced file was kept exactly once, with
  // duplicates counted as often as they occur.
  std::vector<QByteArray> expected = tally.sent;
  expected.push_back(initial);
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  // Put files that start with a dot and SQLite's -wal and -shm files; QDir::Hidden is needed for
  // the dot names.
  const QStringList leftovers = QFileInfo(database).absoluteDir().entryList(
      {QStringLiteral(".TRESORIA-put-*"), QStringLiteral("*-wal"), QStringLiteral("*-shm")},
      QDir::Files | QDir::Hidden);
  // With no put taken, the final file must still be the initial one.
  const bool finalIsSent = tally.sent.empty() ? Hash(database) == initial
                                              : std::find(tally.sent.begin(), tally.sent.end(),
                                                          Hash(database)) != tally.sent.end();

  std::printf(
      "%d s, %d clients: %zu puts replaced the file, %d refused, %d gets, %d echoes, "
      "%d connections broken\n",
      seconds, clients, tally.sent.size(), tally.putsRefused.load(), tally.gets.load(),
      tally.echoes.load(), tally.failures.load());
  std::printf("server resident memory %lld KiB -> %lld KiB, open descriptors %d -> %d\n",
              static_cast<long long>(rssStart), static_cast<long long>(rssEnd), fdStart, fdEnd);
  const bool copiesAddUp = found == expected;
  // Flat allows at most 2 more descriptors and 64 MiB (64 × 1024 KiB) more resident memory.
  const bool flat = fdEnd <= fdStart + 2 && rssEnd <= rssStart + 64 * 1024;
  std::printf("final file is one a put sent: %s\n", finalIsSent ? "yes" : "NO");
  std::printf("dated copies + final file = initial + every file put: %s\n",
              copiesAddUp ? "yes" : "NO");
  std::printf("unfinished put files or logs left: %s\n",
              leftovers.isEmpty() ? "none" : qPrintable(leftovers.join(u' ')));
  std::printf("memory and descriptors flat: %s\n", flat ? "yes" : "NO");
  // Exits with 1 when any of the four checks fails.
  return finalIsSent && copiesAddUp && leftovers.isEmpty() && flat ? 0 : 1;
}
