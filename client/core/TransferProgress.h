#pragma once

// What a long piece of work on another thread (a transfer, a backup, the copy of
// a restore) shares with the window or terminal that shows it.

#include <atomic>
#include <cstdint>

namespace tresoria {

struct TransferProgress {
  std::atomic<std::int64_t> done{0};  // bytes
  std::atomic_bool cancel{false};     // asked to stop; the work leaves nothing half done
};

}  // namespace tresoria
