/*
 * Runs a real server and drives it over TLS, partly with hand-built frames. A connection that
 * breaks the protocol or a limit must be closed while others are still served and the database is
 * left untouched. Calls without an answer must get an error text and the connection must go on.
 * RawClient makes the same pre-shared-key TLS connection as the real client, then lets a test
 * write any bytes and watch for the server to hang up. The fixture's startServer, connect, server_
 * and databasePath_ set each test's limits, log clients in and give the database to inspect
 * afterwards.
 */
#include "ServerTestSupport.h"

#include "common/wire/FrameChannel.h"
#include "common/wire/TlsSetup.h"
#include "common/wire/WireFrames.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QThread>

namespace tresoria::server::test {
namespace {

using wire::FrameType;

// A client that speaks raw frames, to break the rules on purpose.
class RawClient {
 public:
  explicit RawClient(quint16 port) {
    // The key is derived from the shared passphrase, so the handshake can only succeed against a
    // server using the same one.
    wire::PrepareTlsSocket(socket_, wire::DerivePreSharedKey(kPassphrase));
    socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, QStringLiteral("127.0.0.1"));
    // The handshake result is kept rather than asserted, so each test can ASSERT on it itself.
    encrypted_ = socket_.waitForEncrypted(5000);
  }
  bool encrypted() const { return encrypted_; }

  // Each call builds a new FrameChannel over the same socket with a 5-second timeout.
  wire::FrameChannel channel() { return wire::FrameChannel(socket_, std::chrono::seconds(5)); }
  void loginProperly() {
    const QByteArray payload = wire::EncodeLogin(kUser, kPassword);
    send(wire::EncodeHeader(FrameType::Login, static_cast<std::uint32_t>(payload.size())) +
         payload);
    // The server's Ok is awaited, so the login is complete before any bad bytes follow.
    channel().expect(FrameType::Ok);
  }
  void send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.waitForBytesWritten(2000);
  }
  // True when the server ends the connection within the time.
  bool closedByServer(int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      if (socket_.state() == QAbstractSocket::UnconnectedState) {
        return true;
      }
      // Waiting and reading keep the socket processing incoming data, which is how a close by the
      // server turns into UnconnectedState. Whatever was read is discarded.
      socket_.waitForReadyRead(100);
      socket_.readAll();
    }
    // Checked once more after the deadline, in case the close landed during the last wait.
    return socket_.state() == QAbstractSocket::UnconnectedState;
  }

 private:
  QSslSocket socket_;
  bool encrypted_ = false;
};

QByteArray Header(std::uint8_t type, std::uint32_t length) {
  // Ok is used only to get a well-formed header. The first byte is then overwritten, so any type
  // number, including ones FrameType does not name such as 99, can be sent.
  QByteArray header = wire::EncodeHeader(FrameType::Ok, length);
  header[0] = static_cast<char>(type);
  return header;
}

struct BadFrameCase {
  const char* name;
  bool afterLogin;
  QByteArray bytes;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const BadFrameCase& c, std::ostream* os) {
  *os << c.name;
}

class BadFrameTest : public ServerTest, public ::testing::WithParamInterface<BadFrameCase> {};

TEST_P(BadFrameTest, ClosesThatConnectionWhileOthersAreServed) {
  startServer();
  wire::RemoteClient bystander;
  // The bystander logs in first, so it is already being served when the bad frame arrives.
  ASSERT_EQ(connect(bystander), QString());

  RawClient raw(server_->port());
  ASSERT_TRUE(raw.encrypted());
  if (GetParam().afterLogin) {
    raw.loginProperly();
  }
  raw.send(GetParam().bytes);

  EXPECT_TRUE(raw.closedByServer());
  EXPECT_EQ(bystander.EchoString(QStringLiteral("alive")), QStringLiteral("alive"));
  // The database still carries the server's marker, so no bad frame changed it.
  EXPECT_EQ(MarkerOf(databasePath_), QStringLiteral("server"));
}

