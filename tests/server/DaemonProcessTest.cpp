/*
 * Runs the built server program as a process of its own, from its own folder, and sends it signals
 * as systemd would. SIGUSR1 and SIGUSR2 must turn logins off and on, and SIGTERM must end it with
 * status 0. SIGKILL during an upload must leave the previous database untouched. The fixture
 * starts the process in SetUp and waits for its start line in the log; TearDown kills it if it is
 * still running. A separate test runs the program by hand for --help, --version and a refused
 * start.
 */
#include "ServerTestSupport.h"

#include "KeyCost.h"
#include "common/Version.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/TlsSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSslSocket>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <tuple>

namespace tresoria::server::test {
namespace {

// The size of a file that the process holds open in `folder` besides the
// database: the put's temporary file, which has no name until it is complete.
qint64 ReceivingFileSize(qint64 pid, const QString& folder) {
  // /proc/<pid>/fd lists one symlink per open descriptor, and readlink on each one gives the
  // target path.
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    char link[4096] = {};
    const ssize_t length =
        ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link - 1);
    // A failed readlink returns -1, which is clamped to an empty target that matches no folder.
    const QString target = QFile::decodeName(QByteArray(link, std::max<ssize_t>(length, 0)));
    // Takes the first descriptor in the folder that is not a .DB3 file. stat on the fd link
    // follows it to the open file itself and returns its size, or 0 if stat fails.
    if (target.startsWith(folder + QLatin1Char('/')) && !target.endsWith(QLatin1String(".DB3"))) {
      struct stat info {};
      return ::stat(QFile::encodeName(fds.filePath(fd)).constData(), &info) == 0 ? info.st_size : 0;
    }
  }
  return 0;
}

// The real program in a folder of its own with its INI file, as an administrator
// sets it up; signals reach it as systemd would send them.
class DaemonProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString program = SetUpProgramFolder(programFolder_, QStringLiteral("TresoriaServer.ini"),
                                               databasePath_, port_);
    ASSERT_FALSE(program.isEmpty());
    MakeServerDatabase(databasePath_, kUser, kPassword, QStringLiteral("server"));
    process_.setProgram(program);
    // The program's output goes straight into the test's output.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    ASSERT_TRUE(process_.waitForStarted(5000));
    // Tests connect only after the log shows the program listening on port_, and SetUp stops at
    // once if that line never appears.
    ASSERT_TRUE(
        waitForLog(QStringLiteral("TresoriaServer is started and waiting for requests on port: ") +
                   QString::number(port_)));
  }

  void TearDown() override {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  QStringList logTexts() const {
    return LogTexts(QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.log")));
  }
  bool waitForLog(const QString& text) const {
    return WaitForLogText(QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.log")),
                          text);
  }
  // Sends the signal directly to the server process, by its process id.
  void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
  QString connect(wire::RemoteClient& client) {
    return ErrorText([&] {
      client.connectToServer(QStringLiteral("127.0.0.1"), port_, kUser, kPassword, kPassphrase);
    });
  }
  QString tryConnect() {
    wire::RemoteClient client;
    return connect(client);
  }
  // Retries briefly: a signal is handled a moment after it is sent.
  bool connectsWithin(bool expected) {
    // Up to 50 tries, 50 ms apart, give a signal roughly two and a half seconds to take effect.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (tryConnect().isEmpty() == expected) {
        return true;
      }
      QThread::msleep(50);
    }
    return false;
  }

  const tresoria::test::StandardKeyCost keyCost_;
  QTemporaryDir dir_;
  // These paths rely on dir_ being declared above them, so it exists when their initializers run.
  QString programFolder_ = dir_.filePath(QStringLiteral("program folder"));
  QString databasePath_ = dir_.filePath(QStringLiteral("data/TRESORIA.DB3"));
  int port_ = FreePort();
  QProcess process_;
};

