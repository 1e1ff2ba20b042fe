/*
 * Drives a real server through the login stage with RemoteClient. Each case prepares the database
 * file or a listening peer, starts the server from the ServerTest fixture, and connects. It then
 * checks the returned error text, the connection state, the server's log lines and the event
 * journal. The credential cases build a database with a chosen MASTERPASSWORD row, and the
 * broken-file cases spoil the file first. The link cases replace the server with raw Qt or BSD
 * sockets to reach the TLS handshake, a late accept and unreachable ports.
 */
#include "ServerTestSupport.h"

#include "TlsPeer.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <memory>
#include <thread>

namespace tresoria::server::test {
namespace {

using wire::RemoteClient;

// --- Credentials against the MASTERPASSWORD row --------------------------------

struct LoginCase {
  const char* name;
  // A null QString is stored as SQL NULL, so null_user and null_password differ from empty_stored,
  // where empty strings on both sides are admitted.
  QString storedUser;  // null: NULL in the row
  QString storedPassword;
  QString sentUser;
  QString sentPassword;
  bool admitted;
};

// Names each parameter in gtest output by its case name instead of printing the QString fields.
void PrintTo(const LoginCase& c, std::ostream* os) {
  *os << c.name;
}

class LoginCaseTest : public ServerTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginCaseTest, AdmitsOnlyAnExactMatch) {
  const LoginCase& c = GetParam();
  // Removing any existing file first lets MakeServerDatabase write the row this case needs.
  QFile::remove(databasePath_);
  MakeServerDatabase(databasePath_, c.storedUser, c.storedPassword, QStringLiteral("server"));
  startServer();

  RemoteClient client;
  // connect returns the client's error text, which is empty when the login was admitted.
  const QString result = connect(client, c.sentUser, c.sentPassword);

