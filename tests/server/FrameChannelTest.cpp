// How the frame channel waits: a wait that ends without data is no failure
// while the connection stands. How it carries large texts a slice at a time:
// byte for byte what converting them whole gives, malformed ones included.

#include "ServerTestSupport.h"

#include "common/wire/FrameChannel.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <thread>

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

// UTF-8 rich in what goes wrong: sequences of every length, stray and missing
// continuation bytes, overlong and out-of-range leads.
QByteArray MixedUtf8(QRandomGenerator& random, qsizetype size) {
  static const char kBytes[] = "a\x7f\x80\xbf\xc0\xc2\xd0\xe0\xe2\xed\xf0\xf4\xf8\xff";
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& byte : bytes) {
    byte = kBytes[random.bounded(static_cast<int>(sizeof kBytes - 1))];
  }
  return bytes;
}

TEST(TextSlicesTest, DecodingSliceBySliceGivesTheWholeText) {
  QRandomGenerator random(7);
  for (int round = 0; round < 2000; ++round) {
    const QByteArray bytes = MixedUtf8(random, random.bounded(1, 60));
    QString text;
    QByteArray pending;
    for (qsizetype at = 0; at < bytes.size();) {
      const qsizetype size = std::min<qsizetype>(random.bounded(5, 9), bytes.size() - at);
      pending += bytes.mid(at, size);
      at += size;
      const qsizetype end = at < bytes.size()
                                ? wire::Utf8SliceEnd(pending.constData(), pending.size())
                                : pending.size();
      text += QString::fromUtf8(pending.constData(), end);
      pending.remove(0, end);
    }
    ASSERT_EQ(text, QString::fromUtf8(bytes)) << bytes.toHex().toStdString();
  }
}

// A pair of sockets on 127.0.0.1, each with its channel.
struct ChannelPair {
  ChannelPair() {
    EXPECT_TRUE(listener.listen(QHostAddress::LocalHost));
    near.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    EXPECT_TRUE(near.waitForConnected(5000));
    EXPECT_TRUE(listener.waitForNewConnection(5000));
    far.reset(listener.nextPendingConnection());
  }
  QTcpServer listener;
  QTcpSocket near;
  std::unique_ptr<QTcpSocket> far;
};

TEST(TextSlicesTest, LargeTextsTravelAsConvertingThemWholeWould) {
  QRandomGenerator random(11);
  const QString emoji = QString::fromUtf16(u"\U0001F600");
  QString pairOnASliceEdge = QString(16 * 1024 - 1, QLatin1Char('a')) + emoji + QStringLiteral("z");
  QString loneHalves = QString(16 * 1024 - 1, QChar(0x0436)) + QChar(0xD83D) +
                       QString(20000, QLatin1Char('b')) + QChar(0xDE00) + QChar(0xD83D);
  const QByteArray mixed = MixedUtf8(random, 900 * 1024);
  // Each malformed byte comes back as three: a third of a frame fills one.
  const QByteArray someMixed = mixed.left(300 * 1024);
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"a surrogate pair across a slice edge", pairOnASliceEdge},
      {"lone halves of pairs, one at the end", loneHalves},
      {"a Cyrillic megabyte", QString(512 * 1024, QChar(0x0436))},
      {"decoded mixed bytes", QString::fromUtf8(someMixed)},
  };
  ChannelPair pair;
  wire::FrameChannel near(pair.near, std::chrono::seconds(5));
  wire::FrameChannel far(*pair.far, std::chrono::seconds(5));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray whole = c.text.toUtf8();
    ASSERT_LE(whole.size(), static_cast<qsizetype>(wire::kMaxTextBytes));
    EXPECT_EQ(wire::FrameChannel::Utf8Size(c.text), whole.size());
    std::thread sender([&] {
      near.writeText(c.text);
      near.write(wire::FrameType::Text, whole);
      near.flush();
    });
    const QByteArray sent = far.expect(wire::FrameType::Text).payload;
    const QString received = far.expectText();
    sender.join();
    EXPECT_EQ(sent, whole) << "written in slices, the bytes of the whole";
    EXPECT_EQ(received, QString::fromUtf8(whole)) << "read in slices, the text of the whole";
  }
  std::thread sender([&] {
    near.write(wire::FrameType::Text, mixed);
    near.flush();
  });
  EXPECT_EQ(far.expectText(), QString::fromUtf8(mixed)) << "raw malformed bytes";
  sender.join();
}

}  // namespace
}  // namespace tresoria::server::test
