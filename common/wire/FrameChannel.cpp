#include "common/wire/FrameChannel.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace tresoria::wire {

namespace {

constexpr int kWaitSliceMs = 200;
// Output is handed on in batches: TLS encrypts and the socket sends a whole batch
// per wait, instead of a wait per frame once the queue is full. The mark keeps
// memory bounded whatever the stream's size.
constexpr qint64 kQueueHighMark = 1024 * 1024;
// A large frame goes to the socket in slices of this size, so the socket never
// holds much more than the high mark, plain or encrypted.
constexpr qint64 kQueueSlice = 256 * 1024;
// Above this, a frame's header goes out on its own rather than copied before
// its payload: one more small TLS record instead of a copy of the whole frame.
constexpr qsizetype kCopyLimit = 64 * 1024;
// A large frame is in memory whole already: the socket holds only a little of
// it, plain and encrypted, rather than a second and third copy.
constexpr qint64 kWholeFrameHighMark = 128 * 1024;
// A large text goes in and out in slices of these sizes: its UTF-8 and its
// characters are never both in memory whole.
constexpr qint64 kTextSliceBytes = 64 * 1024;
constexpr qsizetype kTextSliceChars = 16 * 1024;

// A TLS socket counts what still waits to be encrypted; what is encrypted but
// not yet handed to the system waits too.
qint64 Queued(QAbstractSocket& socket) {
  const auto* tls = qobject_cast<QSslSocket*>(&socket);
  return socket.bytesToWrite() + (tls != nullptr ? tls->encryptedBytesToWrite() : 0);
}

}  // namespace

QString FrameTypeName(FrameType type) {
  switch (type) {
    case FrameType::Login:
      return QStringLiteral("login");
    case FrameType::Call:
      return QStringLiteral("call");
    case FrameType::Text:
      return QStringLiteral("text");
    case FrameType::Chunk:
      return QStringLiteral("stream chunk");
    case FrameType::StreamEnd:
      return QStringLiteral("stream end");
    case FrameType::CallEnd:
      return QStringLiteral("call end");
    case FrameType::Ok:
      return QStringLiteral("ok");
    case FrameType::Error:
      return QStringLiteral("error");
  }
  return QStringLiteral("unknown");
}

FrameChannel::FrameChannel(QAbstractSocket& socket, std::chrono::milliseconds idleLimit,
                           const std::atomic_bool* stopRequested)
    : socket_(socket), idleLimit_(idleLimit), stopRequested_(stopRequested) {}

void FrameChannel::checkStop() const {
  if (stopRequested_ != nullptr && stopRequested_->load()) {
    throw WireError(QStringLiteral("The server is stopping."));
  }
  if (cancelRequested_ != nullptr && cancelRequested_->load()) {
    throw TransferCancelled(QStringLiteral("The transfer was cancelled."));
  }
}

void FrameChannel::waitForInput() {
  QElapsedTimer idle;
  idle.start();
  while (socket_.bytesAvailable() == 0) {
    checkStop();
    if (readDeadline_.hasExpired()) {
      throw WireError(QStringLiteral("The connection took too long."));
    }
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      throw WireError(QStringLiteral("The connection was closed."));
    }
    // A false answer alone means no plain bytes yet: a TLS socket gives it for
    // half a record, or when only its underlying socket timed out, and leaves
    // error() at whatever it last was. Only a connection that is gone is lost.
    if (!socket_.waitForReadyRead(kWaitSliceMs) && socket_.bytesAvailable() == 0) {
      if (socket_.state() != QAbstractSocket::ConnectedState) {
        throw WireError(socket_.error() == QAbstractSocket::RemoteHostClosedError
                            ? QStringLiteral("The connection was closed.")
                            : socket_.errorString());
      }
      if (idle.elapsed() > idleLimit_.count()) {
        throw WireError(QStringLiteral("The connection was idle for too long."));
      }
    }
  }
}

void FrameChannel::readExactly(char* target, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    waitForInput();
    const qint64 got = socket_.read(target + done, size - done);
    if (got < 0) {
      throw WireError(socket_.errorString());
    }
    done += got;
  }
}

FrameChannel::Header FrameChannel::readHeader() {
  char header[kHeaderSize];
  readExactly(header, kHeaderSize);
  const auto type = static_cast<std::uint8_t>(header[0]);
  const quint32 length = qFromBigEndian<quint32>(header + 1);
  const std::uint32_t limit = MaxPayload(type);
  if (length > limit) {
    throw WireError(
        QStringLiteral("A frame of %1 bytes exceeds the limit of %2.").arg(length).arg(limit));
  }
  return {static_cast<FrameType>(type), length};
}

Frame FrameChannel::read() {
  const Header header = readHeader();
  Frame frame;
  frame.type = header.type;
  frame.payload.resize(header.length);
  readExactly(frame.payload.data(), header.length);
  return frame;
}

Frame FrameChannel::expect(FrameType type) {
  return checked(read(), type);
}

Frame FrameChannel::checked(Frame frame, FrameType type) {
  if (frame.type == FrameType::Error && type != FrameType::Error) {
    throw RemoteError(QString::fromUtf8(frame.payload));
  }
  if (frame.type != type) {
    throw WireError(QStringLiteral("Expected a %1 frame, got a %2 frame.")
                        .arg(FrameTypeName(type), FrameTypeName(frame.type)));
  }
  return frame;
}

