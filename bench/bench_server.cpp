// Server figures: get and put of a 256 MiB database over TLS on 127.0.0.1
// beside a plain loopback TCP copy of the same bytes (flushed, as they are),
// the server's peak resident memory, logins per second with 8 clients, and how
// often a real client gets in under floods of silent connections. The server
// is the real program.
// Arguments: database size in MiB (256), rounds of plain, get and put (3),
// seconds of each flood (30).

#include "LoginsUnderFlood.h"
#include "ServerBench.h"
#include "common/Error.h"
#include "common/wire/RemoteClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace tresoria::bench;

namespace {

// "" when `call` returns, else the text of the error it throws.
QString ErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const tresoria::Error& error) {
    return error.text();
  }
  return {};
}

constexpr int kEchoClients = 8;

// The server's peak growth, per connection, while `kEchoClients` connections
// each echo texts of `characters` at once; -1 when an echo fails.
double EchoGrowthPerConnectionMiB(const ServerProcess& server, int port, qsizetype characters) {
  const qint64 before = PeakResidentKiB(server.pid());
  // Two bytes per character in UTF-8, as a Cyrillic text has.
  const QString text(characters, QChar(0x0436));
  std::atomic_int failures{0};
  // One address may have only a few handshakes going at once: the clients log in
  // one after another and echo together.
  std::mutex loggingIn;
  std::vector<std::thread> clients;
  for (int c = 0; c < kEchoClients; ++c) {
    clients.emplace_back([&] {
      tresoria::wire::RemoteClient one;
      const QString error = ErrorText([&] {
        {
          const std::lock_guard lock(loggingIn);
          one.connectToServer(QStringLiteral("127.0.0.1"), port, kUser, kPassword, kPassphrase);
        }
        for (int i = 0; i < 5; ++i) {
          if (one.EchoString(text) != text) {
            throw tresoria::Error(QStringLiteral("the echo differs"));
          }
        }
      });
      if (!error.isEmpty()) {
        std::printf("echo failed: %s\n", qPrintable(error));
        ++failures;
      }
    });
  }
  for (std::thread& c : clients) {
    c.join();
  }
  return failures > 0 ? -1.0 : (PeakResidentKiB(server.pid()) - before) / 1024.0 / kEchoClients;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int mebibytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 256;
  const int roundCount = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3);
  const int floodSeconds = std::max(1, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 30);
  QTemporaryDir dir;
  const QString programFolder = dir.filePath(QStringLiteral("program"));
  const QString databasePath = dir.filePath(QStringLiteral("data/TRESORIA.DB3"));
  const QString clientPath = dir.filePath(QStringLiteral("client/TRESORIA.DB3"));
  std::printf("making two %d MiB databases...\n", mebibytes);
  MakeDatabase(databasePath, mebibytes);
  MakeDatabase(clientPath, mebibytes);
  const double size = QFileInfo(databasePath).size() / double(kMiB);

  ServerProcess server(programFolder, databasePath);
  const int port = server.port();
  const qint64 startKiB = PeakResidentKiB(server.pid());
  // A connection's own cost first (its thread, TLS, buffers), then what a
  // 1 MiB text call adds to it.
  const double connectionMiB = EchoGrowthPerConnectionMiB(server, port, 5);
  const double echoMiB = EchoGrowthPerConnectionMiB(server, port, kMiB / 2);

  tresoria::wire::RemoteClient client;
  const QString login = ErrorText([&] {
    client.connectToServer(QStringLiteral("127.0.0.1"), port, kUser, kPassword, kPassphrase);
  });
  if (!login.isEmpty()) {
    std::printf("login failed: %s\n", qPrintable(login));
    return 1;
  }
  // Loopback speed swings a lot from run to run, so every round measures the plain
  // copy right beside its get and put, and the ratios are taken per round.
  qint64 afterGetKiB = 0;
  TransferRounds rounds(size);
  for (int round = 1; round <= roundCount; ++round) {
    const PlainCopy plain =
        PlainCopySeconds(databasePath, dir.filePath(QStringLiteral("plain.bin")));
    // Each get writes a new file, as the client's own get does (it keeps the file
    // it replaces), so that no 256 MiB delete lands in its timing. The last get's
    // delete would still be on its way to the disk; left there, it would slow the
    // flush that the get's timing includes.
    QFile::remove(dir.filePath(QStringLiteral("got.DB3")));
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const QString got =
        ErrorText([&] { client.GetDatabase(dir.filePath(QStringLiteral("got.DB3"))); });
    const double getSeconds = timer.elapsed() / 1000.0;
    afterGetKiB = std::max(afterGetKiB, PeakResidentKiB(server.pid()));
    // The dated copies of earlier rounds go, so that every put's file takes
    // memory the system has used before, as it does on a server that has run a while.
    QDir(QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Tresoria")))
        .removeRecursively();
    ::sync();
    timer.restart();
    const QString put = ErrorText([&] { client.PutDatabase(clientPath); });
    const double putSeconds = timer.elapsed() / 1000.0;
    if (!got.isEmpty() || !put.isEmpty()) {
      std::printf("round %d failed: get \"%s\", put \"%s\"\n", round, qPrintable(got),
                  qPrintable(put));
      return 1;
    }
    rounds.add(round, plain, getSeconds, putSeconds);
  }
  const qint64 afterPutKiB = PeakResidentKiB(server.pid());
  client.close();

  rounds.print("get over TLS, flushed:", "put over TLS, checked, flushed:");
  std::printf("server peak resident memory:   %8.1f MiB at start, %.1f after get, %.1f after put\n",
              startKiB / 1024.0, afterGetKiB / 1024.0, afterPutKiB / 1024.0);
  std::printf(
      "server memory per connection:  %8.1f MiB, and %.1f MiB more while it echoes 1 MiB"
      " (%d at once)\n",
      connectionMiB, echoMiB, kEchoClients);

  // From one address, so that more of them than its share of handshakes may
  // start at once: those are refused, and try again at once.
  std::atomic_int logins{0};
  std::atomic_int refused{0};
  std::atomic_bool stop{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 8; ++c) {
    clients.emplace_back([&] {
      while (!stop) {
        tresoria::wire::RemoteClient one;
        if (ErrorText([&] {
              one.connectToServer(QStringLiteral("127.0.0.1"), port, kUser, kPassword, kPassphrase);
            }).isEmpty()) {
          ++logins;
        } else {
          ++refused;
        }
      }
    });
  }
  QElapsedTimer timer;
  timer.start();
  QThread::sleep(5);
  stop = true;
  for (std::thread& c : clients) {
    c.join();
  }
  std::printf("logins with 8 clients:         %8.1f per second (%d tries refused)\n",
              logins / (timer.elapsed() / 1000.0), refused.load());

  PrintLoginsUnderFloods(port, floodSeconds);
  return 0;
}
