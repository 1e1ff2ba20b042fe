/*
 * Authenticates pages behind a receive: callers take blocks from emptyBlock, fill them, pass them
 * to add and call finish after the last, while run checks each on the worker and returns it to the
 * spare list. One mutex and one condition variable cover queue, spares and flags. A failed check
 * sets unchecked_ for good.
 */
#include "server/PageCheckThread.h"

namespace tresoria::server {

namespace {

constexpr std::size_t kMostWaiting = 8;

}  // namespace

// thread_ is declared last, so run starts only after every other member is built.
PageCheckThread::PageCheckThread(const QString& passphrase, db::DerivedKeys* keys)
    : pages_(passphrase, keys), thread_([this] { run(); }) {}

PageCheckThread::~PageCheckThread() {
  {
    // Queued blocks are dropped so the worker ends without checking them.
    const std::lock_guard lock(mutex_);
    ending_ = true;
    waiting_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<char> PageCheckThread::emptyBlock(std::size_t size) {
  std::vector<char> block;
  {
    const std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      block = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  block.resize(size);
  return block;
}

void PageCheckThread::add(std::vector<char> block) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
  waiting_.push_back(std::move(block));
  lock.unlock();
  changed_.notify_all();
}

db::PageCheck PageCheckThread::finish() {
  std::unique_lock lock(mutex_);
  // idle_ is false while a block is outside the lock, so a block in hand is waited for too.
  changed_.wait(lock, [this] { return waiting_.empty() && idle_; });
  return unchecked_ ? db::PageCheck{} : pages_.result();
}

void PageCheckThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    if (ending_) {
      return;
    }
    if (unchecked_) {
      waiting_.clear();
      changed_.notify_all();
      continue;
    }
    std::vector<char> block = std::move(waiting_.front());
    waiting_.pop_front();
    idle_ = false;
    lock.unlock();
    changed_.notify_all();
    bool failed = false;
    try {
      pages_.add(block.data(), static_cast<std::int64_t>(block.size()));
    } catch (const std::exception&) {
      // Out of memory, say: the engine's own check reads the pages instead.
      failed = true;
    }
    lock.lock();
    unchecked_ = unchecked_ || failed;
    idle_ = true;
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace tresoria::server
