#pragma once

#include "common/Error.h"

#include <QString>

#include <stdexcept>

class QBuffer;
class QIODevice;

namespace tresoria {

class StreamError : public Error {
 public:
  using Error::Error;
};

inline constexpr qint64 kStreamBlockSize = 61440;

// Empties `memory`, then appends what `source` yields from its current position in
// blocks of 61440 bytes; the first block that comes back short ends the copy.
// With `rewind`, `memory` is left at position 0. A failed read or write throws.
void CopyStreamToMemory(QIODevice& source, QBuffer& memory, bool rewind);

}  // namespace tresoria
