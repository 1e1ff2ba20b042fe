/*
 * Exercises the server's Echo, Reverse, Get and Put methods through a RemoteClient that the
 * MethodsTest fixture logs in during SetUp. In places it calls ServerMethods directly on the
 * server's context. Put tests pin the clock that stamps dated copies, so the expected copy paths
 * can be built with DatedCopyPath and NumberedCopyPath. Some tests drive TLS sockets and
 * FrameChannel frames by hand, to stall a server after a get or to pause a client halfway through
 * a put. The rule checked throughout is that a cancelled, refused or failed transfer leaves the
 * target and the server's database byte for byte as they were.
 */
#include "ServerTestSupport.h"

#include "TlsPeer.h"
#include "common/Database.h"
#include "common/DatedCopy.h"
#include "common/Error.h"
#include "common/FileStamp.h"
#include "common/StreamCopy.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/TlsSetup.h"
#include "server/ServerMethods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpServer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tresoria::server::test {
namespace {

using wire::RemoteClient;

class MethodsTest : public ServerTest {
 protected:
  // Every test begins with the server running and client_ admitted; a failed connect here stops
  // the test before its body runs.
  void SetUp() override {
    startServer();
    ASSERT_EQ(connect(client_), QString());
  }

  // Stops the clock that names the dated copies at `time`, and returns it.
  QDateTime stopClock(const QDateTime& time = QDateTime(QDate(2024, 5, 17), QTime(10, 20, 31))) {
    useClock(time);
    return time;
  }

  // The path at which the tests expect a put made at `time` to keep the file it replaced.
  QString datedCopy(const QDateTime& time) const {
    return DatedCopyPath(databasePath_, FileStampText(time));
  }