TEST_F(DaemonProcessTest, PausesContinuesAndStopsOnSignals) {
  ASSERT_EQ(tryConnect(), QString());

  signal(SIGUSR1);
  EXPECT_TRUE(connectsWithin(false));
  signal(SIGUSR2);
  EXPECT_TRUE(connectsWithin(true));
  // Pausing and continuing may add no log lines other than connection and start lines.
  for (const QString& text : logTexts()) {
    EXPECT_TRUE(text.startsWith(QStringLiteral("Connection from IP address = ")) ||
                text.startsWith(QStringLiteral("TresoriaServer is started")))
        << text.toStdString();
  }

  signal(SIGTERM);
  ASSERT_TRUE(process_.waitForFinished(10000));
  EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process_.exitCode(), 0);
}

TEST_F(DaemonProcessTest, KilledInTheMiddleOfAPutLeavesThePreviousFile) {
  const QByteArray before = ReadBytes(databasePath_);
  const QString folder = QFileInfo(databasePath_).absolutePath();

  // A client that sends the first part of a put and then holds on.
  RawSession session(port_);
  wire::FrameChannel& channel = *session.channel;
  // A PutDatabase call and twenty full chunks are sent with no ending frame, so the upload stays
  // open.
  channel.write(wire::FrameType::Call, "TTresoriaServerMethods.PutDatabase");
  const QByteArray chunk(wire::kMaxChunkBytes, '\x33');
  for (int i = 0; i < 20; ++i) {
    channel.write(wire::FrameType::Chunk, chunk);
  }
  channel.flush();

  qint64 seen = 0;
  QElapsedTimer timer;
  timer.start();
  // Polls the server's unnamed receiving file until it holds all twenty chunks, or until 10 s
  // pass.
  while (seen < 20 * chunk.size() && timer.elapsed() < 10000) {
    seen = ReceivingFileSize(process_.processId(), folder);
    QThread::msleep(10);
  }
  ASSERT_EQ(seen, 20 * chunk.size()) << "the server did not receive the first part";
  signal(SIGKILL);
  process_.waitForFinished(5000);
  EXPECT_EQ(process_.state(), QProcess::NotRunning);

  EXPECT_EQ(ReadBytes(databasePath_), before);
  // The marker is still the one MakeServerDatabase wrote in SetUp, so the file still opens as the
  // original database.
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("server"));
  // The partial file had no name, so nothing is left behind.
  EXPECT_EQ(
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
      (QStringList{QStringLiteral("TRESORIA.DB3"), QStringLiteral("TRESORIA.KEY"),
                   QStringLiteral("Tresoria")}));
}

// Run by hand, the program answers --help and --version, and a start that
// fails says why on standard error as well as in its log.
TEST(ServerProgramTest, HelpVersionAndAStartFailureSpeakOnTheTerminal) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("program"));
  // The INI file gets an empty database path and port 0, so a plain start must fail.
  const QString program =
      SetUpProgramFolder(folder, QStringLiteral("TresoriaServer.ini"), QString(), 0);
  ASSERT_FALSE(program.isEmpty());  // beside an INI file with an empty PATH
  // Each run returns a tuple of the exit code, standard output and standard error.
  const auto run = [&program](const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10'000);
    return std::tuple{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                      QString::fromUtf8(process.readAllStandardError())};
  };

  const auto [helpStatus, help, helpErrors] = run({QStringLiteral("--help")});
  EXPECT_EQ(helpStatus, 0);
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: TresoriaServer"))) << help.toStdString();
  EXPECT_EQ(helpErrors, QString());
  const auto [versionStatus, version, versionErrors] = run({QStringLiteral("--version")});
  EXPECT_EQ(versionStatus, 0);
  EXPECT_EQ(version, QStringLiteral("TresoriaServer %1\n").arg(QLatin1String(kVersion)));

  // With no arguments, the program exits with status 1. It writes the refusal on standard error
  // with a newline, and the same text is the last line of its log.
  const auto [status, out, errors] = run({});
  EXPECT_EQ(status, 1);
  const QString refused =
      QStringLiteral("Error! Incorrect PATH in DATABASEPATH section in ini file: ") +
      QDir(folder).filePath(QStringLiteral("TresoriaServer.ini"));
  EXPECT_EQ(errors, refused + QLatin1Char('\n'));
  EXPECT_EQ(LogTexts(QDir(folder).filePath(QStringLiteral("TresoriaServer.log"))).last(), refused);
}

}  // namespace
}  // namespace tresoria::server::test
