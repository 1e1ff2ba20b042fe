#include "server/PreLoginGate.h"

#include <algorithm>

namespace tresoria::server {

bool PreLoginGate::dropRandom(const QString* address) {
  std::vector<Ticket*> candidates;
  const auto now = clock_.steadyNow();
  for (const auto& ticket : waiting_) {
    if (!ticket->dropped && now - ticket->admitted >= kDropAfter &&
        (address == nullptr || ticket->address == *address)) {
      candidates.push_back(ticket.get());
    }
  }
  if (candidates.empty()) {
    return false;
  }
  std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
  candidates[pick(random_)]->dropped = true;
  return true;
}

std::shared_ptr<PreLoginGate::Ticket> PreLoginGate::admit(const QString& address) {
  const std::lock_guard lock(mutex_);
  const auto live = [](const auto& ticket) { return !ticket->dropped; };
  const auto fromAddress = std::count_if(waiting_.begin(), waiting_.end(), [&](const auto& t) {
    return live(t) && t->address == address;
  });
  if (fromAddress >= perAddress_) {
    dropRandom(&address);
  } else if (std::count_if(waiting_.begin(), waiting_.end(), live) >= total_) {
    dropRandom(nullptr);
  }
  waiting_.push_back(std::make_shared<Ticket>(address, clock_.steadyNow()));
  return waiting_.back();
}

bool PreLoginGate::dropOne() {
  const std::lock_guard lock(mutex_);
  return dropRandom(nullptr);
}

void PreLoginGate::leave(const std::shared_ptr<Ticket>& ticket) {
  const std::lock_guard lock(mutex_);
  std::erase(waiting_, ticket);
}

int PreLoginGate::waiting() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size());
}

}  // namespace tresoria::server
