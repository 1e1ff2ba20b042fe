// ReceiveDatabase against a stand-in peer that speaks the wire protocol but
// sends what a real server never would: a file that is not a wallet, or half
// a file before the connection drops.

#include "client/core/DatabaseTransfers.h"
#include "client/core/ServerTransfer.h"

#include "TlsPeer.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/FileVersion.h"
#include "common/LocalDatabase.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/WireFrames.h"

#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tresoria {
namespace {

// The same passphrase is handed to the peer's TLS accept, to the wallet WalletBytes makes and to
// ReceiveDatabase, so the cases differ only in the bytes the peer sends.
const QString kTransferPassphrase = QStringLiteral("Kx0oH3fC2iT1nO2oX3kL9jP");

// Logs anyone in, answers one get with `bytes` and, when `breakOff`, drops the
// connection halfway.
class ServingPeer {
 public:
  // listen() picks a free port on the loopback address before the thread starts, so port() is
  // usable as soon as the constructor returns.
  ServingPeer(QByteArray bytes, bool breakOff) : bytes_(std::move(bytes)), breakOff_(breakOff) {
    listener_.listen(QHostAddress::LocalHost);
    thread_ = std::thread([this] { serve(); });
  }
  // The channel was given the address of done_; setting it lets a read that is still waiting give
  // up, so join does not hang after the client has gone.
  ~ServingPeer() {
    done_ = true;
    thread_.join();
  }
  int port() const { return listener_.serverPort(); }

 private:
  // Runs on the peer thread and serves one connection: one login, then one call with its answer.
  // Any Error from the channel, such as the client leaving early, ends the thread quietly.
  void serve() {
    QSslSocket socket;
    if (!test::AcceptSecured(listener_, socket, kTransferPassphrase)) {
      return;
    }
    wire::FrameChannel channel(socket, std::chrono::seconds(10), &done_);
    try {
      channel.expect(wire::FrameType::Login);
      channel.write(wire::FrameType::Ok);
      channel.expect(wire::FrameType::Call);
      channel.expect(wire::FrameType::CallEnd);
      // This text frame before the chunks is the version the client reports, checked as
      // result.version in the successful case.
      channel.writeText(QStringLiteral("v1"));
      // With breakOff only the first half is sent: a file of 10 bytes stops at 5, with no end
      // frames after it.
      const qsizetype end = breakOff_ ? bytes_.size() / 2 : bytes_.size();
      // Each chunk takes the smaller of kMaxChunkBytes and what remains before end, so only the
      // last may be short; an empty file sends no chunk at all, since 0 < 0 fails at once.
      for (qsizetype at = 0; at < end; at += wire::kMaxChunkBytes) {
        channel.write(wire::FrameType::Chunk,
                      bytes_.mid(at, std::min<qsizetype>(wire::kMaxChunkBytes, end - at)));
      }
      if (breakOff_) {
        // The flush puts the half file on the wire before abort drops the connection without
        // StreamEnd or CallEnd, so the client sees data and then a broken stream.
        channel.flush();
        socket.abort();
        return;
      }
      channel.write(wire::FrameType::StreamEnd);
      channel.write(wire::FrameType::CallEnd);
      channel.flush();
      channel.read();  // until the client leaves
    } catch (const Error&) {
    }
  }

