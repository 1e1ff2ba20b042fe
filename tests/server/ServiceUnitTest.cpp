// The service against the pieces of systemd that a machine has: the verifier
// checks the unit that /install writes, the capability bounding set is applied
// to the real program as systemd would apply it, and a running journal receives
// its errors.

#include "ServerTestSupport.h"

#include "KeyCost.h"
#include "server/ServiceInstaller.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tresoria::server::test {
namespace {

// Returns what follows "key=" on the first line that starts with it, or an empty text. For
// example, "CapabilityBoundingSet=CAP_A CAP_B" gives "CAP_A CAP_B". The '=' stops a longer key
// that begins with `key` from matching.
QString UnitSetting(const QString& unitText, const QString& key) {
  for (const QString& line : unitText.split(QLatin1Char('\n'))) {
    if (line.startsWith(key + QLatin1Char('='))) {
      return line.mid(key.size() + 1);
    }
  }
  return {};
}

// "CAP_NET_BIND_SERVICE CAP_DAC_OVERRIDE" as setpriv takes it.
QString SetprivBoundingSet(const QString& capabilities) {
  // Drops every capability, then adds each listed one back. mid(4) strips "CAP_", so
  // "CAP_NET_BIND_SERVICE CAP_DAC_OVERRIDE" gives "-all,+net_bind_service,+dac_override", and an
  // empty list gives just "-all".
  QString result = QStringLiteral("-all");
  for (const QString& capability : capabilities.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    result += QStringLiteral(",+") + capability.mid(4).toLower();
  }
  return result;
}

// A journal for the test's length. Where none runs (build machines without
// systemd as PID 1), root can start systemd-journald on its own.
class JournalForTest {
 public:
  // If the socket already exists, a journal is running, and this object starts nothing and removes
  // nothing later.
  JournalForTest() {
    if (QFileInfo::exists(kSocket)) {
      running_ = true;
      return;
    }
    const QString daemon = QStringLiteral("/lib/systemd/systemd-journald");
    // Starts its own daemon only as root, only when the binary exists and only when the folder is
    // absent, so a folder that already exists is never deleted by the destructor.
    if (::geteuid() != 0 || !QFileInfo::exists(daemon) || QFileInfo::exists(kFolder)) {
      return;
    }
    createdFolder_ = QDir().mkpath(kFolder);
    daemon_.start(daemon, {});
    // Waits at most 100 × 50 ms = 5 s for the daemon to create its socket. running_ stays false if
    // the socket never appears.
    for (int attempt = 0; attempt < 100 && !running_; ++attempt) {
      QThread::msleep(50);
      running_ = QFileInfo::exists(kSocket);
    }
  }
  JournalForTest(const JournalForTest&) = delete;
  JournalForTest& operator=(const JournalForTest&) = delete;
  // Stops only a daemon this object started, since a QProcess that was never started reports
  // NotRunning.
  ~JournalForTest() {
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      daemon_.waitForFinished(5000);
    }
    if (createdFolder_) {
      QDir(kFolder).removeRecursively();
    }
  }

  bool running() const { return running_; }

 private:
  inline static const QString kFolder = QStringLiteral("/run/systemd/journal");
  inline static const QString kSocket = kFolder + QStringLiteral("/socket");
  QProcess daemon_;
  bool createdFolder_ = false;
  bool running_ = false;
};

class ServiceUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUpProgramFolder returns the program's path, so the comparison checks that the copy sits
    // where program_ and the unit point.
    ASSERT_EQ(SetUpProgramFolder(programFolder_, QStringLiteral("TresoriaServer.INI"),
                                 databasePath_, port_),
              program_);
    // The unit is written into systemd_, which records it instead of installing it, and folders_
    // keeps units already on this machine out of view.
    ASSERT_TRUE(InstallService(systemd_, program_, folders_).ok);
  }

  bool waitForLog(const QString& text) const {
    return WaitForLogText(QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.log")),
                          text);
  }

  // Declared first, so it exists before any member or test creates a database and lasts until all
  // of them are done.
  const tresoria::test::StandardKeyCost keyCost_;
  QTemporaryDir dir_;
  // A blank and a "%" in the folder's name try the unit's quoting.
  QString programFolder_ = dir_.filePath(QStringLiteral("opt/Tresoria 100%"));
  QString program_ = QDir(programFolder_).filePath(QStringLiteral("TresoriaServer"));
  QString databasePath_ = dir_.filePath(QStringLiteral("srv/TRESORIA.DB3"));
  // The program is started separately and reads its port from the INI, so a fixed port is chosen
  // here rather than port 0.
  int port_ = FreePort();
  RecordingSystemd systemd_;
  // None of the package's units, whatever this machine has installed.
  InstallerFolders folders_{{dir_.filePath(QStringLiteral("lib/systemd/system"))}, {}};
};