// Each over-limit case sends only a header after a valid Call frame. The method names are 33 and
// 34 bytes long, matching their headers, so the close must come from the declared length alone.
INSTANTIATE_TEST_SUITE_P(
    Frames, BadFrameTest,
    ::testing::Values(
        BadFrameCase{"unknown_type", false, Header(99, 0)},
        BadFrameCase{"huge_login", false, Header(1, 1u << 30)},
        BadFrameCase{"call_before_login", false, Header(2, 5) + QByteArray("hello")},
        BadFrameCase{"malformed_login", false,
                     Header(1, 8) + QByteArray("\x00\x00\x00\x09"
                                               "abcd",
                                               8)},
        BadFrameCase{"text_over_limit", true,
                     Header(2, 33) + QByteArray("TTresoriaServerMethods.EchoString") +
                         Header(3, wire::kMaxTextBytes + 1)},
        BadFrameCase{"chunk_over_limit", true,
                     Header(2, 34) + QByteArray("TTresoriaServerMethods.PutDatabase") +
                         Header(4, wire::kMaxChunkBytes + 1)},
        BadFrameCase{"text_where_a_call_belongs", true, Header(3, 2) + QByteArray("hi")},
        BadFrameCase{
            "echo_without_its_text", true,
            Header(2, 33) + QByteArray("TTresoriaServerMethods.EchoString") + Header(6, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerTest, CallsWithoutAnAnswerGetAnErrorTextAndTheConnectionGoesOn) {
  startServer();
  RawClient raw(server_->port());
  ASSERT_TRUE(raw.encrypted());
  raw.loginProperly();
  wire::FrameChannel channel = raw.channel();

  // The second case sends 400000 bytes, each answered as three, about 1.2 million bytes, which is
  // over a frame's limit.
  const struct {
    const char* method;
    QByteArray text;
    QString error;
  } cases[] = {
      {"TTresoriaServerMethods.Nope", "ignored",
       QStringLiteral("Method TTresoriaServerMethods.Nope not found")},
      // Each byte that is not UTF-8 comes back as three: the answer outgrows a frame.
      {"TTresoriaServerMethods.EchoString", QByteArray(400000, '\xff'),
       QStringLiteral("The result is too long to send.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    channel.write(FrameType::Call, c.method);
    channel.write(FrameType::Text, c.text);
    channel.write(FrameType::CallEnd);
    channel.flush();
    try {
      // The error arrives as a RemoteError from expect, so reaching the next line means no error
      // came back.
      channel.expect(FrameType::Text);
      ADD_FAILURE() << "no error came back";
    } catch (const wire::RemoteError& error) {
      EXPECT_EQ(error.text(), c.error);
    }
  }

  // A normal call after both errors shows the connection survived them.
  channel.write(FrameType::Call, "TTresoriaServerMethods.ReverseString");
  channel.writeText(QStringLiteral("ab"));
  channel.write(FrameType::CallEnd);
  channel.flush();
  EXPECT_EQ(channel.expect(FrameType::Text).payload, QByteArray("ba"));
}

TEST_F(ServerTest, StreamBeyondTheSizeLimitIsCutOffAndTheFileStays) {
  ServerLimits limits;
  // The limit is 100 KiB and the source 300 KiB, so the stream is cut off partway.
  limits.maxDatabaseBytes = 100 * 1024;
  startServer(limits);
  wire::RemoteClient client;
  ASSERT_EQ(connect(client), QString());
  const QString source = dir_.filePath(QStringLiteral("big.bin"));
  WriteBytes(source, QByteArray(300 * 1024, 'b'));
  const QByteArray before = ReadBytes(databasePath_);

  EXPECT_FALSE(ErrorText([&] { client.PutDatabase(source); }).isEmpty());

  EXPECT_EQ(ReadBytes(databasePath_), before);
  wire::RemoteClient next;
  // A new client can still connect and log in after the refused put.
  EXPECT_EQ(connect(next), QString());
}

TEST_F(ServerTest, SilentConnectionsAreClosed) {
  ServerLimits limits;
  limits.idleTimeout = std::chrono::milliseconds(400);
  limits.tlsHandshakeTimeout = std::chrono::milliseconds(400);
  limits.loginTimeout = std::chrono::milliseconds(400);
  // All three timeouts are 400ms, well inside the 5-second checks below.
  startServer(limits);

  // A plain TCP connection never starts TLS, so only the handshake timeout can close it. The
  // RawClient finishes TLS but never logs in.
  QTcpSocket noHandshake;
  noHandshake.connectToHost(QStringLiteral("127.0.0.1"), server_->port());
  ASSERT_TRUE(noHandshake.waitForConnected(2000));
  RawClient noLogin(server_->port());
  ASSERT_TRUE(noLogin.encrypted());

  EXPECT_TRUE(noLogin.closedByServer());
  EXPECT_TRUE(noHandshake.waitForDisconnected(5000) ||
              noHandshake.state() == QAbstractSocket::UnconnectedState);
}

TEST_F(ServerTest, ALoginTrickledInByteByByteIsCutOff) {
  ServerLimits limits;
  limits.idleTimeout = std::chrono::milliseconds(2000);
  // The idle limit of 2000ms is well above the byte gaps of about 100ms, so only the 400ms login
  // limit can close the connection.
  limits.loginTimeout = std::chrono::milliseconds(400);
  startServer(limits);
  RawClient trickle(server_->port());
  ASSERT_TRUE(trickle.encrypted());

  // The header announces a 4000-byte login that the following single bytes never complete.
  trickle.send(Header(1, 4000));
  bool closed = false;
  // At most 60 bytes at about 100ms each gives the server roughly 6 seconds to cut the login off.
  for (int sent = 0; sent < 60 && !closed; ++sent) {
    trickle.send("x");
    closed = trickle.closedByServer(100);
  }

  EXPECT_TRUE(closed);
}

TEST_F(ServerTest, ConnectionsBeyondTheLimitAreRefusedUntilOneEnds) {
  ServerLimits limits;
  limits.maxConnections = 2;
  startServer(limits);
  auto first = std::make_unique<wire::RemoteClient>();
  wire::RemoteClient second;
  ASSERT_EQ(connect(*first), QString());
  ASSERT_EQ(connect(second), QString());

  wire::RemoteClient third;
  // With two connections held and a limit of 2, the third is refused.
  EXPECT_FALSE(connect(third).isEmpty());

  first.reset();
  QString result = QStringLiteral("not tried");
  // The freed place is retried every 100ms, up to 50 times, because a dropped connection is not
  // freed at once.
  for (int attempt = 0; attempt < 50 && !result.isEmpty(); ++attempt) {
    QThread::msleep(100);
    result = connect(third);
  }
  EXPECT_EQ(result, QString());
  EXPECT_EQ(second.EchoString(QStringLiteral("x")), QStringLiteral("x"));
}

}  // namespace
}  // namespace tresoria::server::test
