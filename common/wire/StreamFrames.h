#pragma once

// Byte streams on the wire: chunk frames of at most 61440 bytes, closed by a
// stream-end frame. Neither side ever holds more than one chunk of a stream: the
// receiver reads chunk payloads straight into the caller's buffer.

#include "common/wire/FrameChannel.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

class QIODevice;

namespace tresoria::wire {

// Reads a stream's chunks from the channel on demand. Like a file, it returns
// full blocks until the end: only the last read is short.
class IncomingStream {
 public:
  IncomingStream(FrameChannel& channel, std::int64_t limit);

  // Throws WireError when the stream passes its limit or the frames break off.
  qint64 read(char* target, qint64 size);
  // Reads and drops what is left, so the channel is ready for the next frame.
  // After a broken stream the channel is out of step: this throws.
  void skipRest();
  bool atEnd() const { return ended_; }
  std::int64_t received() const { return received_; }

 private:
  void checkIntact() const;
  bool fetch();
  bool fetchFrame();

  FrameChannel& channel_;
  std::int64_t limit_;
  std::int64_t received_ = 0;
  // Payload bytes of the current chunk not read yet.
  std::int64_t remaining_ = 0;
  bool ended_ = false;
  bool broken_ = false;
};

// Sends `source` from its current position to its end, then the stream end.
// Returns the number of bytes sent; a read error throws WireError. `progress`
// hears the bytes sent after each chunk, and may throw to stop.
std::int64_t SendStream(FrameChannel& channel, QIODevice& source,
                        const std::function<void(std::int64_t sent)>& progress = {});

}  // namespace tresoria::wire
