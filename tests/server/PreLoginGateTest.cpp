// The pre-login gate's rules, on a clock that moves only when told.

#include "ManualClock.h"
#include "common/FileDescriptor.h"
#include "server/PreLoginGate.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace tresoria::server::test {
namespace {

using namespace std::chrono_literals;
using tresoria::test::ManualClock;
using Ticket = std::shared_ptr<PreLoginGate::Ticket>;

const QString kA = QStringLiteral("10.0.0.1");
const QString kB = QStringLiteral("10.0.0.2");
const QString kC = QStringLiteral("10.0.0.3");
const QString kD = QStringLiteral("10.0.0.4");

TEST(PreLoginGateTest, AnAddressHoldingItsShareHasItsNewcomersRefused) {
  ManualClock clock;
  // Judging by the cases below, the first argument is the overall budget, the second the places
  // one address may hold, and the third the handshake time limit. A budget of 16 leaves plenty of
  // room, so only A's share of 2 limits A here.
  PreLoginGate gate(16, 2, 1000ms, clock);
  const Ticket first = gate.admit(kA);
  const Ticket second = gate.admit(kA);
  ASSERT_TRUE(first && second);

  // A third from A is refused outright: the per-address share does not drop either of A's own
  // tickets to make room.
  EXPECT_FALSE(gate.admit(kA));
  EXPECT_FALSE(first->dropped() || second->dropped());
  const Ticket other = gate.admit(kB);
  EXPECT_TRUE(other);
  // Leaving frees one of A's two places, so exactly one more from A gets in and the next is
  // refused again.
  gate.leave(first);
  const Ticket third = gate.admit(kA);
  ASSERT_TRUE(third);
  EXPECT_FALSE(gate.admit(kA));
  // Once both of A's tickets pass their handshake they stop counting against the share, so two
  // more from A fit under a share of 2.
  ASSERT_TRUE(second->passHandshake() && third->passHandshake());
  EXPECT_TRUE(gate.admit(kA) && gate.admit(kA)) << "logins in progress hold the key, not a place";
}

TEST(PreLoginGateTest, AHandshakeOutOfTimeIsToldToGoAndFreesItsPlace) {
  ManualClock clock;
  PreLoginGate gate(16, 2, 1000ms, clock);
  const Ticket first = gate.admit(kA);
  // At 999ms the first is still inside its 1000ms limit, so A's two places are both held and a
  // third is refused.
  clock.advance(999ms);
  const Ticket second = gate.admit(kA);
  EXPECT_FALSE(gate.toGo(*first));
  EXPECT_FALSE(gate.admit(kA));

  // This makes 1000ms since the first's admission, reaching the limit exactly, so it is now told
  // to go. The second, admitted at 999ms, has had only 1ms.
  clock.advance(1ms);
  EXPECT_TRUE(gate.toGo(*first));
  EXPECT_FALSE(gate.toGo(*second));
  const Ticket third = gate.admit(kA);
  ASSERT_TRUE(third) << "the first, out of time, holds no place";
  EXPECT_TRUE(first->dropped());
  EXPECT_FALSE(first->passHandshake());

  ASSERT_TRUE(second->passHandshake());
  // After an hour the second, past its handshake, is still not told to go. The third never passed,
  // so its 1000ms ran out long ago.
  clock.advance(1h);
  EXPECT_FALSE(gate.toGo(*second)) << "past its handshake, the login has its own time limit";
  EXPECT_TRUE(gate.toGo(*third));
}

// A full budget, or no worker free: one in its handshake goes for the newcomer,
// never a login in progress; with none in its handshake the newcomer is refused.
struct FullCase {
  // Also used as the suffix of each instantiated test's name.
  const char* name;
  int total;
  // Passed to admit as its second argument. The "no worker free" cases set it with a budget of 16,
  // so a drop is forced without the budget being full.
  bool makeRoom;
  int spoke;          // of the three waiting, the first ones
  int pastHandshake;  // of those, the first ones
  // Whether the newcomer from D is expected to get a ticket.
  bool admitted;
  // How many of the three waiting are expected to be dropped.
  int dropped;
};

class FullGateTest : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullGateTest, OneInItsHandshakeGoesForTheNewcomer) {
  const FullCase& c = GetParam();
  ManualClock clock;
  // A share of 4 never binds, since the three waiting come from different addresses.
  PreLoginGate gate(c.total, 4, 1000ms, clock);
  const std::vector<Ticket> waiting = {gate.admit(kA), gate.admit(kB), gate.admit(kC)};
  for (int i = 0; i < c.spoke; ++i) {
    ASSERT_TRUE(waiting[i]->spoke());
  }
  // In every case pastHandshake is at most spoke, so a ticket past its handshake has also spoken.
  for (int i = 0; i < c.pastHandshake; ++i) {
    ASSERT_TRUE(waiting[i]->passHandshake());
  }

  const Ticket newcomer = gate.admit(kD, c.makeRoom);

  EXPECT_EQ(bool(newcomer), c.admitted);
  int dropped = 0;
  for (int i = 0; i < 3; ++i) {
    // A ticket past its handshake must never be the one dropped, whatever the case.
    EXPECT_FALSE(i < c.pastHandshake && waiting[i]->dropped()) << "login in progress " << i;
    dropped += waiting[i]->dropped() ? 1 : 0;
  }
  EXPECT_EQ(dropped, c.dropped);
}