  QByteArray bytes_;
  bool breakOff_;
  QTcpServer listener_;
  std::atomic_bool done_ = false;
  std::thread thread_;
};

// Has OpenLocalDatabase make a wallet file in folder with the shared passphrase and returns its
// bytes; the inner scope closes the connection before the file is read.
QByteArray WalletBytes(const QString& folder) {
  const QString path = folder + QStringLiteral("/wallet.DB3");
  {
    db::Connection connection;
    db::OpenLocalDatabase(connection, path, kTransferPassphrase);
  }
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

TEST(ServerTransferTest, OnlyAWholeWalletOfThisKeyReplacesTheTarget) {
  const QTemporaryDir dir;
  const QByteArray wallet = WalletBytes(dir.path());
  struct Case {
    const char* name;
    QByteArray bytes;
    bool breakOff;
    TransferOutcome outcome;
    const char* words;
  };
  // Only the last case may replace the target. Half a wallet sent in full must be rejected as not
  // a database, while the dropped connection fails with its own message, which the empty words
  // accept.
  const Case cases[] = {
      {"not a database", QByteArray(200000, 'x'), false, TransferOutcome::Failed,
       "not a Tresoria database"},
      {"empty", QByteArray(), false, TransferOutcome::Failed, "not a Tresoria database"},
      {"cut short", wallet.left(wallet.size() / 2), false, TransferOutcome::Failed,
       "not a Tresoria database"},
      {"connection dropped", wallet, true, TransferOutcome::Failed, ""},
      {"a wallet", wallet, false, TransferOutcome::Done, ""},
  };
  const QString target = dir.filePath(QStringLiteral("TRESORIA.DB3"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Each case first rewrites the target with known text, so a case that wrongly replaced it is
      // caught by the comparison below.
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
      old.write("the local wallet");
    }
    // A new peer per case, since each serves a single connection and then ends its thread.
    ServingPeer peer(c.bytes, c.breakOff);
    TransferProgress progress;
    const TransferResult result = ReceiveDatabase(
        {QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("u"), QStringLiteral("p")},
        kTransferPassphrase, target, progress);

    EXPECT_EQ(result.outcome, c.outcome) << result.message.toStdString();
    // An empty words string is contained in any message, so those cases check only the outcome.
    EXPECT_TRUE(result.message.contains(QLatin1String(c.words))) << result.message.toStdString();
    QFile now(target);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_EQ(now.readAll(), c.outcome == TransferOutcome::Done ? wallet : "the local wallet");
    // After every case, done or failed, the folder must hold no hidden file whose name starts with
    // .TRESORIA.
    EXPECT_EQ(
        QDir(dir.path()).entryList({QStringLiteral(".TRESORIA*")}, QDir::Files | QDir::Hidden),
        QStringList());
    if (c.outcome == TransferOutcome::Done) {
      EXPECT_EQ(result.version, QStringLiteral("v1"));
    }
  }
}

// The memory file is written from what servers send and hosts as typed: none
// of it may reach another server's entry.
TEST(TransferMemoryTest, EntriesStayApartWhateverTheyHold) {
  const QTemporaryDir dir;
  const TransferMemory memory(dir.filePath(QStringLiteral("TRESORIA.DB3")));
  const ServerSettings home{QStringLiteral("home.lan"), 21100, {}, {}};
  // This host holds a closing bracket, a line break and a section header naming home.lan:21100;
  // remembering it must neither create nor overwrite home's entry.
  const ServerSettings odd{QStringLiteral("odd]\n[home.lan:21100"), 21100, {}, {}};
  EXPECT_FALSE(memory.last(home).has_value());

  ASSERT_NO_THROW(memory.remember(home, {QStringLiteral("s1"), QStringLiteral("l1")}));
  ASSERT_NO_THROW(memory.remember(odd, {QStringLiteral("s2"), QStringLiteral("l2")}));
  // A value carrying a line break and a section header is refused with FileError rather than
  // written, so home keeps s1 and l1.
  EXPECT_THROW(
      memory.remember(home, {QStringLiteral("s3\n[odd:1]\nSERVER=x"), QStringLiteral("l3")}),
      FileError);

  ASSERT_TRUE(memory.last(home).has_value());
  EXPECT_EQ(memory.last(home)->server, QStringLiteral("s1"));
  EXPECT_EQ(memory.last(home)->local, QStringLiteral("l1"));
  ASSERT_TRUE(memory.last(odd).has_value());
  EXPECT_EQ(memory.last(odd)->server, QStringLiteral("s2"));
  // Entries are kept per host and port, so the same host on port 21101 has none.
  EXPECT_FALSE(memory.last({home.host, 21101, {}, {}}).has_value());
}

// Each server keeps its base under a number of its own, for good; the memory
// file cannot point a base anywhere else, and a base is trusted only while it
// is the very file that was remembered.
TEST(TransferMemoryTest, EachServerHasABaseOfItsOwnAndOnlyTheRememberedOneIsUsed) {
  const QTemporaryDir dir;
  const TransferMemory memory(dir.filePath(QStringLiteral("TRESORIA.DB3")));
  const ServerSettings home{QStringLiteral("home.lan"), 21100, {}, {}};
  const ServerSettings office{QStringLiteral("office.lan"), 21100, {}, {}};
  const QString tresoria = dir.filePath(QStringLiteral("Tresoria/"));
  // Numbers go to servers in the order they are asked for: home gets 1, office 2, and both keep
  // theirs once remembered.
  EXPECT_EQ(memory.basePath(home), tresoria + QStringLiteral("TRESORIA.SYNCBASE_1.DB3"));
  ASSERT_NO_THROW(memory.remember(home, {QStringLiteral("s1"), QStringLiteral("l1"), {}}));
  EXPECT_EQ(memory.basePath(office), tresoria + QStringLiteral("TRESORIA.SYNCBASE_2.DB3"));
  ASSERT_NO_THROW(memory.remember(office, {QStringLiteral("s2"), QStringLiteral("l2"), {}}));
  EXPECT_EQ(memory.basePath(home), tresoria + QStringLiteral("TRESORIA.SYNCBASE_1.DB3"));
  EXPECT_EQ(memory.basePath(office), tresoria + QStringLiteral("TRESORIA.SYNCBASE_2.DB3"));

  // No base remembered, then one whose file is missing, then the file itself.
  EXPECT_EQ(memory.usableBase(home), QString());
  ASSERT_TRUE(QDir().mkpath(tresoria));
  const QString base = memory.basePath(home);
  {
    QFile file(base);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("base");
  }
  // The remembered version does not match the file on disk, so the base is not used although the
  // file exists.
  ASSERT_NO_THROW(memory.remember(
      home, {QStringLiteral("s1"), QStringLiteral("l1"), QStringLiteral("not this file")}));
  EXPECT_EQ(memory.usableBase(home), QString());
  // Remembering the FileVersion of the file as it is now is what makes usableBase return its path.
  ASSERT_NO_THROW(
      memory.remember(home, {QStringLiteral("s1"), QStringLiteral("l1"), FileVersion(base)}));
  EXPECT_EQ(memory.usableBase(home), base);
  {
    QFile file(base);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(" changed");
  }
  // Appending changes the file, so it no longer matches the remembered version and the base is
  // refused again.
  EXPECT_EQ(memory.usableBase(home), QString());

  // A number that is not a plain one is not followed.
  QFile file(memory.path());
  ASSERT_TRUE(file.open(QIODevice::Append));
  // A hand-written entry whose BASEFILE climbs out of the folder is ignored: the server gets the
  // next plain number, 3, inside the folder.
  file.write("\n[elsewhere.lan:1]\nSERVER=s\nLOCAL=l\nBASEFILE=../../etc/x\n");
  file.close();
  EXPECT_EQ(memory.basePath({QStringLiteral("elsewhere.lan"), 1, {}, {}}),
            tresoria + QStringLiteral("TRESORIA.SYNCBASE_3.DB3"));
}

// A server that takes the connection but never answers the handshake: Cancel
// ends the attempt, which would otherwise end as a failure to connect.
TEST(ServerTransferTest, CancelStopsAnAttemptToConnect) {
  QTcpServer silent;  // the system accepts; nobody speaks
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QTemporaryDir dir;
  TransferProgress progress;
  // Cancel is set from another thread after 300 ms while ReceiveDatabase still waits for a
  // handshake that never comes; the result must be Cancelled, not a failure to connect.
  std::thread user([&progress] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    progress.cancel = true;
  });
  const TransferResult result = ReceiveDatabase(
      {QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("u"), QStringLiteral("p")},
      kTransferPassphrase, dir.filePath(QStringLiteral("TRESORIA.DB3")), progress);
  user.join();
  EXPECT_EQ(result.outcome, TransferOutcome::Cancelled) << result.message.toStdString();
}

}  // namespace
}  // namespace tresoria

