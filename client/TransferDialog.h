#pragma once

// The modal window shown while the database travels to or from the server:
// what has moved so far (of the total, when known), the rate, and Cancel. The
// transfer runs on a thread of its own, so the windows keep answering.

#include "client/core/ServerTransfer.h"

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace tresoria {

class TransferDialog {
 public:
  // Runs `work` on its own thread while the window shows `caption`; Cancel sets
  // `progress.cancel`. Returns what `work` returned.
  static TransferResult Run(QWidget* parent, const QString& caption,
                            std::optional<std::int64_t> totalBytes, TransferProgress& progress,
                            const std::function<TransferResult()>& work);

  // The same for work that answers false when it was cancelled and throws
  // tresoria::Error when it fails: Done, Cancelled, or Failed with the error's text.
  static TransferResult Run(QWidget* parent, const QString& caption,
                            std::optional<std::int64_t> totalBytes,
                            const std::function<bool(TransferProgress&)>& work);
};

}  // namespace tresoria