TEST_F(ServiceUnitTest, SystemdsVerifierAcceptsTheUnit) {
  const QString verifier = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (verifier.isEmpty()) {
    GTEST_SKIP() << "systemd-analyze is not installed";
  }
  const QString unitFile = dir_.filePath(QStringLiteral("TresoriaServerMng.service"));
  // The verifier reads a file, so the recorded unit text is written under the unit's own name in
  // the temporary folder.
  WriteBytes(unitFile, systemd_.unitText.toUtf8());

  QProcess verify;
  verify.start(verifier, {QStringLiteral("verify"), unitFile});
  ASSERT_TRUE(verify.waitForFinished(30000));

  // On failure the message shows the verifier's errors and the whole unit text.
  EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString() << "\n"
                                  << systemd_.unitText.toStdString();
}

TEST_F(ServiceUnitTest, TheServiceReachesFilesThatAnotherUserCopiedIn) {
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  // Running the program under setpriv needs root; setpriv applies the unit's bounding set and
  // no-new-privs.
  if (::geteuid() != 0 || setpriv.isEmpty()) {
    GTEST_SKIP() << "needs root and setpriv, as the service runs";
  }
  // The client's owner copied the file and its 0600 key into a folder of theirs.
  const QString dataFolder = QFileInfo(databasePath_).absolutePath();
  MakeServerDatabase(databasePath_, kUser, kPassword, QStringLiteral("server"));
  constexpr uid_t kOtherUser = 65534;
  for (const QString& path :
       {dataFolder, databasePath_, dataFolder + QStringLiteral("/TRESORIA.KEY")}) {
    // The folder becomes 0700 and both files 0600, all owned by another user, so the program
    // reaches them only through the capabilities left in the bounding set.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == dataFolder ? 0700 : 0600), 0);
  }

  QProcess service;
  service.setProcessChannelMode(QProcess::ForwardedChannels);
  // The bounding set is taken from the unit's CapabilityBoundingSet line, so the test follows
  // whatever the installer writes.
  service.start(
      setpriv,
      {QStringLiteral("--bounding-set"),
       SetprivBoundingSet(UnitSetting(systemd_.unitText, QStringLiteral("CapabilityBoundingSet"))),
       QStringLiteral("--no-new-privs"), program_});
  ASSERT_TRUE(service.waitForStarted(5000));
  // The port in this line must be the one written to the INI.
  const bool started =
      waitForLog(QStringLiteral("TresoriaServer is started and waiting for requests on port: ") +
                 QString::number(port_));
  wire::RemoteClient client;
  // Each step runs only if the one before it succeeded, and otherwise carries the earlier error
  // forward, so the expectations below show the first failure.
  const QString login = started ? ErrorText([&] {
    client.connectToServer(QStringLiteral("127.0.0.1"), port_, kUser, kPassword, kPassphrase);
  })
                                : QStringLiteral("not started");
  const QString source = dir_.filePath(QStringLiteral("client/TRESORIA.DB3"));
  MakeServerDatabase(source, kUser, kPassword, QStringLiteral("client"));
  const QString put = login.isEmpty() ? ErrorText([&] { client.PutDatabase(source); }) : login;
  // The service is killed before the expectations are checked, so a failing check does not leave
  // it running.
  service.kill();
  service.waitForFinished(5000);

  EXPECT_TRUE(started);
  EXPECT_EQ(login, QString());
  EXPECT_EQ(put, QString());
  // The marker shows that the client's file replaced the server's file.
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("client"));
  // The file that replaced it is still the owner's.
  struct stat replaced {};
  ASSERT_EQ(::stat(QFile::encodeName(databasePath_).constData(), &replaced), 0);
  EXPECT_EQ(replaced.st_uid, kOtherUser);
  // Masking with 07777 drops the file-type bits and keeps the permission and special bits.
  EXPECT_EQ(replaced.st_mode & 07777, 0600u);
}

