// A put replaces the database only with a whole, sound file of ours, and only
// once its call has ended; what puts cut short leave behind goes at the next start.

#include "ServerTestSupport.h"

#include "common/Database.h"
#include "common/DatedCopy.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/StreamFrames.h"
#include "common/wire/TlsSetup.h"
#include "server/ServerMethods.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QThread>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <thread>

namespace tresoria::server::test {
namespace {

class PutCheckTest : public ServerTest {
 protected:
  // Each test gets a running server with client_ already logged in. The ASSERT stops the test if
  // that login fails.
  void SetUp() override {
    startServer();
    ASSERT_EQ(connect(client_), QString());
  }

  QStringList folderEntries() const {
    // Hidden entries are included and sorted by name, so a leftover hidden put file or journal
    // would show up in the comparison.
    return QDir(QFileInfo(databasePath_).absolutePath())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  wire::RemoteClient client_;
};

void Exec(const QString& path, const char* sql) {
  db::Connection connection;
  // Opened read-write with the test passphrase, so a statement can change the file while keeping
  // it a valid encrypted database.
  connection.open(path, kPassphrase, db::Connection::Mode::ReadWrite);
  connection.exec(QString::fromLatin1(sql));
}

TEST_F(PutCheckTest, ADamagedOrUnusableFileIsRefusedAndTheGoodOneStays) {
  const struct {
    const char* name;
    std::function<void(const QString&)> damage;
    // An empty string means only the common start of the refusal is checked.
    const char* why;  // what the refusal says after the common start
  } cases[] = {
      {"a byte flipped in a middle page",
       [](const QString& path) {
         QByteArray bytes = ReadBytes(path);
         // Flips one bit of the middle byte.
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
         WriteBytes(path, bytes);
       },
       "it is damaged (page "},
      {"a page of zeros, which only the engine's own read judges",
       [](const QString& path) {
         QByteArray bytes = ReadBytes(path);
         // Zeroes the 1024 bytes starting at offset 1024.
         bytes.replace(1024, 1024, QByteArray(1024, '\0'));
         WriteBytes(path, bytes);
       },
       "it is damaged ("},
      {"a byte flipped in the last page",
       [](const QString& path) {
         QByteArray bytes = ReadBytes(path);
         // Flips the lowest bit of the byte 40 bytes before the end.
         bytes[bytes.size() - 40] = static_cast<char>(bytes[bytes.size() - 40] ^ 0x01);
         WriteBytes(path, bytes);
       },
       ""},
      {"the last 100 bytes cut off",
       [](const QString& path) { WriteBytes(path, ReadBytes(path).chopped(100)); }, "its "},
      {"trailing garbage",
       [](const QString& path) { WriteBytes(path, ReadBytes(path) + QByteArray(1024, 'g')); },
       "its "},
      {"a write-ahead-log file",
       [](const QString& path) { Exec(path, "PRAGMA journal_mode = WAL"); },
       "it keeps its changes in a write-ahead log."},
      {"an empty login table",
       [](const QString& path) { Exec(path, "delete from MASTERPASSWORD"); },
       "it names no user who may log in."},
      {"a blank user name",
       [](const QString& path) { Exec(path, "update MASTERPASSWORD set USERNAME = '  '"); },
       "it names no user who may log in."},
  };
  const QByteArray before = ReadBytes(databasePath_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = clientFile(QString::fromLatin1(c.name));
    c.damage(source);
    // The journal_mode case can leave these files beside the source. Removing them means only the
    // main file is sent.
    QFile::remove(source + QStringLiteral("-wal"));
    QFile::remove(source + QStringLiteral("-shm"));

    // The same connection is used for every case, so each refusal must leave it usable for the
    // next.
    const QString error = ErrorText([&] { client_.PutDatabase(source); });

    EXPECT_TRUE(error.startsWith(QStringLiteral("The received file is not a Tresoria database: ") +
                                 QString::fromLatin1(c.why)))
        << error.toStdString();
    EXPECT_EQ(ReadBytes(databasePath_), before);
    EXPECT_EQ(folderEntries(), (QStringList{"TRESORIA.DB3", "TRESORIA.KEY", "Tresoria"}))
        << "no temporary or journal is left";
    EXPECT_TRUE(QDir(BackupFolderFor(databasePath_)).isEmpty()) << "nor a dated copy";
  }
  // A good file is accepted on the same connection after all the refusals.
  EXPECT_EQ(ErrorText([&] { client_.PutDatabase(clientFile(QStringLiteral("good"))); }), QString())
      << "the connection and the server go on";
}

// A client that sends a whole stream and leaves without ending its call has
// not finished the put.
TEST_F(PutCheckTest, AStreamWithoutItsCallEndReplacesNothing) {
  const QByteArray before = ReadBytes(databasePath_);
  QFile source(clientFile(QStringLiteral("unfinished")));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  {
    RawSession session(server_->port());
    wire::FrameChannel& channel = *session.channel;
    QSslSocket& socket = session.socket;
    // The call is opened and the whole stream sent, but no CallEnd frame is written before
    // disconnecting.
    channel.write(wire::FrameType::Call, "TTresoriaServerMethods.PutDatabase");
    wire::SendStream(channel, source);
    channel.flush();
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
      socket.waitForDisconnected(2000);
    }
  }
  QThread::msleep(500);  // time to commit, were it still committing
  EXPECT_EQ(ReadBytes(databasePath_), before);
  // The marker is still the server's own, not the one in the unfinished file.
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("server"));
}

// A stop that comes while a put is being checked lets the put finish and its
// answer reach the client: a replaced file is never reported as a failure.
TEST_F(PutCheckTest, AStopDuringTheCheckStillAnswersThePutThatReplacedTheFile) {
  const QString source = clientFile(QStringLiteral("stopped"));
  std::thread stopper;
  QString answer = QStringLiteral("<none>");
  {
    RawSession session(server_->port());
    wire::FrameChannel& channel = *session.channel;
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    channel.write(wire::FrameType::Call, "TTresoriaServerMethods.PutDatabase");
    wire::SendStream(channel, file);
    channel.write(wire::FrameType::CallEnd);
    channel.flush();
    // The stop lands while the put finishes: its pages' check, the file's own
    // check, the flush or the rename, whichever is running then.
    QThread::msleep(5);
    // server_ is reset on another thread while this thread waits for the put's answer.
    stopper = std::thread([this] { server_.reset(); });
    try {
      answer = QString::fromUtf8(channel.expect(wire::FrameType::Text).payload);
      channel.expect(wire::FrameType::CallEnd);
    } catch (const Error& error) {
      answer = QStringLiteral("<failed: %1>").arg(error.text());
    }
  }
  stopper.join();
  // Which outcome occurs depends on timing, so the test only checks that the answer agrees with
  // what happened to the file.
  if (MarkerOf(databasePath_) == QStringLiteral("stopped")) {
    EXPECT_EQ(answer, QString()) << "the file was replaced, so the put succeeded";
  } else {
    EXPECT_NE(answer, QString()) << "nothing was replaced, so the put did not succeed";
  }
}

// A disk that takes no more says so: the client hears why, not "Unknown error".
TEST_F(PutCheckTest, AWriteThatTheSystemRefusesIsReportedWithItsCause) {
  const QString source = clientFile(QStringLiteral("large"));
  const QByteArray before = ReadBytes(databasePath_);
  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // The limit applies to this process, and the server runs inside it, so its writes of the
  // received database fail.
  small.rlim_cur = 4096;  // smaller than any database; the log's lines still fit
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString error = ErrorText([&] { client_.PutDatabase(source); });
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(error, QStringLiteral("Cannot write the received database: File too large"));
  EXPECT_EQ(ReadBytes(databasePath_), before);
}

TEST(StalePutFilesTest, OnlyUnfinishedPutFilesAreRemoved) {
  QTemporaryDir dir;
  const QString database = dir.filePath(QStringLiteral("TRESORIA.DB3"));
  // Stale names are the prefix plus six letters or digits, alone or with -journal, -wal or -shm.
  const QStringList stale{".TRESORIA-put-a1B2c3", ".TRESORIA-put-a1B2c3-journal",
                          ".TRESORIA-put-Zz9900-wal", ".TRESORIA-put-Zz9900-shm"};
  // Kept are seven or three characters after the prefix, another suffix, a leading character
  // before the prefix, and the database's own -wal.
  const QStringList kept{"TRESORIA.DB3",         "TRESORIA.KEY",     ".TRESORIA-put-toolong7",
                         ".TRESORIA-put-abc",    "TRESORIA.DB3-wal", ".TRESORIA-put-a1B2c3.bak",
                         "x.TRESORIA-put-a1B2c3"};
  for (const QString& name : stale + kept) {
    WriteBytes(dir.filePath(name), "x");
  }
  // This link has a name matching the stale pattern, yet it must be kept, as expectedLeft shows.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("TRESORIA.KEY")),
                          dir.filePath(QStringLiteral(".TRESORIA-put-link00"))));

  // The result lists the removed names, sorted below because its order is not checked.
  QStringList removed = RemoveStalePutFiles(database);

  removed.sort();
  QStringList expected = stale;
  expected.sort();
  EXPECT_EQ(removed, expected);
  QStringList left =
      QDir(dir.path())
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  QStringList expectedLeft = kept + QStringList{".TRESORIA-put-link00"};
  left.sort();
  expectedLeft.sort();
  EXPECT_EQ(left, expectedLeft);
}

}  // namespace
}  // namespace tresoria::server::test
