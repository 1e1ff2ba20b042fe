// The client's own get and put of a 256 MiB database through the code the
// Server menu runs (worker thread, progress window, check, dated copy, rename,
// reopen), beside a plain loopback copy of the same bytes, flushed, in each
// round; the client's peak resident memory during a get; and the longest gap
// of the GUI event loop while a file travels. The server is the real program.
// Arguments: database size in MiB (256), rounds (3).

#include "ServerBench.h"
#include "client/TransferDialog.h"
#include "client/core/DatabaseSession.h"
#include "client/core/ServerTransfer.h"
#include "common/DatedCopy.h"
#include "common/FileStamp.h"
#include "common/LocalDatabase.h"
#include "common/PageAuthenticator.h"
#include "common/StreamCopy.h"
#include "common/wire/RemoteClient.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace tresoria;
using namespace tresoria::bench;

namespace {

qint64 OwnPeakKiB() {
  return PeakResidentKiB(QCoreApplication::applicationPid());
}

// Starts the peak resident memory anew (Linux: 5 to clear_refs).
void ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) {
    refs.write("5");
  }
}

// The longest wait between two turns of the event loop while `work` runs.
class LoopGapMeter {
 public:
  LoopGapMeter() {
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      if (last_.isValid()) {
        longest_ = std::max(longest_, last_.nsecsElapsed() / 1'000'000.0);
      }
      last_.start();
    });
    tick_.start(5);
  }
  double longestMs() const { return longest_; }

 private:
  QTimer tick_;
  QElapsedTimer last_;
  double longest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int mebibytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 256;
  const int roundCount = std::max(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3);
  QTemporaryDir dir;
  const QString serverPath = dir.filePath(QStringLiteral("server/TRESORIA.DB3"));
  const QString clientDir = dir.filePath(QStringLiteral("client"));
  std::printf("making two %d MiB databases...\n", mebibytes);
  MakeDatabase(serverPath, mebibytes);
  MakeDatabase(QDir(clientDir).filePath(QStringLiteral("TRESORIA.DB3")), mebibytes);
  const double size = QFileInfo(serverPath).size() / double(kMiB);
  ServerProcess server(dir.filePath(QStringLiteral("program")), serverPath);

  DatabaseSession session(clientDir);
  session.open();
  const ServerSettings settings{QStringLiteral("127.0.0.1"), server.port(), kUser, kPassword};

  std::vector<double> gaps, replaceMs;
  qint64 getPeakKiB = 0;
  TransferRounds rounds(size);
  for (int round = 1; round <= roundCount; ++round) {
    const PlainCopy plain = PlainCopySeconds(serverPath, dir.filePath(QStringLiteral("plain.bin")));
    ::sync();

    // Get: received beside the database, checked, then put in place with a dated copy.
    const QString received = QDir(clientDir).filePath(QStringLiteral(".TRESORIA.DB3.received"));
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    TransferProgress getProgress;
    LoopGapMeter getGap;
    const TransferResult got = TransferDialog::Run(
        nullptr, QStringLiteral("Get"), std::nullopt, getProgress,
        [&] { return ReceiveDatabase(settings, session.passphrase(), received, getProgress); });
    QElapsedTimer replace;
    replace.start();
    if (got.outcome == TransferOutcome::Done) {
      session.replaceWith(
          received,
          DatedCopyPath(session.databasePath(),
                        FileStampText(QDateTime::currentDateTime().addSecs(2 * round))),
          DatabaseSession::Candidate::CheckedWithThisKey);
    }
    replaceMs.push_back(replace.nsecsElapsed() / 1e6);
    const double getSeconds = timer.elapsed() / 1000.0;
    getPeakKiB = std::max(getPeakKiB, OwnPeakKiB());
    gaps.push_back(getGap.longestMs());

    // Put: the database closed while it travels, as the window does.
    ::sync();
    session.close();
    timer.restart();
    TransferProgress putProgress;
    LoopGapMeter putGap;
    const TransferResult put = TransferDialog::Run(
        nullptr, QStringLiteral("Put"), QFileInfo(session.databasePath()).size(), putProgress, [&] {
          return SendDatabase(settings, session.passphrase(), session.databasePath(), std::nullopt,
                              putProgress);
        });
    session.open();
    const double putSeconds = timer.elapsed() / 1000.0;
    gaps.push_back(putGap.longestMs());
    if (got.outcome != TransferOutcome::Done || put.outcome != TransferOutcome::Done) {
      std::printf("round %d failed: get \"%s\", put \"%s\"\n", round, qPrintable(got.message),
                  qPrintable(put.message));
      return 1;
    }
    rounds.add(round, plain, getSeconds, putSeconds);
  }
  rounds.print("client get, checked, in place:", "client put:");
  std::printf("client peak resident memory:     %8.1f MiB during a get\n", getPeakKiB / 1024.0);
  std::printf("longest event-loop gap:          %8.1f ms while a file travels\n",
              *std::max_element(gaps.begin(), gaps.end()));
  std::printf("rename and reopen after a get (on the GUI thread): %.1f ms\n", Median(replaceMs));

  // The fixed costs inside each transfer.
  std::vector<double> connectMs, checkMs;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer timer;
    timer.start();
    wire::RemoteClient client;
    client.connectToServer(settings.host, settings.port, settings.user, settings.password,
                           session.passphrase());
    connectMs.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    db::CheckDatabaseFile(serverPath, session.passphrase());
    checkMs.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::printf("connect and log-in: %.1f ms; check of a received file: %.1f ms\n", Median(connectMs),
              Median(checkMs));

  // What the server's check of a put costs: its page authentication, which
  // runs beside the receive, against the engine's own read of every page.
  QFile walletFile(serverPath);
  walletFile.open(QIODevice::ReadOnly);
  const QByteArray wallet = walletFile.readAll();
  std::vector<double> pagesMs, engineMs;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer timer;
    timer.start();
    db::PageAuthenticator pages(session.passphrase());
    for (qint64 at = 0; at < wallet.size(); at += kStreamBlockSize) {
      pages.add(wallet.constData() + at, std::min(kStreamBlockSize, wallet.size() - at));
    }
    const db::PageCheck check = pages.result();
    pagesMs.push_back(timer.nsecsElapsed() / 1e6);
    timer.restart();
    db::CheckWholeDatabase(serverPath, session.passphrase(), check);
    pagesMs.back() += timer.nsecsElapsed() / 1e6;
    timer.restart();
    db::CheckWholeDatabase(serverPath, session.passphrase());
    engineMs.push_back(timer.nsecsElapsed() / 1e6);
  }
  const double mib = wallet.size() / 1048576.0;
  std::printf(
      "whole check of a put, %.0f MiB: %.0f ms (%.0f MiB/s) by page tags, "
      "%.0f ms (%.0f MiB/s) by the engine's own read\n",
      mib, Median(pagesMs), mib / Median(pagesMs) * 1000, Median(engineMs),
      mib / Median(engineMs) * 1000);
  return 0;
}
