// Silent connections without the key cannot lock the real clients out.

#include "ServerTestSupport.h"

#include "Eventually.h"
#include "SilentFlood.h"
#include "server/PreLoginGate.h"

#include <QTcpSocket>

#include <memory>
#include <vector>

namespace tresoria::server::test {
namespace {

using namespace std::chrono_literals;
using tresoria::test::SilentFlood;

TEST_F(ServerTest, SilentConnectionsHoldingEveryPlaceGoWhenTheirHandshakeRunsOutOfTime) {
  ServerLimits limits;
  limits.maxConnections = 8;
  limits.maxPreLogin = 4;
  limits.maxPreLoginPerAddress = 4;
  ManualClock& clock = useClock(QDateTime::currentDateTimeUtc());
  startServer(limits);
  std::vector<std::unique_ptr<QTcpSocket>> silent;
  for (int i = 0; i < limits.maxPreLogin; ++i) {
    silent.push_back(std::make_unique<QTcpSocket>());
    silent.back()->connectToHost(QHostAddress::LocalHost, server_->port());
    ASSERT_TRUE(silent.back()->waitForConnected(5000));
  }
  EXPECT_EVENTUALLY_EQ(server_->activeConnections(), limits.maxPreLogin);
  wire::RemoteClient early;
  EXPECT_FALSE(connect(early).isEmpty()) << "the address holds its share";

  clock.advance(limits.tlsHandshakeTimeout);
  EXPECT_EVENTUALLY_EQ(server_->activeConnections(), 0);
  wire::RemoteClient client;
  EXPECT_EQ(connect(client), QString());
  EXPECT_EQ(client.EchoString(QStringLiteral("in")), QStringLiteral("in"));
}

// The floods that shut a real client out while every newcomer was let in and
// only a connection that had waited two seconds could be made to go.
struct FloodCase {
  const char* name;
  SilentFlood::Shape shape;
};

class FloodTest : public ServerTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodTest, ARealClientGetsIn) {
  // Standing still, the server's clock never lets a handshake run out of time:
  // only the gate's other rules make room.
  useClock(QDateTime::currentDateTimeUtc());
  const ServerLimits limits;
  startServer(limits);
  const SilentFlood flood(server_->port(), GetParam().shape);
  // Until the flood holds every worker, or the server turns some of it away.
  EXPECT_EVENTUALLY_TRUE(flood.closedByServer() > 0 ||
                         server_->activeConnections() >= limits.maxConnections);

  int logins = 0;
  for (int tries = 0; tries < 10; ++tries) {
    wire::RemoteClient client({.connect = 5s, .idle = 5s});
    logins += connect(client).isEmpty() ? 1 : 0;
  }
  EXPECT_GE(logins, 1) << "of 10 tries, with " << flood.opened() << " flood connections made";
}

INSTANTIATE_TEST_SUITE_P(
    Floods, FloodTest,
    ::testing::Values(FloodCase{"one_address_reopening_every_1900_ms", {40, 40, 1900ms}},
                      FloodCase{"three_on_each_of_39_addresses", {117, 3, 0ms}},
                      FloodCase{"one_address_holding_every_worker", {32, 32, 0ms}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tresoria::server::test
