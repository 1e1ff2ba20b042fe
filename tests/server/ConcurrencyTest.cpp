/*
 * Eight client threads each run twenty rounds against one server, and each round is a login
 * followed by a get, a put, or nothing. Meanwhile the main thread keeps opening the database file
 * to check that it stays a whole database. Every get, and the file left at the end, must match the
 * starting database or one of four prepared versions byte for byte. Failures from all threads are
 * collected under a mutex, and the server's event log must stay empty.
 */
#include "ServerTestSupport.h"

#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

namespace tresoria::server::test {
namespace {

constexpr int kClients = 8;
constexpr int kRoundsPerClient = 20;

TEST_F(ServerTest, ConcurrentGetsPutsAndLoginsAlwaysSeeAWholeVersion) {
  // All of them start at once from one address: more handshakes than its share.
  ServerLimits limits;
  limits.maxPreLoginPerAddress = kClients;
  startServer(limits);
  // Every put gets a stamp of its own, so none fails on its dated copy.
  useClock(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), std::chrono::seconds(2));

  QStringList versions{databasePath_};
  // Holds the bytes of every version a reader may legitimately see: the original and the four
  // prepared client files.
  QSet<QByteArray> known{ReadBytes(databasePath_)};
  for (int v = 0; v < 4; ++v) {
    versions << clientFile(QStringLiteral("v%1").arg(v));
    known << ReadBytes(versions.last());
  }

  std::mutex failuresMutex;
  QStringList failures;
  auto fail = [&](const QString& text) {
    const std::lock_guard lock(failuresMutex);
    failures << text;
  };
  std::atomic_int puts{0};
  std::atomic_int gets{0};

  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const QString target = dir_.filePath(QStringLiteral("got-%1.DB3").arg(c));
      for (int round = 0; round < kRoundsPerClient; ++round) {
        wire::RemoteClient client;
        const QString login = connect(client);
        if (!login.isEmpty()) {
          fail(QStringLiteral("login: ") + login);
          continue;
        }
        // The choice cycles over the rounds. Client 0, for example, gets on rounds 0, 3, 6 and so
        // on, and puts on rounds 1, 4, 7 and so on.
        switch ((c + round) % 3) {
          case 0: {
            const QString result = ErrorText([&] { client.GetDatabase(target); });
            if (!result.isEmpty()) {
              fail(QStringLiteral("get: ") + result);
            } else if (!known.contains(ReadBytes(target))) {
              fail(QStringLiteral("get delivered bytes of no version"));
            }
            ++gets;
            break;
          }
          case 1: {
            const QString result =
                ErrorText([&] { client.PutDatabase(versions.at(1 + (c + round) % 4)); });
            if (!result.isEmpty()) {
              fail(QStringLiteral("put: ") + result);
            }
            ++puts;
            break;
          }
          default:
            break;  // a login alone
        }
      }
    });
  }
  // Meanwhile the file must open as a database at every moment.
  int probes = 0;
  // With every login succeeding, the clients make 107 gets and puts in all. The bound, 8 * 20 * 2
  // / 3 - 8 = 98, stops the probing a little before the last of them, and 2000 probes of 5 ms each
  // cap the wait if logins fail.
  while (puts + gets < kClients * kRoundsPerClient * 2 / 3 - kClients && probes < 2000) {
    try {
      MarkerOf(databasePath_);
    } catch (const std::exception& error) {
      fail(QStringLiteral("probe: ") + QString::fromUtf8(error.what()));
    }
    ++probes;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (std::thread& client : clients) {
    client.join();
  }

  EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_GT(puts.load(), 0);
  EXPECT_GT(gets.load(), 0);
  // When all threads are done, the file must be one whole version.
  EXPECT_TRUE(known.contains(ReadBytes(databasePath_)));
  EXPECT_TRUE(events_.texts().isEmpty()) << events_.texts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace tresoria::server::test
