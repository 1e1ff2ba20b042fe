#include "common/wire/FileWriteback.h"

#include <fcntl.h>

namespace tresoria::wire {

namespace {

// Large enough that the calls cost nothing, small enough that the disk starts early.
constexpr qint64 kStep = 8 * 1024 * 1024;

}  // namespace

void FileWriteback::written(qint64 size) {
  end_ += size;
  if (descriptor_ < 0 || end_ - started_ < kStep) {
    return;
  }
  // Only a hint: where it is not supported, the final flush does all the work.
  ::sync_file_range(descriptor_, started_, end_ - started_, SYNC_FILE_RANGE_WRITE);
  started_ = end_;
}

}  // namespace tresoria::wire
