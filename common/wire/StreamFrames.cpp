#include "StreamFrames.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tresoria::wire {

IncomingStream::IncomingStream(FrameChannel& channel, std::int64_t limit)
    : channel_(channel), limit_(limit) {}

bool IncomingStream::fetch() {
  if (broken_) {
    throw WireError(QStringLiteral("The stream broke off."));
  }
  try {
    return fetchFrame();
  } catch (const WireError&) {
    broken_ = true;
    throw;
  }
}

bool IncomingStream::fetchFrame() {
  if (ended_) {
    return false;
  }
  Frame frame = channel_.read();
  if (frame.type == FrameType::StreamEnd) {
    ended_ = true;
    return false;
  }
  if (frame.type == FrameType::Error) {
    throw RemoteError(QString::fromUtf8(frame.payload));
  }
  if (frame.type != FrameType::Chunk) {
    throw WireError(
        QStringLiteral("Expected a stream chunk, got a %1 frame.").arg(FrameTypeName(frame.type)));
  }
  received_ += frame.payload.size();
  if (received_ > limit_) {
    throw WireError(QStringLiteral("The stream exceeds the limit of %1 bytes.").arg(limit_));
  }
  pending_ = std::move(frame.payload);
  offset_ = 0;
  return true;
}

qint64 IncomingStream::read(char* target, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    if (offset_ == pending_.size() && !fetch()) {
      break;
    }
    const qint64 take = std::min<qint64>(size - done, pending_.size() - offset_);
    std::memcpy(target + done, pending_.constData() + offset_, static_cast<size_t>(take));
    offset_ += take;
    done += take;
  }
  return done;
}

void IncomingStream::skipRest() {
  offset_ = pending_.size();
  while (fetch()) {
    offset_ = pending_.size();
  }
}

std::int64_t SendStream(FrameChannel& channel, QIODevice& source) {
  std::vector<char> block(kMaxChunkBytes);
  std::int64_t sent = 0;
  for (;;) {
    const qint64 got = source.read(block.data(), kMaxChunkBytes);
    if (got < 0) {
      throw WireError(QStringLiteral("Stream read error: %1").arg(source.errorString()));
    }
    if (got == 0) {
      break;
    }
    channel.write(FrameType::Chunk, QByteArrayView(block.data(), got));
    sent += got;
  }
  channel.write(FrameType::StreamEnd);
  return sent;
}

}  // namespace tresoria::wire