QString FrameChannel::expectText() {
  const Header header = readHeader();
  if (header.type != FrameType::Text) {
    Frame frame{header.type, QByteArray(header.length, Qt::Uninitialized)};
    readExactly(frame.payload.data(), header.length);
    checked(std::move(frame), FrameType::Text);
  }
  QString text;
  std::array<char, kTextSliceBytes + 4> slice;
  qint64 left = header.length;
  qsizetype carried = 0;
  while (left > 0) {
    const qint64 size = std::min<qint64>(left, kTextSliceBytes);
    readExactly(slice.data() + carried, size);
    left -= size;
    const qsizetype filled = carried + size;
    const qsizetype end = left > 0 ? Utf8SliceEnd(slice.data(), filled) : filled;
    text += QString::fromUtf8(slice.data(), end);
    carried = filled - end;
    std::memmove(slice.data(), slice.data() + end, static_cast<std::size_t>(carried));
  }
  return text;
}

void FrameChannel::waitForOutput(qint64 allowedQueued) {
  QElapsedTimer idle;
  idle.start();
  while (Queued(socket_) > allowedQueued) {
    checkStop();
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      throw WireError(QStringLiteral("The connection was closed."));
    }
    const qint64 before = Queued(socket_);
    if (!socket_.waitForBytesWritten(kWaitSliceMs) &&
        socket_.state() != QAbstractSocket::ConnectedState) {
      throw WireError(socket_.errorString());
    }
    if (Queued(socket_) < before) {
      idle.restart();
    } else if (idle.elapsed() > idleLimit_.count()) {
      throw WireError(QStringLiteral("The peer stopped reading."));
    }
  }
}

void FrameChannel::queue(const char* bytes, qint64 size, qint64 highMark) {
  const qint64 sliceSize = std::min(kQueueSlice, highMark);
  while (size > 0) {
    const qint64 slice = std::min(size, sliceSize);
    if (socket_.write(bytes, slice) != slice) {
      throw WireError(socket_.errorString());
    }
    bytes += slice;
    size -= slice;
    if (Queued(socket_) > highMark) {
      waitForOutput(highMark / 4);
    }
  }
}

void FrameChannel::write(FrameType type, QByteArrayView payload) {
  const auto length = static_cast<std::uint64_t>(payload.size());
  if (length > MaxPayload(static_cast<std::uint8_t>(type))) {
    throw WireError(QStringLiteral("A %1 of %2 bytes is too long to send.")
                        .arg(FrameTypeName(type))
                        .arg(length));
  }
  const QByteArray header = EncodeHeader(type, static_cast<std::uint32_t>(length));
  if (payload.size() > kCopyLimit) {
    queue(header.constData(), kHeaderSize, kWholeFrameHighMark);
    queue(payload.data(), payload.size(), kWholeFrameHighMark);
    return;
  }
  // Header and payload in one write: apart, the header would be a TLS record of
  // its own.
  scratch_.resize(kHeaderSize + payload.size());
  std::memcpy(scratch_.data(), header.constData(), kHeaderSize);
  if (length > 0) {
    std::memcpy(scratch_.data() + kHeaderSize, payload.data(), payload.size());
  }
  queue(scratch_.constData(), scratch_.size(), kQueueHighMark);
}

void FrameChannel::writeChunk(char* frame, qint64 payloadSize) {
  if (payloadSize < 0 || payloadSize > kMaxChunkBytes) {
    throw WireError(
        QStringLiteral("A stream chunk of %1 bytes is too long to send.").arg(payloadSize));
  }
  const QByteArray header = EncodeHeader(FrameType::Chunk, static_cast<std::uint32_t>(payloadSize));
  std::memcpy(frame, header.constData(), kHeaderSize);
  queue(frame, kHeaderSize + payloadSize, kQueueHighMark);
}

void FrameChannel::writeText(QStringView text) {
  if (text.size() <= kTextSliceChars) {
    write(FrameType::Text, text.toUtf8());
    return;
  }
  const qsizetype length = Utf8Size(text);
  if (length > static_cast<qsizetype>(kMaxTextBytes)) {
    throw WireError(QStringLiteral("A %1 of %2 bytes is too long to send.")
                        .arg(FrameTypeName(FrameType::Text))
                        .arg(length));
  }
  const QByteArray header = EncodeHeader(FrameType::Text, static_cast<std::uint32_t>(length));
  queue(header.constData(), kHeaderSize, kWholeFrameHighMark);
  ForEachUtf8Slice(text, kTextSliceChars, [this](const QByteArray& slice) {
    queue(slice.constData(), slice.size(), kWholeFrameHighMark);
  });
}

qsizetype FrameChannel::Utf8Size(QStringView text) {
  qsizetype size = 0;
  ForEachUtf8Slice(text, kTextSliceChars,
                   [&size](const QByteArray& slice) { size += slice.size(); });
  return size;
}

void FrameChannel::flush() {
  waitForOutput(0);
}

}  // namespace tresoria::wire
