/*
 * Tracks each connection not yet logged in as a shared Ticket whose atomic stage goes Silent,
 * Handshake, then Login, or to Dropped from either of the first two. admit works under the mutex:
 * it drops overdue tickets, counts those still in their handshake and, if needed, evicts one
 * through dropWeighted. Workers move their own ticket on without the mutex, so each move is a
 * compare-exchange, and a drop loses to a handshake that finished first.
 */
#include "server/PreLoginGate.h"

#include <QHash>

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>

namespace tresoria::server {

PreLoginGate::Ticket::Ticket(QString from, std::chrono::steady_clock::time_point at, int descriptor)
    : address(std::move(from)), admitted(at) {
  if (descriptor >= 0) {
    // A duplicate lets the gate shut the connection down without owning the worker's descriptor,
    // and the shutdown wakes a worker blocked on the original.
    socket_.emplace(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
  }
}

bool PreLoginGate::Ticket::spoke() {
  Stage expected = Stage::Silent;
  // A failed exchange leaves the current stage in expected, so this is also true for Handshake and
  // Login, and false only for Dropped.
  return stage_.compare_exchange_strong(expected, Stage::Handshake) || expected != Stage::Dropped;
}

// From either stage of the handshake to `to`.
bool PreLoginGate::Ticket::leaveHandshake(Stage to) {
  Stage expected = Stage::Silent;
  // The second exchange runs only when the first found Handshake, and both fail once the stage is
  // Login or Dropped.
  return stage_.compare_exchange_strong(expected, to) ||
         (expected == Stage::Handshake && stage_.compare_exchange_strong(expected, to));
}

bool PreLoginGate::Ticket::passHandshake() {
  return leaveHandshake(Stage::Login);
}

bool PreLoginGate::Ticket::drop() {
  if (!leaveHandshake(Stage::Dropped)) {
    return false;
  }
  if (socket_ && socket_->isOpen()) {
    ::shutdown(socket_->get(), SHUT_RDWR);
  }
  return true;
}

bool PreLoginGate::Ticket::inHandshake() const {
  const Stage stage = stage_;
  return stage == Stage::Silent || stage == Stage::Handshake;
}

bool PreLoginGate::Ticket::hasBytesWaiting() const {
  char first = 0;
  // Peeks without blocking or consuming: 0 at end of stream and -1 when nothing waits both read as
  // false.
  return socket_ && socket_->isOpen() &&
         ::recv(socket_->get(), &first, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// A random connection in its handshake, weighted by how many its address
// holds; those that have sent nothing go first. False when none is.
bool PreLoginGate::dropWeighted() {
  QHash<QString, int> held;
  bool anySilent = false;
  for (const auto& ticket : waiting_) {
    if (ticket->inHandshake()) {
      // Silent and Handshake are counted alike, so an address's weight is its whole share.
      ++held[ticket->address];
    }
    // One whose worker has not yet looked has spoken all the same.
    if (ticket->stage_ == Ticket::Stage::Silent && ticket->hasBytesWaiting()) {
      ticket->spoke();
    }
    anySilent = anySilent || ticket->stage_ == Ticket::Stage::Silent;
  }
  // While any ticket is silent, none that has spoken is in the draw.
  const Ticket::Stage tier = anySilent ? Ticket::Stage::Silent : Ticket::Stage::Handshake;
  std::vector<Ticket*> candidates;
  std::vector<double> weights;
  for (const auto& ticket : waiting_) {
    if (ticket->stage_ == tier) {
      candidates.push_back(ticket.get());
      // Each ticket weighs its address's count: with A holding 3 and B holding 1, A's tickets
      // weigh 3+3+3 = 9 of 10, so one of A's is dropped 90% of the time.
      weights.push_back(held.value(ticket->address));
    }
  }
  // One that passes its handshake meanwhile stays: another is picked.
  while (!candidates.empty()) {
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    const std::size_t picked = pick(random_);
    if (candidates[picked]->drop()) {
      return true;
    }
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(picked));
    weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(picked));
  }
  return false;
}

std::shared_ptr<PreLoginGate::Ticket> PreLoginGate::admit(const QString& address, bool makeRoom,
                                                          int descriptor) {
  const std::lock_guard lock(mutex_);
  const auto now = clock_.steadyNow();
  int inHandshake = 0;
  int fromAddress = 0;
  for (const auto& ticket : waiting_) {
    if (overdue(*ticket, now)) {
      ticket->drop();
    }
    if (ticket->inHandshake()) {
      ++inHandshake;
      fromAddress += ticket->address == address ? 1 : 0;
    }
  }
  // This is checked before any eviction, so a flooding address is refused rather than pushing
  // others out.
  if (fromAddress >= perAddress_) {
    return nullptr;
  }
  if ((inHandshake >= total_ || makeRoom) && !dropWeighted()) {
    return nullptr;
  }
  waiting_.push_back(std::make_shared<Ticket>(address, now, descriptor));
  return waiting_.back();
}

bool PreLoginGate::overdue(const Ticket& ticket, std::chrono::steady_clock::time_point now) const {
  // With a 1000 ms limit, a ticket admitted at 0 is overdue from 1000 ms on, while one past its
  // handshake never is.
  return ticket.inHandshake() && now - ticket.admitted >= handshakeLimit_;
}

bool PreLoginGate::toGo(const Ticket& ticket) const {
  return ticket.dropped() || overdue(ticket, clock_.steadyNow());
}

void PreLoginGate::leave(const std::shared_ptr<Ticket>& ticket) {
  const std::lock_guard lock(mutex_);
  std::erase(waiting_, ticket);
  // The duplicate is closed under the mutex, so admit cannot shut down a number that has since
  // been reused, and a second leave finds nothing to erase.
  ticket->socket_.reset();
}

int PreLoginGate::waiting() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size());
}

}  // namespace tresoria::server