  if (c.admitted) {
    EXPECT_EQ(result, QString());
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(logTexts().contains(QStringLiteral("Warning! Invalid Username or Password.")));
  } else {
    EXPECT_EQ(result, QStringLiteral("Invalid Username or Password."));
    EXPECT_FALSE(client.isConnected());
    // A refusal is logged as a warning and is no error event, so in both branches the journal
    // stays empty.
    EXPECT_EQ(logTexts().last(), QStringLiteral("Warning! Invalid Username or Password."));
  }
  EXPECT_TRUE(events_.texts().isEmpty());
}

// Matching is exact and case-sensitive: the lowered user and the upper-cased password are refused.
// A NULL column never matches an empty sent string, while a stored empty string does.
INSTANTIATE_TEST_SUITE_P(
    Credentials, LoginCaseTest,
    ::testing::Values(
        LoginCase{"right", kUser, kPassword, kUser, kPassword, true},
        LoginCase{"wrong_password", kUser, kPassword, kUser, QStringLiteral("guess"), false},
        LoginCase{"wrong_user", kUser, kPassword, QStringLiteral("Bob"), kPassword, false},
        LoginCase{"user_case", kUser, kPassword, kUser.toLower(), kPassword, false},
        LoginCase{"password_case", kUser, kPassword, kUser, kPassword.toUpper(), false},
        LoginCase{"null_user", QString(), kPassword, QStringLiteral(""), kPassword, false},
        LoginCase{"null_password", kUser, QString(), kUser, QStringLiteral(""), false},
        LoginCase{"empty_stored", QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
                  QStringLiteral(""), true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A file that cannot answer the login ------------------------------------------

struct BrokenFileCase {
  const char* name;
  // Runs before the server starts and leaves the path in the state under test.
  std::function<void(const QString& path)> prepare;
  // When prepare leaves a file, the test also requires the failed login not to change its bytes.
  bool fileExistsAfter;
};

void PrintTo(const BrokenFileCase& c, std::ostream* os) {
  *os << c.name;
}

class BrokenFileTest : public ServerTest, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenFileTest, RefusesReportsAndCreatesNothing) {
  GetParam().prepare(databasePath_);
  // The snapshot is only taken when a file exists, so it can be compared after the refused login.
  const QByteArray before = GetParam().fileExistsAfter ? ReadBytes(databasePath_) : QByteArray();
  startServer();

  RemoteClient client;
  const QString result = connect(client);

  EXPECT_FALSE(result.isEmpty());
  EXPECT_FALSE(client.isConnected());
  // Unlike a bad password, a file that cannot answer is reported as exactly one journal event with
  // kEventId. The log line is that event's text prefixed with "Error! ".
  ASSERT_EQ(events_.texts().size(), 1);
  EXPECT_EQ(events_.ids().first(), kEventId);
  EXPECT_EQ(logTexts().last(), QStringLiteral("Error! ") + events_.texts().first());
  // A missing file must stay missing: the login creates no database.
  EXPECT_EQ(QFileInfo::exists(databasePath_), GetParam().fileExistsAfter);
  if (GetParam().fileExistsAfter) {
    EXPECT_EQ(ReadBytes(databasePath_), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(
        BrokenFileCase{"missing", [](const QString& path) { QFile::remove(path); }, false},
        BrokenFileCase{"not_a_database",
                       [](const QString& path) { WriteBytes(path, QByteArray(4096, 'x')); }, true},
        BrokenFileCase{"empty_file", [](const QString& path) { WriteBytes(path, {}); }, true},
        BrokenFileCase{"other_pass_phrase",
                       [](const QString& path) {
                         // A well-formed database encrypted under kOtherPassphrase, which the
                         // server's own pass phrase cannot open.
                         QFile::remove(path);
                         MakeServerDatabase(path, kUser, kPassword, QStringLiteral("x"),
                                            kOtherPassphrase);
                       },
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The link itself -------------------------------------------------------------

TEST_F(ServerTest, WrongPreSharedKeyFailsTheHandshakeBeforeAnyLogin) {
  startServer();
  RemoteClient client;

  // The fourth argument changes the client's pre-shared key, so the handshake fails and no login
  // frame is sent.
  const QString result = connect(client, kUser, kPassword, kOtherPassphrase);

  EXPECT_TRUE(result.startsWith(QStringLiteral(
      "The link to the server could not be secured: the server keeps another key file than "
      "this computer. (")))
      << result.toStdString();
  EXPECT_FALSE(client.isConnected());
  // The login never ran, so no log line may speak of invalid credentials.
  for (const QString& text : logTexts()) {
    EXPECT_FALSE(text.contains(QStringLiteral("Invalid Username"))) << text.toStdString();
  }
  EXPECT_TRUE(events_.texts().isEmpty());
}

// A busy server may close a connection before its handshake is through: that
// says nothing of the key.
TEST_F(ServerTest, AConnectionClosedDuringTheHandshakeIsNotBlamedOnTheKey) {
  std::promise<quint16> listening;
  // The fake server runs on its own thread because the client's connect blocks this one. The
  // promise hands back the port, or 0 if listening failed.
  std::thread server([&listening] {
    QTcpServer closing;
    listening.set_value(closing.listen(QHostAddress::LocalHost) ? closing.serverPort() : 0);
    if (closing.waitForNewConnection(10'000)) {
      QTcpSocket* peer = closing.nextPendingConnection();
      // Waiting for the first bytes makes the abort land during the handshake, not before the
      // client has written anything.
      peer->waitForReadyRead(10'000);  // the client's hello
      peer->abort();
    }
  });
  const quint16 port = listening.get_future().get();
  RemoteClient client;
  QString result;
  try {
    client.connectToServer(QStringLiteral("127.0.0.1"), port, kUser, kPassword, kPassphrase);
  } catch (const Error& error) {
    result = error.text();
  }
  // Joined before checking, so the thread never outlives the locals it captures.
  server.join();
  EXPECT_TRUE(result.startsWith(
      QStringLiteral("The server closed the connection before it was secured (it may be busy).")))
      << result.toStdString();
}

TEST_F(ServerTest, EveryConnectionIsLoggedWithAddressAndPort) {
  startServer();
  RemoteClient client;
  ASSERT_EQ(connect(client), QString());

  ASSERT_FALSE(logTexts().isEmpty());
  // The session's first log line names the peer; the port after the colon varies, so only the
  // prefix is compared.
  EXPECT_TRUE(
      logTexts().first().startsWith(QStringLiteral("Connection from IP address = 127.0.0.1:")))
      << logTexts().first().toStdString();
}

// A server too busy to take the connection at once, as one under load is, is
// waited for until the connect time-out: each short wait that ends before the
// link is up is no failure. A listener whose queue is held full by another
// connection leaves the client's first attempt unanswered for a while.
TEST_F(ServerTest, AConnectionTakenLateStillLogsIn) {
  // A plain socket lets the backlog be set: listening with 0 plus the connected filler keeps the
  // queue full.
  const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(descriptor, 0), 0);
  QTcpServer listener;
  ASSERT_TRUE(listener.setSocketDescriptor(descriptor));
  QTcpSocket filler;
  filler.connectToHost(QHostAddress::LocalHost, listener.serverPort());
  ASSERT_TRUE(filler.waitForConnected(2000));

  std::thread peer([&listener] {
    // The pause leaves the client's connect unanswered for 300 ms, longer than one of its short
    // waits.
    QThread::msleep(300);
    ASSERT_TRUE(listener.waitForNewConnection(2000));
    // The first pending connection is the filler; taking it off the queue lets the client's
    // connection through.
    const std::unique_ptr<QTcpSocket> first(listener.nextPendingConnection());
    QSslSocket socket;
    // The next connection, the client's, is secured with the real key. The peer then answers one
    // Login with Ok and holds the socket until the client closes it.
    if (tresoria::test::AcceptSecured(listener, socket, kPassphrase)) {
      wire::FrameChannel channel(socket, std::chrono::seconds(5));
      try {
        channel.expect(wire::FrameType::Login);
        channel.write(wire::FrameType::Ok);
        channel.flush();
        socket.waitForDisconnected(2000);
      } catch (const Error&) {
      }
    }
  });
  RemoteClient client;
  EXPECT_EQ(ErrorText([&] {
              client.connectToServer(QStringLiteral("127.0.0.1"), listener.serverPort(), kUser,
                                     kPassword, kPassphrase);
            }),
            QString());
  // Closing first lets waitForDisconnected in the peer return early, so the join is not held for
  // its full two seconds.
  client.close();
  peer.join();
}

TEST_F(ServerTest, UnreachableServerComesBackAsAMessage) {
  RemoteClient client;
  EXPECT_FALSE(ErrorText([&] {
                 // A port from FreePort must come back as a non-empty error text.
                 client.connectToServer(QStringLiteral("127.0.0.1"), FreePort(), kUser, kPassword,
                                        kPassphrase);
               }).isEmpty());
  EXPECT_EQ(ErrorText([&] {
              // Port 0 is refused by the client itself with this fixed text.
              client.connectToServer(QStringLiteral("127.0.0.1"), 0, kUser, kPassword, kPassphrase);
            }),
            QStringLiteral("Invalid port number: 0"));
}

}  // namespace
}  // namespace tresoria::server::test
