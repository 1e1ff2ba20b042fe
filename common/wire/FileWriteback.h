#pragma once

// Starts the system writing a file's new bytes to disk while more arrive, so the
// one flush before the file is used waits for little. Starting writeback is no
// promise that anything is on disk: the flush stays the caller's.

#include <QtGlobal>

namespace tresoria::wire {

class FileWriteback {
 public:
  explicit FileWriteback(int descriptor) : descriptor_(descriptor) {}

  // Call after every write of `size` bytes at the end of the file.
  void written(qint64 size);

 private:
  int descriptor_;
  qint64 end_ = 0;
  qint64 started_ = 0;
};

}  // namespace tresoria::wire
