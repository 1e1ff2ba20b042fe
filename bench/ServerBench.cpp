/*
 * Helpers for the server benches. MakeDatabase writes a key file, opens the database, adds the
 * bench login and pads the file to a size. ProcessStatusKiB reads memory figures from /proc.
 * PlainCopySeconds times a loopback TCP file copy on two threads, to compare with a transfer.
 * TransferRounds keeps each round's rates and prints their medians. ServerProcess copies the
 * server program into its own folder, writes its ini with a free port and runs it until destroyed.
 */
#include "ServerBench.h"

#include "common/Database.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace tresoria::bench {

void MakeDatabase(const QString& path, int mebibytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // The key file is written before the database is opened with the same passphrase.
  QFile key(KeyFilePathFor(path));
  key.open(QIODevice::WriteOnly);
  key.write(kPassphrase.toUtf8() + '\n');
  key.close();
  db::Connection connection;
  db::OpenLocalDatabase(connection, path, kPassphrase);
  connection.exec(QStringLiteral("INSERT INTO MASTERPASSWORD (pass, USERNAME, PASSWORD) "
                                 "VALUES ('x', '%1', '%2')")
                      .arg(kUser, kPassword));
  connection.exec(QStringLiteral("CREATE TABLE PAD (DATA BLOB)"));
  // Switching synchronous off here speeds up the padding inserts, which make up most of the file.
  connection.exec(QStringLiteral("PRAGMA synchronous = OFF"));
  // Each insert adds about 1 MB, and the loop stops once the file is within one MiB of the goal:
  // for 256 it stops as soon as the size reaches 255 MiB.
  while (QFileInfo(path).size() + kMiB < mebibytes * kMiB) {
    connection.exec(QStringLiteral("INSERT INTO PAD VALUES (randomblob(1000000))"));
  }
}

qint64 ProcessStatusKiB(qint64 pid, const QByteArray& field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    return -1;
  }
  // The colon keeps a field name from matching a longer one; for "VmHWM:   123456 kB" the first
  // word after the prefix, 123456, is returned.
  const QByteArray prefix = field + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(prefix)) {
      return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    }
  }
  return -1;
}

qint64 PeakResidentKiB(qint64 pid) {
  return ProcessStatusKiB(pid, "VmHWM");
}

namespace {

double OnePlainCopySeconds(const QString& source, const QString& target, Flush flush) {
  QTcpServer server;
  // Port 0 lets the system pick a free port, which is then read back for the sender.
  server.listen(QHostAddress::LocalHost, 0);
  const quint16 port = server.serverPort();
  QElapsedTimer timer;
  timer.start();
  // The sender runs on its own thread with its own socket, because the receive loop below blocks
  // this one.
  std::thread sender([&source, port] {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(5000);
    QFile file(source);
    file.open(QIODevice::ReadOnly);
    std::vector<char> block(61440);
    qint64 got = 0;
    while ((got = file.read(block.data(), 61440)) > 0) {
      socket.write(block.data(), got);
      // Waits whenever more than 1 MiB is queued, so the file is not buffered whole inside the
      // socket.
      while (socket.bytesToWrite() > 1024 * 1024) {
        socket.waitForBytesWritten(1000);
      }
    }
    // Drains what is still queued before disconnecting, so the receiver gets the file's last
    // bytes.
    while (socket.bytesToWrite() > 0) {
      socket.waitForBytesWritten(1000);
    }
    socket.disconnectFromHost();
  });
  server.waitForNewConnection(5000);
  std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
  QFile out(target);
  out.open(QIODevice::WriteOnly);
  std::vector<char> block(256 * 1024);
  // Keeps reading after the peer disconnects for as long as data is buffered, so the tail is not
  // lost.
  while (socket->state() == QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0) {
    if (socket->bytesAvailable() == 0) {
      socket->waitForReadyRead(1000);
    }
    const qint64 got = socket->read(block.data(), static_cast<qint64>(block.size()));
    if (got > 0) {
      out.write(block.data(), got);
    }
  }
  out.flush();
  // The fsync falls inside the timing, so the flushed copy includes the cost of writing to disk.
  if (flush == Flush::Yes) {
    ::fsync(out.handle());
  }
  out.close();
  sender.join();
  // The timer started before the sender thread, so the time covers connecting, the copy and the
  // join.
  return timer.elapsed() / 1000.0;
}

}  // namespace

