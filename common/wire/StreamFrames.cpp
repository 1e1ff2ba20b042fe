/*
 * Reads a peer's byte stream, made of Chunk frames closed by a StreamEnd frame, through
 * FrameChannel's separate header and payload reads, and sends one the same way. IncomingStream
 * keeps the unread payload of the current chunk and the running total, which is checked against a
 * byte limit. Once a channel read fails, the stream is marked broken and every later call throws.
 */
#include "common/wire/StreamFrames.h"

#include <QIODevice>

#include <algorithm>
#include <vector>

namespace tresoria::wire {

IncomingStream::IncomingStream(FrameChannel& channel, std::int64_t limit)
    : channel_(channel), limit_(limit) {}

void IncomingStream::checkIntact() const {
  if (broken_) {
    throw WireError(QStringLiteral("The stream broke off."));
  }
}

// A WireError here leaves the position in the frame sequence unknown, so it marks the stream
// broken.
bool IncomingStream::fetch() {
  checkIntact();
  try {
    return fetchFrame();
  } catch (const WireError&) {
    broken_ = true;
    throw;
  }
}

// After StreamEnd has been seen, this returns false without touching the channel.
bool IncomingStream::fetchFrame() {
  if (ended_) {
    return false;
  }
  const FrameChannel::Header header = channel_.readHeader();
  if (header.type == FrameType::StreamEnd) {
    ended_ = true;
    return false;
  }
  if (header.type == FrameType::Error) {
    // The Error frame's whole payload is read before RemoteError is thrown, so the channel stays
    // on a frame boundary.
    QByteArray message(header.length, '\0');
    channel_.readPayload(message.data(), message.size());
    throw RemoteError(QString::fromUtf8(message));
  }
  if (header.type != FrameType::Chunk) {
    throw WireError(
        QStringLiteral("Expected a stream chunk, got a %1 frame.").arg(FrameTypeName(header.type)));
  }
  // The total is raised before the check: with a limit of 10, chunks of 6 and 6 reach 12 and throw
  // on the second.
  received_ += header.length;
  if (received_ > limit_) {
    throw WireError(QStringLiteral("The stream exceeds the limit of %1 bytes.").arg(limit_));
  }
  remaining_ = header.length;
  return true;
}

// Fills across chunk boundaries and returns less than `size` only at the stream's end; for
// example, asking for 10 with chunks of 4 and 8 takes 4, then 6, leaving 2 for the next read.
qint64 IncomingStream::read(char* target, qint64 size) {
  checkIntact();
  qint64 done = 0;
  while (done < size) {
    if (remaining_ == 0 && !fetch()) {
      break;
    }
    const qint64 take = std::min<qint64>(size - done, remaining_);
    try {
      channel_.readPayload(target + done, take);
    } catch (const WireError&) {
      broken_ = true;
      throw;
    }
    remaining_ -= take;
    done += take;
  }
  return done;
}

void IncomingStream::skipRest() {
  checkIntact();
  std::vector<char> sink(static_cast<size_t>(std::min<std::int64_t>(kMaxChunkBytes, 64 * 1024)));
  do {
    while (remaining_ > 0) {
      const qint64 take = std::min<qint64>(remaining_, static_cast<qint64>(sink.size()));
      try {
        channel_.readPayload(sink.data(), take);
      } catch (const WireError&) {
        broken_ = true;
        throw;
      }
      remaining_ -= take;
    }
  } while (fetch());
}

// A `progress` that throws stops the loop, and no StreamEnd is sent.
std::int64_t SendStream(FrameChannel& channel, QIODevice& source,
                        const std::function<void(std::int64_t sent)>& progress) {
  // Room for the frame header in front, so each chunk goes out without a copy.
  std::vector<char> frame(kHeaderSize + kMaxChunkBytes);
  char* const payload = frame.data() + kHeaderSize;
  std::int64_t sent = 0;
  for (;;) {
    const qint64 got = source.read(payload, kMaxChunkBytes);
    if (got < 0) {
      throw WireError(QStringLiteral("Stream read error: %1").arg(source.errorString()));
    }
    if (got == 0) {
      break;
    }
    channel.writeChunk(frame.data(), got);
    sent += got;
    if (progress) {
      progress(sent);
    }
  }
  // An empty source still gets its StreamEnd frame, with no chunks before it.
  channel.write(FrameType::StreamEnd);
  return sent;
}

}  // namespace tresoria::wire
