#pragma once

// Blocking frame input and output on a connected socket, for threads without an
// event loop. Waiting is done in short slices so that a stop request is seen
// soon; a peer that stays silent longer than the idle limit is given up.

#include "common/wire/WireFrames.h"

#include <QByteArrayView>
#include <QDeadlineTimer>

#include <atomic>
#include <chrono>

class QAbstractSocket;

namespace tresoria::wire {

class FrameChannel {
 public:
  FrameChannel(QAbstractSocket& socket, std::chrono::milliseconds idleLimit,
               const std::atomic_bool* stopRequested = nullptr);

  // Throws WireError when the peer closes, stays silent too long, or sends a
  // frame of unknown type or beyond its type's limit.
  Frame read();
  // Reads one frame and insists on its type.
  Frame expect(FrameType type);
  // expect(FrameType::Text) as its text, decoded slice by slice: its UTF-8 and
  // its characters are never both in memory whole.
  QString expectText();
  // The header alone, checked against its type's limit; the caller then reads
  // exactly `length` payload bytes with readPayload, in as many pieces as it likes.
  struct Header {
    FrameType type;
    std::uint32_t length;
  };
  Header readHeader();
  void readPayload(char* target, qint64 size) { readExactly(target, size); }

  // Queues a frame; waits while too much is queued, so memory stays bounded.
  void write(FrameType type, QByteArrayView payload = {});
  // The same for a chunk whose payload already follows kHeaderSize free bytes at
  // `frame`, which this fills: the frame goes out without another copy.
  void writeChunk(char* frame, qint64 payloadSize);
  // A text frame, whatever its size, without its UTF-8 in memory whole.
  void writeText(QStringView text);
  // The UTF-8 size of `text`, as writeText sends it.
  static qsizetype Utf8Size(QStringView text);
  // Waits until everything queued has left.
  void flush();

  QAbstractSocket& socket() { return socket_; }

  // While `flag` is set and true, every wait ends in TransferCancelled; none: no
  // flag. Checked at least every 200 ms, also while the peer is silent.
  void setCancelFlag(const std::atomic_bool* flag) { cancelRequested_ = flag; }
  // Replaces the stop flag given at construction; none: waits are not stopped.
  void setStopFlag(const std::atomic_bool* flag) { stopRequested_ = flag; }
  const std::atomic_bool* stopFlag() const { return stopRequested_; }

  // Reading fails once `deadline` has passed, however steadily bytes trickle in.
  void setReadDeadline(QDeadlineTimer deadline) { readDeadline_ = deadline; }

 private:
  void readExactly(char* target, qint64 size);
  // `frame` when it has `type`; otherwise throws what its type tells.
  static Frame checked(Frame frame, FrameType type);
  void waitForInput();
  // Waits whenever more than `highMark` is queued, until a quarter of it is left.
  void queue(const char* frame, qint64 size, qint64 highMark);
  void waitForOutput(qint64 allowedQueued);
  void checkStop() const;

  QAbstractSocket& socket_;
  std::chrono::milliseconds idleLimit_;
  const std::atomic_bool* stopRequested_;
  const std::atomic_bool* cancelRequested_ = nullptr;
  QByteArray scratch_;
  QDeadlineTimer readDeadline_{QDeadlineTimer::Forever};
};

QString FrameTypeName(FrameType type);

}  // namespace tresoria::wire