// Traces: with budget 3 and all three in their handshake, one goes, whether or not they spoke.
// With one past its handshake, only two hold places under a budget of 3, so nobody goes. With
// makeRoom and one past its handshake, one of the other two goes. With all three past it, nothing
// can go and D is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullGateTest,
    ::testing::Values(FullCase{"budget_full", 3, false, 0, 0, true, 1},
                      FullCase{"budget_full_none_silent", 3, false, 3, 0, true, 1},
                      FullCase{"budget_full_but_for_a_login", 3, false, 1, 1, true, 0},
                      FullCase{"no_worker_free", 16, true, 2, 1, true, 1},
                      FullCase{"no_worker_free_all_logging_in", 16, true, 3, 3, false, 0},
                      FullCase{"room_left", 16, false, 0, 0, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreLoginGateTest, TheAddressHoldingTheMostIsTheLikeliestToGo) {
  // Three from A, one from B, a newcomer from C: weighted by what each address
  // holds, B's goes one time in ten; picked evenly, one in four.
  constexpr int kRounds = 2000;
  ManualClock clock;
  int fromB = 0;
  for (int round = 0; round < kRounds; ++round) {
    // A fresh gate each round, with budget 4 and share 4. The newcomer from C, the fifth, forces a
    // drop from the budget alone.
    PreLoginGate gate(4, 4, 1000ms, clock);
    gate.admit(kA);
    gate.admit(kA);
    gate.admit(kA);
    const Ticket single = gate.admit(kB);
    ASSERT_TRUE(gate.admit(kC));
    fromB += single->dropped() ? 1 : 0;
  }
  // Weighted, B goes about 200 times in 2000, and evenly about 500. The bounds of 50 and 350
  // accept the first and reject the second.
  EXPECT_GT(fromB, kRounds / 40) << "still at random";
  EXPECT_LT(fromB, kRounds * 7 / 40);
}

TEST(PreLoginGateTest, OneToldToGoHoldsNoPlaceAndCannotPassItsHandshake) {
  ManualClock clock;
  // Budget 1 and share 1: the second, from B, can only get in by dropping the first.
  PreLoginGate gate(1, 1, 1000ms, clock);
  const Ticket first = gate.admit(kA);
  const Ticket second = gate.admit(kB);
  ASSERT_TRUE(second);
  EXPECT_TRUE(first->dropped());
  EXPECT_TRUE(gate.toGo(*first));
  EXPECT_FALSE(first->passHandshake());
  EXPECT_TRUE(gate.admit(kA)) << "A holds no place: its newcomer is not refused";
  gate.leave(first);
  // The budget is 1, yet two are still counted after the first leaves: waiting() counts tickets
  // that have not left, whether or not they hold a place.
  EXPECT_EQ(gate.waiting(), 2);
}

// A connection as the server's end and the client's end hold it.
struct Connection {
  Connection() {
    int ends[2] = {-1, -1};
    // ends[0] becomes the server's end and ends[1] the client's, each owned by a FileDescriptor.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    server = std::make_unique<FileDescriptor>(ends[0]);
    client = std::make_unique<FileDescriptor>(ends[1]);
  }
  // What the client's end reads now: 1 for a byte, 0 at the end, -1 while open and empty.
  ssize_t clientReads() const {
    char byte = 0;
    // MSG_DONTWAIT makes an empty, open socket return -1 at once instead of blocking the test.
    return ::recv(client->get(), &byte, 1, MSG_DONTWAIT);
  }
  std::unique_ptr<FileDescriptor> server;
  std::unique_ptr<FileDescriptor> client;
};

TEST(PreLoginGateTest, OneThatHasSentNothingGoesFirstAndIsShutAtOnce) {
  // Both from one address: picked at random, each would go half of the time.
  for (int round = 0; round < 40; ++round) {
    // Alternates between the worker having read the byte and the byte waiting unread in the
    // socket. In the unread round spoke() is never called, so the gate must tell the speaker apart
    // without it.
    const bool workerRead = round % 2 == 0;
    SCOPED_TRACE(workerRead ? "its worker read the bytes" : "its bytes wait unread");
    ManualClock clock;
    PreLoginGate gate(2, 4, 1000ms, clock);
    const Connection silent;
    const Connection speaking;
    // The third argument hands the gate the server end's descriptor, which the gate can later shut
    // down.
    const Ticket silentTicket = gate.admit(kA, false, silent.server->get());
    const Ticket speakingTicket = gate.admit(kA, false, speaking.server->get());
    ASSERT_EQ(::write(speaking.client->get(), "x", 1), 1);
    if (workerRead) {
      char byte = 0;
      ASSERT_EQ(::read(speaking.server->get(), &byte, 1), 1);
      ASSERT_TRUE(speakingTicket->spoke());
    }

    // Budget 2 is full, so B's admission drops one of A's two.
    ASSERT_TRUE(gate.admit(kB));

    EXPECT_TRUE(silentTicket->dropped());
    EXPECT_FALSE(speakingTicket->dropped());
    EXPECT_EQ(silent.clientReads(), 0) << "shut down, so its worker wakes";
    // -1 shows the speaking connection is still open and nothing was sent to it.
    EXPECT_EQ(speaking.clientReads(), -1);
  }
}

TEST(PreLoginGateTest, TheGatesCopyOfADescriptorIsClosedWhenItsConnectionLeaves) {
  ManualClock clock;
  PreLoginGate gate(16, 4, 1000ms, clock);
  Connection connection;
  const Ticket ticket = gate.admit(kA, false, connection.server->get());
  // This closes the test's own server end. The client still sees the socket open because another
  // descriptor for it stays open.
  connection.server.reset();
  EXPECT_EQ(connection.clientReads(), -1) << "the gate's copy holds it open";

  gate.leave(ticket);

  // 0 is end of stream: leave closed the last open descriptor for the server end.
  EXPECT_EQ(connection.clientReads(), 0);
}

}  // namespace
}  // namespace tresoria::server::test
