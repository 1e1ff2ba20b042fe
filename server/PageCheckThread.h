#pragma once

#include "common/PageAuthenticator.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tresoria::server {

// Authenticates a received file's pages on a thread of its own, a few blocks
// behind the receive, so that the two share a put's time rather than add up.
// Holds at most a few blocks: a slow check slows the receive, never memory.
class PageCheckThread {
 public:
  // `keys`: see PageAuthenticator.
  PageCheckThread(const QString& passphrase, db::DerivedKeys* keys);
  // Stops without a result when the receive ended early.
  ~PageCheckThread();
  PageCheckThread(const PageCheckThread&) = delete;
  PageCheckThread& operator=(const PageCheckThread&) = delete;

  // A block of `size` bytes to receive into, used before when one is free.
  std::vector<char> emptyBlock(std::size_t size);
  // Hands on the received bytes, all of `block`; waits while the thread is too
  // far behind.
  void add(std::vector<char> block);
  // Waits for the last block.
  db::PageCheck finish();

 private:
  void run();

  db::PageAuthenticator pages_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> waiting_;
  std::vector<std::vector<char>> spare_;
  bool ending_ = false;
  bool idle_ = true;
  bool unchecked_ = false;
  std::thread thread_;
};

}  // namespace tresoria::server
