/*
 * For each flood shape, a SilentFlood is opened against the port and given a second to take hold.
 * A real client then tries to log in on a one-second schedule for the given number of seconds. The
 * count of good logins and tries is printed with the flood's own connection count, one block per
 * shape.
 */
#include "LoginsUnderFlood.h"

#include "ServerBench.h"
#include "SilentFlood.h"
#include "common/Error.h"
#include "common/wire/RemoteClient.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace tresoria::bench {

namespace {

using test::SilentFlood;
using namespace std::chrono_literals;

struct Flood {
  const char* name;
  SilentFlood::Shape shape;
};

const Flood kFloods[] = {
    {"40 sockets from 127.0.0.2, each held 1.9 s then reopened", {40, 40, 1900ms}},
    {"117 reconnecting sockets, 3 on each of 127.0.0.2-.40", {117, 3, 0ms}},
    {"32 reconnecting sockets from 127.0.0.2", {32, 32, 0ms}},
};

// Whether a real client logs in.
bool LogIn(int port) {
  try {
    wire::RemoteClient client;
    client.connectToServer(QStringLiteral("127.0.0.1"), port, kUser, kPassword, kPassphrase);
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

void PrintLoginsUnderFloods(int port, int seconds) {
  for (const Flood& flood : kFloods) {
    const SilentFlood silent(port, flood.shape);
    // The flood takes its hold first.
    QThread::msleep(1000);
    int tries = 0;
    int logins = 0;
    QElapsedTimer timer;
    timer.start();
    // One a second, or at once after a try that took longer.
    for (qint64 next = 0; next < seconds * 1000; next = tries * 1000) {
      QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, next - timer.elapsed())));
      ++tries;
      logins += LogIn(port) ? 1 : 0;
    }
    std::printf("%s:\n  real client logins: %d of %d (flood connections made: %d)\n", flood.name,
                logins, tries, silent.opened());
    std::fflush(stdout);
  }
}

}  // namespace tresoria::bench
