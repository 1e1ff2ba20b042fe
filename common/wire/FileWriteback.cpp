#include "common/wire/FileWriteback.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tresoria::wire {

namespace {

// Large enough that the calls cost nothing, small enough that the disk starts early.
constexpr qint64 kWritebackStep = 8 * 1024 * 1024;
// A flush also empties the disk's own cache, which otherwise takes its time at
// the final flush: a few of them along the way leave that one little to do.
constexpr qint64 kFlushStep = 32 * 1024 * 1024;

}  // namespace

FileWriteback::~FileWriteback() {
  finish();
}

void FileWriteback::written(qint64 size) {
  end_ += size;
  if (descriptor_ < 0 || end_ - started_ < kWritebackStep) {
    return;
  }
  // Only a hint: where it is not supported, the final flush does all the work.
  ::sync_file_range(descriptor_, started_, end_ - started_, SYNC_FILE_RANGE_WRITE);
  started_ = end_;
  if (started_ - flushAsked_ >= kFlushStep) {
    flushAsked_ = started_;
    requestFlush();
  }
}

void FileWriteback::requestFlush() {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      return;
    }
    flushWanted_ = true;
  }
  if (!flusher_.joinable()) {
    flusher_ = std::thread([this] { flushWhenAsked(); });
  }
  asked_.notify_one();
}

void FileWriteback::flushWhenAsked() {
  std::unique_lock lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return flushWanted_ || stopping_; });
    if (stopping_) {
      return;
    }
    flushWanted_ = false;
    lock.unlock();
    const int error = ::fdatasync(descriptor_) == 0 ? 0 : errno;
    lock.lock();
    if (error_ == 0) {
      error_ = error;
    }
  }
}

int FileWriteback::finish() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  asked_.notify_one();
  if (flusher_.joinable()) {
    flusher_.join();
  }
  return error_;
}

}  // namespace tresoria::wire
