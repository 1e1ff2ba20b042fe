#pragma once

// Gets a file's new bytes to disk while more arrive, so the one flush before the
// file is used waits for little: writeback starts every few MiB, and a thread of
// its own flushes every few tens of MiB. Neither is a promise that anything is
// on disk: the final flush stays the caller's.

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tresoria::wire {

class FileWriteback {
 public:
  explicit FileWriteback(int descriptor) : descriptor_(descriptor) {}
  ~FileWriteback();
  FileWriteback(const FileWriteback&) = delete;
  FileWriteback& operator=(const FileWriteback&) = delete;

  // Call after every write of `size` bytes at the end of the file.
  void written(qint64 size);
  // Waits for a flush under way; returns the errno of an early flush that
  // failed, else 0. The system reports a failed write to one flush only, so a
  // failure seen here is one the final flush may never see: the caller must
  // treat it as its own.
  int finish();

 private:
  void requestFlush();
  void flushWhenAsked();

  int descriptor_;
  qint64 end_ = 0;
  qint64 started_ = 0;
  qint64 flushAsked_ = 0;
  std::mutex mutex_;
  std::condition_variable asked_;
  bool flushWanted_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread flusher_;
};

}  // namespace tresoria::wire