// Each copy goes to a new file, with the last one's bytes gone and the disk idle
// first: a 256 MiB file truncated or still being written within the timing
// made single copies swing by a factor of three.
PlainCopy PlainCopySeconds(const QString& source, const QString& target) {
  constexpr int kCopies = 3;
  std::vector<double> inMemory;
  std::vector<double> flushed;
  for (int i = 0; i < kCopies; ++i) {
    // No and Yes take turns within each of the three passes, so both copies meet the same swings.
    for (const Flush flush : {Flush::No, Flush::Yes}) {
      QFile::remove(target);
      ::sync();
      (flush == Flush::Yes ? flushed : inMemory)
          .push_back(OnePlainCopySeconds(source, target, flush));
    }
  }
  QFile::remove(target);
  ::sync();
  return {Median(inMemory), Median(flushed)};
}

// Sorts a copy and takes the element at size / 2: the middle of an odd count, the upper middle of
// an even one. The vector must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void TransferRounds::add(int round, PlainCopy plain, double get, double put) {
  // size_ is in MiB, so these are MiB/s. The ratios are flushed plain time over transfer time:
  // plain 2 s and get 4 s give 0.5.
  memoryRates_.push_back(size_ / plain.inMemory);
  plainRates_.push_back(size_ / plain.flushed);
  getRates_.push_back(size_ / get);
  putRates_.push_back(size_ / put);
  getRatios_.push_back(plain.flushed / get);
  putRatios_.push_back(plain.flushed / put);
  std::printf(
      "round %d: plain %7.1f MiB/s (%.1f unflushed), get %7.1f MiB/s (%.2f), "
      "put %7.1f MiB/s (%.2f)\n",
      round, size_ / plain.flushed, size_ / plain.inMemory, size_ / get, plain.flushed / get,
      size_ / put, plain.flushed / put);
}

void TransferRounds::print(const char* getName, const char* putName) const {
  std::printf("database size:                   %8.1f MiB, median of %zu rounds:\n", size_,
              plainRates_.size());
  std::printf("plain loopback TCP copy, flushed: %7.1f MiB/s  (%.1f into memory only)\n",
              Median(plainRates_), Median(memoryRates_));
  std::printf("%-33s%8.1f MiB/s  (%.2f of the flushed plain copy)\n", getName, Median(getRates_),
              Median(getRatios_));
  std::printf("%-33s%8.1f MiB/s  (%.2f of the flushed plain copy)\n", putName, Median(putRates_),
              Median(putRatios_));
}

ServerProcess::ServerProcess(const QString& folder, const QString& databasePath) {
  QDir().mkpath(folder);
  const QString program = QDir(folder).filePath(QStringLiteral("TresoriaServer"));
  QFile::copy(QStringLiteral(TRESORIA_SERVER_PROGRAM), program);
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The probe learns a free port and closes at once, so the server can bind that port.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  port_ = probe.serverPort();
  probe.close();
  QFile ini(QDir(folder).filePath(QStringLiteral("TresoriaServer.ini")));
  ini.open(QIODevice::WriteOnly);
  ini.write(QStringLiteral("[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\n")
                .arg(databasePath)
                .arg(port_)
                .toUtf8());
  ini.close();
  process_.start(program, {});
  process_.waitForStarted();
  // Gives the started server time to begin listening before callers connect.
  QThread::msleep(500);
}

ServerProcess::~ServerProcess() {
  // Asks the server to end, then waits up to ten seconds for it.
  process_.terminate();
  process_.waitForFinished(10000);
}

}  // namespace tresoria::bench
