// Silent connections without the key cannot lock the real clients out.

#include "ServerTestSupport.h"

#include "Eventually.h"
#include "server/PreLoginGate.h"

#include <QTcpSocket>

#include <memory>
#include <vector>

namespace tresoria::server::test {
namespace {

TEST_F(ServerTest, SilentConnectionsHoldingEverySlotDoNotLockAClientOut) {
  ServerLimits limits;
  limits.maxConnections = 8;
  limits.maxPreLogin = 4;
  limits.maxPreLoginPerAddress = 4;
  ManualClock& clock = useClock(QDateTime::currentDateTimeUtc());
  startServer(limits);
  std::vector<std::unique_ptr<QTcpSocket>> silent;
  for (int i = 0; i < limits.maxConnections; ++i) {
    silent.push_back(std::make_unique<QTcpSocket>());
    silent.back()->connectToHost(QHostAddress::LocalHost, server_->port());
    ASSERT_TRUE(silent.back()->waitForConnected(5000));
  }
  EXPECT_EVENTUALLY_EQ(server_->activeConnections(), limits.maxConnections);
  clock.advance(PreLoginGate::kDropAfter);
  ASSERT_GE(server_->activeConnections(), 1);

  wire::RemoteClient client;
  EXPECT_EQ(connect(client), QString());
  EXPECT_EQ(client.EchoString(QStringLiteral("in")), QStringLiteral("in"));
  EXPECT_LE(server_->activeConnections(), limits.maxConnections + 1);
}

TEST(PreLoginGateTest, OnlyConnectionsThatWaitedLongAreToldToGo) {
  ManualClock clock;
  PreLoginGate gate(2, 2, clock);
  const auto first = gate.admit(QStringLiteral("10.0.0.1"));
  const auto second = gate.admit(QStringLiteral("10.0.0.1"));
  const auto third = gate.admit(QStringLiteral("10.0.0.1"));  // both still young
  EXPECT_FALSE(first->dropped || second->dropped || third->dropped);
  EXPECT_FALSE(gate.dropOne());
  clock.advance(PreLoginGate::kDropAfter - std::chrono::milliseconds(1));
  EXPECT_FALSE(gate.dropOne()) << "not yet";
  clock.advance(std::chrono::milliseconds(1));
  const auto fourth = gate.admit(QStringLiteral("10.0.0.1"));
  EXPECT_EQ(int(first->dropped) + int(second->dropped) + int(third->dropped), 1);
  EXPECT_FALSE(fourth->dropped);
  gate.leave(first);
  gate.leave(second);
  gate.leave(third);
  gate.leave(fourth);
  EXPECT_EQ(gate.waiting(), 0);
}

}  // namespace
}  // namespace tresoria::server::test
