// How the frame channel waits: a wait that ends without data is no failure
// while the connection stands.

#include "ServerTestSupport.h"

#include "FrameChannel.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace tresoria::server::test {
namespace {

// Answers its first waits with false and leaves error() alone, as a TLS
// socket does when only half a record has come in.
class ForgetfulSocket final : public QTcpSocket {
 public:
  int silentWaits = 3;

  bool waitForReadyRead(int msecs) override {
    if (silentWaits > 0) {
      --silentWaits;
      QThread::msleep(10);
      return false;
    }
    return QTcpSocket::waitForReadyRead(msecs);
  }
};

TEST(FrameChannelTest, AWaitThatEndsEmptyWhileConnectedIsNoError) {
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
  ForgetfulSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, listener.serverPort());
  ASSERT_TRUE(socket.waitForConnected(5000));
  ASSERT_TRUE(listener.waitForNewConnection(5000));
  std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
  ASSERT_EQ(socket.error(), QAbstractSocket::UnknownSocketError);

  wire::FrameChannel sender(*peer, std::chrono::seconds(5));
  sender.write(wire::FrameType::Text, "after a pause");
  sender.flush();
  wire::FrameChannel receiver(socket, std::chrono::seconds(5));

  QString error;
  QByteArray payload;
  try {
    payload = receiver.expect(wire::FrameType::Text).payload;
  } catch (const Error& e) {
    error = e.text();
  }
  EXPECT_EQ(error, QString());
  EXPECT_EQ(payload, QByteArray("after a pause"));
  EXPECT_EQ(socket.silentWaits, 0);

  peer->close();
  EXPECT_THROW(receiver.read(), wire::WireError) << "a closed connection still ends the wait";
}

}  // namespace
}  // namespace tresoria::server::test