// systemd waits for READY=1 on the socket it names before it counts a
// Type=notify service as started.
TEST_F(ServiceUnitTest, TellsSystemdItIsReadyOnceItListens) {
  MakeServerDatabase(databasePath_, kUser, kPassword, QStringLiteral("server"));
  const QByteArray socketPath = QFile::encodeName(dir_.filePath(QStringLiteral("notify")));
  // This datagram socket, bound at a file path, receives the service's notification as the socket
  // named in NOTIFY_SOCKET.
  const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path, so the zeroed address still ends it with a terminating
  // zero.
  ASSERT_LT(socketPath.size(), static_cast<qsizetype>(sizeof address.sun_path));
  std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  QProcess service;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("NOTIFY_SOCKET"), QFile::decodeName(socketPath));
  service.setProcessEnvironment(environment);
  service.start(program_, {});
  pollfd waiting{listener, POLLIN, 0};
  // Waits up to 10 s for one datagram. The login below runs after this wait, so it checks that the
  // server accepts connections once READY=1 has been sent.
  const bool notified = ::poll(&waiting, 1, 10000) == 1;
  char message[256] = {};
  // One byte is held back so message stays zero-terminated. size is -1 when nothing arrived, and
  // std::max below turns that into an empty text.
  const ssize_t size = notified ? ::recv(listener, message, sizeof message - 1, 0) : -1;
  ::close(listener);
  wire::RemoteClient client;
  const QString login = ErrorText([&] {
    client.connectToServer(QStringLiteral("127.0.0.1"), port_, kUser, kPassword, kPassphrase);
  });
  service.kill();
  service.waitForFinished(5000);

  ASSERT_TRUE(notified);
  EXPECT_EQ(QByteArray(message, static_cast<qsizetype>(std::max<ssize_t>(size, 0))),
            QByteArray("READY=1"));
  EXPECT_EQ(login, QString());
}

TEST_F(ServiceUnitTest, AStartErrorReachesTheJournalWithItsIdentifierPriorityAndId) {
  const QString journalctl = QStandardPaths::findExecutable(QStringLiteral("journalctl"));
  const JournalForTest journal;
  // The journal is set up before the skip check, and its destructor stops any daemon it started,
  // whichever way the test ends.
  if (journalctl.isEmpty() || !journal.running()) {
    GTEST_SKIP() << "no journal here";
  }
  const QString ini = QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.INI"));
  // An empty PATH is the start error whose message this test expects to find in the journal.
  WriteBytes(ini, "[DATABASEPATH]\nPATH=\n[SERVER]\nDSPORT=21100\n");
  const QString message =
      QStringLiteral("Incorrect PATH in DATABASEPATH section in ini file: ") + ini;

  QProcess service;
  service.start(program_, {});
  ASSERT_TRUE(service.waitForFinished(10000));
  EXPECT_NE(service.exitCode(), 0);

  // The journal files the entry a moment after it is sent.
  QJsonObject entry;
  // Queries up to 50 times, 100 ms apart. Each query reads the last 50 entries tagged
  // TresoriaServer as JSON, one object per line, and keeps the last entry whose MESSAGE matches.
  for (int attempt = 0; attempt < 50 && entry.isEmpty(); ++attempt) {
    QProcess query;
    query.start(journalctl,
                {QStringLiteral("-t"), QStringLiteral("TresoriaServer"), QStringLiteral("-o"),
                 QStringLiteral("json"), QStringLiteral("--no-pager"), QStringLiteral("-n"),
                 QStringLiteral("50")});
    query.waitForFinished(10000);
    for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
      const QJsonObject candidate = QJsonDocument::fromJson(line).object();
      if (candidate.value(QStringLiteral("MESSAGE")).toString() == message) {
        entry = candidate;
      }
    }
    if (entry.isEmpty()) {
      QThread::msleep(100);
    }
  }
  ASSERT_FALSE(entry.isEmpty()) << message.toStdString();
  EXPECT_EQ(entry.value(QStringLiteral("PRIORITY")).toString(), QStringLiteral("3"));
  EXPECT_EQ(entry.value(QStringLiteral("SYSLOG_IDENTIFIER")).toString(),
            QStringLiteral("TresoriaServer"));
  EXPECT_EQ(entry.value(QStringLiteral("TRESORIA_EVENT_ID")).toString(), QStringLiteral("9987"));
}

}  // namespace
}  // namespace tresoria::server::test