namespace tresoria {
namespace {

// What the window shows and the terminal prints after a get or put.
TEST(TransferReportTest, EachOutcomeSaysWhatHappenedAndWhetherTheListsChanged) {
  using Outcome = DatabaseTransferResult::Outcome;
  using Kind = TransferNotice::Kind;
  // Builds a result whose database counts as open unless open is false, which only the last case
  // passes.
  const auto result = [](Outcome outcome, QString message = {}, QString warning = {},
                         bool open = true) {
    DatabaseTransferResult r;
    r.outcome = outcome;
    r.message = std::move(message);
    r.warning = std::move(warning);
    r.databaseOpen = open;
    return r;
  };
  struct Case {
    const char* name;
    TransferDirection direction;
    DatabaseTransferResult result;
    std::vector<std::pair<Kind, QString>> notices;
    bool done;
    bool listsChanged;
  };
  // Among gets only the declined and the not-connected cases leave the lists unchanged, and among
  // puts only the one whose database was not reopened. A warning on a done get comes before its
  // information notice. A cancelled get is a Failed outcome whose message shows as information,
  // not as an error. Not connected puts a fixed line and "\n\r" before the message.
  const Case cases[] = {
      {"get done",
       TransferDirection::Get,
       result(Outcome::Done),
       {{Kind::Information, "Database received."}},
       true,
       true},
      {"get done, versions not kept",
       TransferDirection::Get,
       result(Outcome::Done, {}, "Cannot write \"TRESORIA.SYNC\""),
       {{Kind::Warning, "Cannot write \"TRESORIA.SYNC\""},
        {Kind::Information, "Database received."}},
       true,
       true},
      {"get declined", TransferDirection::Get, result(Outcome::Declined), {}, false, false},
      {"get not connected",
       TransferDirection::Get,
       result(Outcome::NotConnected, "refused"),
       {{Kind::Error, "YOU ARE NOT CONNECTED TO THE SERVER!!!\n\rrefused"}},
       false,
       false},
      {"get cancelled",
       TransferDirection::Get,
       result(Outcome::Failed, "The transfer was cancelled."),
       {{Kind::Information, "The transfer was cancelled."}},
       false,
       true},
      {"put done",
       TransferDirection::Put,
       result(Outcome::Done),
       {{Kind::Information, "Database sended."}},
       true,
       true},
      {"put declined", TransferDirection::Put, result(Outcome::Declined), {}, false, true},
      {"put refused",
       TransferDirection::Put,
       result(Outcome::Refused, "too big"),
       {{Kind::Error, "too big"}},
       false,
       true},
      {"put, database not reopened",
       TransferDirection::Put,
       result(Outcome::Done, "file is locked", {}, false),
       {{Kind::Error, "file is locked"}},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransferReport report = ReportOf(c.direction, c.result);
    // Notices are compared as kind and text pairs in order, so both the order and the number of
    // notices are checked.
    std::vector<std::pair<Kind, QString>> notices;
    for (const TransferNotice& notice : report.notices) {
      notices.emplace_back(notice.kind, notice.text);
    }
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(report.done, c.done);
    EXPECT_EQ(report.listsChanged, c.listsChanged);
  }
}

}  // namespace
}  // namespace tresoria