  // The fixture's own connection, admitted in SetUp and reused by most tests.
  RemoteClient client_;
};

// --- Text methods -------------------------------------------------------------------

TEST_F(MethodsTest, EchoAndReverseAnswerPerUtf16CodeUnit) {
  const struct {
    QString value;
    QString reversed;
  } cases[] = {
      {QStringLiteral("abc"), QStringLiteral("cba")},
      {QString(), QString()},
      {QStringLiteral("Ünï çødé"), QStringLiteral("édøç ïnÜ")},
      // Text travels as UTF-8, where the swapped halves of a pair cannot go.
      {QString::fromUtf16(u"a\U0001F600"), QStringLiteral("??a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    EXPECT_EQ(client_.EchoString(c.value), c.value);
    EXPECT_EQ(client_.ReverseString(c.value), c.reversed);
  }
  // A 200000-character value must also come back whole.
  const QString large(200000, QLatin1Char('x'));
  EXPECT_EQ(client_.EchoString(large), large);

  // Calling ServerMethods directly skips the UTF-8 transport and shows the raw reversal: low half,
  // high half, then "a". The literal is split so "a" is not read as another hex digit of the
  // escape.
  const ServerMethods methods(*context_);
  EXPECT_EQ(methods.ReverseString(QString::fromUtf16(u"a\U0001F600")),
            QString::fromUtf16(u"\xDE00\xD83D"
                               u"a"));
}

// --- Get ----------------------------------------------------------------------------

TEST_F(MethodsTest, GetDeliversTheExactBytesAndLogsIt) {
  const QString target = dir_.filePath(QStringLiteral("received.DB3"));

  // ErrorText gives the text of the Error the call threw, empty when it threw none, as the "not
  // ours" case below relies on.
  EXPECT_EQ(ErrorText([&] { client_.GetDatabase(target); }), QString());

  EXPECT_EQ(ReadBytes(target), ReadBytes(databasePath_));
  // MarkerOf reads back the marker passed to MakeServerDatabase, which shows the received file is
  // the server's own.
  EXPECT_EQ(MarkerOf(target), QStringLiteral("server"));
  EXPECT_EQ(logTexts().last(), QStringLiteral("Get database from server."));
}

// A get reports its progress, can be cancelled, and has its file checked before
// it replaces the target; a cancelled or refused get changes nothing there.
TEST_F(MethodsTest, GetReportsProgressCanBeCancelledAndIsCheckedBeforeItReplaces) {
  const QString target = dir_.filePath(QStringLiteral("received.DB3"));
  WriteBytes(target, "old");
  // Hidden files matching .received.DB3.* in the target's folder; the last check requires none to
  // be left.
  const auto leftovers = [this] {
    return QDir(dir_.path())
        .entryList({QStringLiteral(".received.DB3.*")}, QDir::Files | QDir::Hidden);
  };

  RemoteClient::GetOptions cancel;
  // Returning false from progress cancels at the first report. The cancelled connection is closed,
  // hence the second client below.
  cancel.progress = [](std::int64_t) { return false; };
  EXPECT_EQ(ErrorText([&] { client_.GetDatabase(target, cancel); }),
            QStringLiteral("The transfer was cancelled."));
  EXPECT_EQ(ReadBytes(target), QByteArray("old"));
  EXPECT_FALSE(client_.isConnected());

  RemoteClient second;
  ASSERT_EQ(connect(second), QString());
  QByteArray checked;
  RemoteClient::GetOptions refuse;
  // check receives the whole received file before it replaces the target. Throwing from check
  // refuses the get, and the thrown text comes back as the error.
  refuse.check = [&checked](const QString& received) {
    checked = ReadBytes(received);
    throw FileError(QStringLiteral("not ours"));
  };
  EXPECT_EQ(ErrorText([&] { second.GetDatabase(target, refuse); }), QStringLiteral("not ours"));
  EXPECT_EQ(checked, ReadBytes(databasePath_)) << "the whole file is checked";
  EXPECT_EQ(ReadBytes(target), QByteArray("old"));

  std::vector<std::int64_t> seen;
  RemoteClient::GetOptions watch;
  watch.progress = [&seen](std::int64_t received) {
    seen.push_back(received);
    return true;
  };
  // The connection that carried the refused get must still serve this one.
  EXPECT_EQ(ErrorText([&] { second.GetDatabase(target, watch); }), QString())
      << "the connection went on";
  EXPECT_EQ(ReadBytes(target), ReadBytes(databasePath_));
  ASSERT_FALSE(seen.empty());
  // Reported counts are bytes received so far: they never go down and end at the file's size.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), QFileInfo(databasePath_).size());
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// A server that logs the client in, takes the get and then says nothing more.
class StalledServer {
 public:
  // Listens on a free localhost port and serves a single connection on its own thread.
  StalledServer() {
    listener_.listen(QHostAddress::LocalHost);
    thread_ = std::thread([this] { serve(); });
  }
  // The channel is given done_, so setting it before the join lets the blocked read end early
  // instead of running for its 30 seconds.
  ~StalledServer() {
    done_ = true;
    thread_.join();
  }
  quint16 port() const { return listener_.serverPort(); }
  bool getArrived() const { return getArrived_; }

 private:
  void serve() {
    QSslSocket socket;
    if (!tresoria::test::AcceptSecured(listener_, socket, kPassphrase)) {
      return;
    }
    wire::FrameChannel channel(socket, std::chrono::seconds(30), &done_);
    try {
      channel.expect(wire::FrameType::Login);
      channel.write(wire::FrameType::Ok);
      channel.flush();
      channel.expect(wire::FrameType::Call);
      channel.expect(wire::FrameType::CallEnd);
      // Set only once the whole get call has arrived, which is the moment the user thread waits
      // for.
      getArrived_ = true;
      channel.read();  // nothing comes until the test ends
    } catch (const Error&) {
    }
  }

  QTcpServer listener_;
  // Read and written by both the test thread and the serving thread, hence atomic.
  std::atomic_bool done_ = false;
  std::atomic_bool getArrived_ = false;
  std::thread thread_;
};

TEST_F(MethodsTest, AGetFromASilentServerStopsWhenCancelled) {
  StalledServer stalled;
  const QString target = dir_.filePath(QStringLiteral("received.DB3"));
  WriteBytes(target, "old");
  RemoteClient client;
  ASSERT_EQ(ErrorText([&] {
              client.connectToServer(QStringLiteral("127.0.0.1"), stalled.port(), kUser, kPassword,
                                     kPassphrase);
            }),
            QString());
  std::atomic_bool cancel = false;
  // Plays a user who cancels 300 ms after the request reached the server, while the client waits
  // for bytes that never come.
  std::thread user([&] {
    while (!stalled.getArrived()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  RemoteClient::GetOptions options;
  // A flag rather than a progress callback: no bytes arrive, so only the flag can end the wait.
  options.cancel = &cancel;

  // Without the flag this would wait out the two-minute idle limit.
  try {
    client.GetDatabase(target, options);
    ADD_FAILURE() << "the get finished";
  } catch (const wire::TransferCancelled& error) {
    EXPECT_EQ(error.text(), QStringLiteral("The transfer was cancelled."));
  }
  user.join();
  // A cancelled get drops the connection and leaves the target's old bytes in place.
  EXPECT_FALSE(client.isConnected());
  EXPECT_EQ(ReadBytes(target), QByteArray("old"));
}

TEST_F(MethodsTest, GetOfAMissingFileIsAnErrorTextAndTheConnectionGoesOn) {
  // With no database, the get is answered with an error text and the link stays open.
  QFile::remove(databasePath_);
  const QString target = dir_.filePath(QStringLiteral("received.DB3"));

  const QString result = ErrorText([&] { client_.GetDatabase(target); });

  EXPECT_TRUE(result.startsWith(QStringLiteral("Cannot open"))) << result.toStdString();
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_EQ(client_.EchoString(QStringLiteral("still here")), QStringLiteral("still here"));
}

TEST_F(MethodsTest, RunningGetKeepsSendingWhatItOpenedWhenAPutReplacesTheFile) {
  const QByteArray before = ReadBytes(databasePath_);
  const ServerMethods methods(*context_);
  // The returned QFile is opened on the current database before the put runs.
  std::unique_ptr<QFile> running = methods.GetDatabase();

  QFile incoming(clientFile(QStringLiteral("new")));
  ASSERT_TRUE(incoming.open(QIODevice::ReadOnly));
  // PutDatabase pulls the new bytes through the reader callback and returns an empty text on
  // success.
  ASSERT_EQ(
      methods.PutDatabase([&](char* target, qint64 size) { return incoming.read(target, size); }),
      QString());

  // The open handle still yields the old bytes while the path holds the new file, so a get in
  // progress is not mixed with a put.
  EXPECT_EQ(running->readAll(), before);
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("new"));
}

// --- Put ----------------------------------------------------------------------------

TEST_F(MethodsTest, PutReplacesTheFileAndKeepsTheDatedCopy) {
  // Pinning the clock fixes the dated copy's name, so datedCopy(now) finds it.
  const QDateTime now = stopClock();
  const QByteArray before = ReadBytes(databasePath_);
  const QString source = clientFile(QStringLiteral("client"));

  EXPECT_EQ(ErrorText([&] { client_.PutDatabase(source); }), QString());

  EXPECT_EQ(ReadBytes(databasePath_), ReadBytes(source));
  EXPECT_EQ(ReadBytes(datedCopy(now)), before);
  const QStringList expected{QStringLiteral("Put database to server."),
                             QStringLiteral("Old database saved to: ") + datedCopy(now)};
  // A put logs two lines, the second naming the copy that holds the replaced file.
  EXPECT_EQ(logTexts().mid(logTexts().size() - 2), expected);
  // Nothing is left in the database's folder but the file, its key and the copies.
  EXPECT_EQ(QDir(QFileInfo(databasePath_).absolutePath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{QStringLiteral("TRESORIA.DB3"), QStringLiteral("TRESORIA.KEY"),
                         QStringLiteral("Tresoria")}));
}

// The version a client got or put is what lets it put safely: a put against a
// version that another put has replaced is refused and changes nothing.
TEST_F(MethodsTest, AVersionedPutReplacesOnlyTheVersionItKnows) {
  useClock(QDateTime(QDate(2024, 5, 17), QTime(10, 20, 30)), std::chrono::seconds(2));
  const QString target = dir_.filePath(QStringLiteral("received.DB3"));
  RemoteClient::GetOptions versioned;
  versioned.versioned = true;

  QString known;
  // A versioned get returns the version of the file it delivered, and DatabaseVersion reports the
  // same value.
  ASSERT_EQ(ErrorText([&] { known = client_.GetDatabase(target, versioned); }), QString());
  EXPECT_FALSE(known.isEmpty());
  EXPECT_EQ(client_.DatabaseVersion(), known);
  EXPECT_EQ(ReadBytes(target), ReadBytes(databasePath_));

  // Another client puts first.
  RemoteClient other;
  ASSERT_EQ(connect(other), QString());
  ASSERT_EQ(ErrorText([&] { other.PutDatabase(clientFile(QStringLiteral("other"))); }), QString());
  // After the other client's put, the version client_ reports has moved away from the one its get
  // returned.
  const QString current = client_.DatabaseVersion();
  EXPECT_NE(current, known);
  const QByteArray othersFile = ReadBytes(databasePath_);
  // Snapshot of the kept copies, to show that the refused put made none.
  const QStringList copiesBefore = QDir(BackupFolderFor(databasePath_)).entryList(QDir::Files);

  RemoteClient::PutOptions stale;
  stale.expectedVersion = known;
  try {
    client_.PutDatabase(clientFile(QStringLiteral("mine")), stale);
    ADD_FAILURE() << "a stale put replaced the file";
  } catch (const wire::VersionChanged& changed) {
    // The refusal carries the current version, which is the one the later put names to get
    // through.
    EXPECT_EQ(changed.current(), current);
  }
  EXPECT_EQ(ReadBytes(databasePath_), othersFile);
  EXPECT_EQ(QDir(BackupFolderFor(databasePath_)).entryList(QDir::Files), copiesBefore);
  EXPECT_TRUE(client_.isConnected()) << "a refusal keeps the connection";

  RemoteClient::PutOptions fresh;
  // Naming the current version lets the same put through, and the version it returns is a new one.
  fresh.expectedVersion = current;
  QString after;
  ASSERT_EQ(
      ErrorText([&] { after = client_.PutDatabase(clientFile(QStringLiteral("mine")), fresh); }),
      QString());
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("mine"));
  EXPECT_EQ(after, client_.DatabaseVersion());
  EXPECT_NE(after, current);
}

TEST_F(MethodsTest, ACancelledPutLeavesTheServersFileAsItWas) {
  const QByteArray before = ReadBytes(databasePath_);
  std::atomic_bool cancel = false;
  RemoteClient::PutOptions options;
  options.cancel = &cancel;
  // Cancels as soon as any bytes have gone out, so the stream breaks midway.
  options.progress = [&cancel](std::int64_t sent) { cancel = sent > 0; };

  try {
    client_.PutDatabase(clientFile(QStringLiteral("client")), options);
    ADD_FAILURE() << "the put finished";
  } catch (const wire::TransferCancelled&) {
  }
  EXPECT_FALSE(client_.isConnected());
  // The server notices the broken stream in its own time.
  RemoteClient probe;
  // A fresh connection shows the server still answers after the broken put and its file is
  // untouched.
  ASSERT_EQ(connect(probe), QString());
  EXPECT_EQ(probe.EchoString(QStringLiteral("x")), QStringLiteral("x"));
  EXPECT_EQ(ReadBytes(databasePath_), before);
}

// A log file that cannot be written changes no outcome: logins, gets and puts
// go on as before, and the entries reach the journal instead.
TEST_F(MethodsTest, ALogThatCannotBeWrittenChangesNoOutcome) {
  stopClock();
  // Putting a folder where the log file was makes every log write fail.
  ASSERT_TRUE(QFile::remove(log_->path()));
  ASSERT_TRUE(QDir().mkpath(log_->path()));  // a folder where the file should be

  const QString target = dir_.filePath(QStringLiteral("received.DB3"));
  EXPECT_EQ(ErrorText([&] { client_.GetDatabase(target); }), QString());
  EXPECT_EQ(ReadBytes(target), ReadBytes(databasePath_));
  const QString source = clientFile(QStringLiteral("client"));
  EXPECT_EQ(ErrorText([&] { client_.PutDatabase(source); }), QString());
  EXPECT_EQ(ReadBytes(databasePath_), ReadBytes(source));

  RemoteClient refused;
  EXPECT_NE(connect(refused, kUser, QStringLiteral("wrong")), QString());
  RemoteClient admitted;
  EXPECT_EQ(connect(admitted), QString());

  const QString journal = events_.texts().join(QLatin1Char('\n'));
  // Each entry must reach the journal, next to the notice that the log file could not be written.
  for (const char* entry : {"Get database from server.", "Put database to server.",
                            "Warning! Invalid Username or Password."}) {
    EXPECT_TRUE(journal.contains(QStringLiteral("Cannot write the log file")));
    EXPECT_TRUE(journal.contains(QString::fromLatin1(entry))) << entry;
  }
}

struct RefusedStreamCase {
  const char* name;
  // The bytes uploaded as a would-be database; every case must be refused as not a Tresoria
  // database.
  QByteArray bytes;
};

void PrintTo(const RefusedStreamCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedStreamTest : public MethodsTest,
                          public ::testing::WithParamInterface<RefusedStreamCase> {};

TEST_P(RefusedStreamTest, LeavesTheFileAsItWas) {
  const QDateTime now = stopClock();
  const QByteArray before = ReadBytes(databasePath_);
  const QString source = dir_.filePath(QStringLiteral("upload.bin"));
  WriteBytes(source, GetParam().bytes);

  const QString result = ErrorText([&] { client_.PutDatabase(source); });

  EXPECT_TRUE(result.startsWith(QStringLiteral("The received file is not a Tresoria database")))
      << result.toStdString();
  // A refused stream is logged as "Put failed: " followed by the same text the client received.
  EXPECT_EQ(logTexts().last(), QStringLiteral("Put failed: ") + result);
  EXPECT_EQ(ReadBytes(databasePath_), before);
  RemoteClient again;
  // New logins are still admitted after the refusal.
  EXPECT_EQ(connect(again), QString());
  // Nothing was replaced, so nothing was kept.
  EXPECT_FALSE(QFileInfo::exists(datedCopy(now)));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RefusedStreamTest,
    ::testing::Values(RefusedStreamCase{"empty", {}},
                      RefusedStreamCase{"garbage", QByteArray(3 * 61440 + 17, '\x5a')},
                      RefusedStreamCase{"plain_sqlite_header", QByteArray("SQLite format 3\0", 16) +
                                                                   QByteArray(4080, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MethodsTest, ASlowPutHoldsUpNoOtherAndKeepsTheFileItReplaced) {
  useClock(QDateTime(QDate(2024, 5, 17), QTime(10, 20, 30)), std::chrono::seconds(2));
  // Each clientFile database carries its marker, which later tells which file each dated copy
  // holds.
  const QByteArray slowBytes = ReadBytes(clientFile(QStringLiteral("slow")));
  const QString quick = clientFile(QStringLiteral("quick"));

  // The slow client sends the first half of its file, then stops for a while.
  QSslSocket socket;
  // A hand-built TLS client with the same derived pre-shared key, so the put can be paused between
  // frames.
  wire::PrepareTlsSocket(socket, wire::DerivePreSharedKey(kPassphrase));
  socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server_->port(),
                                QStringLiteral("127.0.0.1"));
  ASSERT_TRUE(socket.waitForEncrypted(5000));
  wire::FrameChannel slow(socket, std::chrono::seconds(10));
  slow.write(wire::FrameType::Login, wire::EncodeLogin(kUser, kPassword));
  slow.expect(wire::FrameType::Ok);
  // The call frame names the server method by the text the protocol uses.
  slow.write(wire::FrameType::Call, "TTresoriaServerMethods.PutDatabase");
  const auto sendChunks = [&](qsizetype from, qsizetype to) {
    // Sends the span [from, to) in frames of at most kMaxChunkBytes. With a limit L and a span of
    // 2.5 L it writes L, L and 0.5 L, and the last frame takes the remainder.
    for (qsizetype at = from; at < to; at += wire::kMaxChunkBytes) {
      slow.write(wire::FrameType::Chunk,
                 slowBytes.mid(at, std::min<qsizetype>(wire::kMaxChunkBytes, to - at)));
    }
    slow.flush();
  };
  const qsizetype half = slowBytes.size() / 2;
  sendChunks(0, half);

  // A whole put from client_ completes while the slow put is only half sent, so the slow one
  // blocks no other client.
  EXPECT_EQ(ErrorText([&] { client_.PutDatabase(quick); }), QString());
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("quick"));

  sendChunks(half, slowBytes.size());
  slow.write(wire::FrameType::StreamEnd);
  slow.write(wire::FrameType::CallEnd);
  slow.flush();
  // An empty Text answer is the success reply to a put.
  EXPECT_EQ(slow.expect(wire::FrameType::Text).payload, QByteArray());
  // The slow put ended last, so its bytes are now the database.
  EXPECT_EQ(ReadBytes(databasePath_), slowBytes);
  // Each put kept the very file it replaced: the quick one the server's, the slow
  // one, which began first, the quick one's.
  const QDir backups(BackupFolderFor(databasePath_));
  QStringList kept;
  for (const QString& name : backups.entryList(QDir::Files)) {
    kept << MarkerOf(backups.filePath(name));
  }
  kept.sort();
  // Sorted because the copies' names do not tell which put made which.
  EXPECT_EQ(kept, (QStringList{QStringLiteral("quick"), QStringLiteral("server")}));
}

TEST_F(MethodsTest, TheReplacedFilesPermissionsCarryOver) {
  // An unusual permission set, so that carrying it over cannot be mistaken for a default.
  ASSERT_TRUE(QFile::setPermissions(
      databasePath_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser));
  const QFile::Permissions before = QFileInfo(databasePath_).permissions();

  ASSERT_EQ(ErrorText([&] { client_.PutDatabase(clientFile(QStringLiteral("client"))); }),
            QString());

  EXPECT_EQ(QFileInfo(databasePath_).permissions(), before);
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("client"));
}

TEST_F(MethodsTest, ADatabaseUnderAnotherPassPhraseIsRefused) {
  const QByteArray before = ReadBytes(databasePath_);
  const QString source = dir_.filePath(QStringLiteral("other/TRESORIA.DB3"));
  // Made under kOtherPassphrase in its own folder, so the server cannot open it with its own pass
  // phrase.
  MakeServerDatabase(source, kUser, kPassword, QStringLiteral("other"), kOtherPassphrase);

  const QString refused = ErrorText([&] { client_.PutDatabase(source); });
  EXPECT_FALSE(refused.isEmpty());
  EXPECT_EQ(ReadBytes(databasePath_), before);
  // Logged as a put that failed, and no copy is said to exist.
  EXPECT_EQ(logTexts().mid(logTexts().size() - 2),
            (QStringList{QStringLiteral("Put database to server."),
                         QStringLiteral("Put failed: ") + refused}));
}

TEST_F(MethodsTest, PutsInOneTwoSecondStepEachKeepACopyOfTheirOwn) {
  // The clock stops at 10:20:30, and the later stop at 10:20:31 falls in the same two-second step.
  // Every put below therefore shares one stamp, and copies are told apart by number.
  const QDateTime now = stopClock(QDateTime(QDate(2024, 5, 17), QTime(10, 20, 30)));
  const QByteArray original = ReadBytes(databasePath_);
  const QString first = clientFile(QStringLiteral("first"));
  // This put keeps the original under the unnumbered dated name.
  ASSERT_EQ(ErrorText([&] { client_.PutDatabase(first); }), QString());
  // A file in the way of a later number is stepped over, never overwritten.
  const QString third = NumberedCopyPath(datedCopy(now), 3);
  // Number 3 is taken by an unrelated file before the next puts run.
  WriteBytes(third, "someone else's");

  stopClock(now.addSecs(1));
  const QString second = clientFile(QStringLiteral("second"));
  // This put keeps first's bytes as number 2. The next finds 3 taken and keeps second's bytes as
  // number 4.
  ASSERT_EQ(ErrorText([&] { client_.PutDatabase(second); }), QString());
  ASSERT_EQ(ErrorText([&] { client_.PutDatabase(clientFile(QStringLiteral("last"))); }), QString());

  EXPECT_EQ(ReadBytes(datedCopy(now)), original);
  EXPECT_TRUE(datedCopy(now).endsWith(QStringLiteral(".DB3")));
  EXPECT_EQ(ReadBytes(NumberedCopyPath(datedCopy(now), 2)), ReadBytes(first));
  EXPECT_EQ(ReadBytes(third), QByteArray("someone else's"));
  EXPECT_EQ(ReadBytes(NumberedCopyPath(datedCopy(now), 4)), ReadBytes(second));
  EXPECT_EQ(logTexts().last(),
            QStringLiteral("Old database saved to: ") + NumberedCopyPath(datedCopy(now), 4));

  // Two at once, from two clients, each keep a copy of their own too.
  RemoteClient other;
  ASSERT_EQ(connect(other), QString());
  QString otherFailure;
  // Two puts running together must each take a distinct number, here 5 and 6.
  std::thread beside([&] {
    otherFailure = ErrorText([&] { other.PutDatabase(clientFile(QStringLiteral("beside"))); });
  });
  const QString failure =
      ErrorText([&] { client_.PutDatabase(clientFile(QStringLiteral("together"))); });
  beside.join();
  EXPECT_EQ(failure, QString());
  EXPECT_EQ(otherFailure, QString());
  EXPECT_TRUE(QFile::exists(NumberedCopyPath(datedCopy(now), 5)));
  EXPECT_TRUE(QFile::exists(NumberedCopyPath(datedCopy(now), 6)));

  // A stale versioned put in the same two seconds hears of the version, and
  // is logged as refused.
  const QString current = client_.DatabaseVersion();
  RemoteClient::PutOptions stale;
  stale.expectedVersion = QStringLiteral("an older version");
  try {
    client_.PutDatabase(clientFile(QStringLiteral("stale")), stale);
    ADD_FAILURE() << "a stale put replaced the file";
  } catch (const wire::VersionChanged& changed) {
    EXPECT_EQ(changed.current(), current);
  }
  // A refused put replaces nothing, so no copy 7 is made.
  EXPECT_FALSE(QFile::exists(NumberedCopyPath(datedCopy(now), 7)));
  EXPECT_EQ(
      logTexts().last(),
      QStringLiteral("Put refused: the database changed since the client's last get or put."));
}

TEST_F(MethodsTest, ABackupFolderOnAnotherFileSystemGetsARealCopy) {
  // The test skips when /dev/shm is absent or on the same device as the database.
  QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tresoria-XXXXXX"));
  struct stat database {};
  struct stat folder {};
  if (!elsewhere.isValid() ||
      ::stat(QFile::encodeName(databasePath_).constData(), &database) != 0 ||
      ::stat(QFile::encodeName(elsewhere.path()).constData(), &folder) != 0 ||
      database.st_dev == folder.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  // The backup folder becomes a symbolic link to the other file system, so keeping the copy must
  // cross devices.
  ASSERT_TRUE(QFile::link(elsewhere.path(), BackupFolderFor(databasePath_)));
  const QDateTime now = stopClock();
  const QByteArray before = ReadBytes(databasePath_);
  const QString source = clientFile(QStringLiteral("client"));

  EXPECT_EQ(ErrorText([&] { client_.PutDatabase(source); }), QString());

  EXPECT_EQ(ReadBytes(databasePath_), ReadBytes(source));
  EXPECT_EQ(ReadBytes(QDir(elsewhere.path()).filePath(QFileInfo(datedCopy(now)).fileName())),
            before);
  // Only the copy lands there; nothing temporary is left on the other file system.
  EXPECT_EQ(
      QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
      QStringList{QFileInfo(datedCopy(now)).fileName()});
}

TEST_F(MethodsTest, StampsFrom2044OnHaveAMinusSign) {
  const QDateTime now = stopClock(QDateTime(QDate(2050, 1, 2), QTime(3, 4, 6)));

  ASSERT_EQ(ErrorText([&] { client_.PutDatabase(clientFile(QStringLiteral("future"))); }),
            QString());

  // From 2044 the stamp text begins with a minus sign, so the name starts "TRESORIA_-".
  EXPECT_TRUE(QFileInfo(datedCopy(now)).fileName().startsWith(QStringLiteral("TRESORIA_-")));
  EXPECT_TRUE(QFileInfo::exists(datedCopy(now)));
}

// Grows a database page by page until its size is a whole number of stream blocks.
QString BlockSizedDatabase(const QString& path) {
  MakeServerDatabase(path, kUser, kPassword, QStringLiteral("blocks"));
  // Opened with the server's pass phrase so rows can be added to the encrypted file.
  db::Connection connection;
  connection.open(path, kPassphrase);
  // Skipping syncs keeps up to 5000 inserts quick on a throwaway file.
  connection.exec(QStringLiteral("PRAGMA synchronous = OFF"));
  for (int i = 0; i < 5000; ++i) {
    const qint64 size = QFileInfo(path).size();
    // At least two blocks and no remainder: with blocks of B bytes, a size of 2B or 3B ends the
    // loop and 2B + 1 does not.
    if (size >= 2 * kStreamBlockSize && size % kStreamBlockSize == 0) {
      return path;
    }
    // Each row with a 300-character comment grows the file until its size lands on a block
    // boundary.
    connection.exec(QStringLiteral("INSERT INTO WEB (NAME, COMMENT) VALUES ('row', '%1')")
                        .arg(QString(300, QLatin1Char('c'))));
  }
  // Thrown when no size within 5000 inserts qualifies, so the test fails instead of running on an
  // unsuitable file.
  throw std::runtime_error("database never reached a whole number of blocks");
}

TEST_F(MethodsTest, StreamsOfWholeBlocksLoseAndAddNoByte) {
  const QString source = BlockSizedDatabase(dir_.filePath(QStringLiteral("blocks/TRESORIA.DB3")));
  const QByteArray bytes = ReadBytes(source);
  // A whole number of blocks is the case where the last block is full and nothing follows it.
  ASSERT_EQ(bytes.size() % kStreamBlockSize, 0);

  ASSERT_EQ(ErrorText([&] { client_.PutDatabase(source); }), QString());
  // The put must store exactly these bytes, and the get below must return them unchanged.
  EXPECT_EQ(ReadBytes(databasePath_), bytes);

  const QString target = dir_.filePath(QStringLiteral("back.DB3"));
  ASSERT_EQ(ErrorText([&] { client_.GetDatabase(target); }), QString());
  EXPECT_EQ(ReadBytes(target), bytes);
}

}  // namespace
}  // namespace tresoria::server::test
