#pragma once

// Blocking frame input and output on a connected socket, for threads without an
// event loop. Waiting is done in short slices so that a stop request is seen
// soon; a peer that stays silent longer than the idle limit is given up.

#include "WireFrames.h"

#include <QByteArrayView>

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

  // Queues a frame; waits while too much is queued, so memory stays bounded.
  void write(FrameType type, QByteArrayView payload = {});
  void writeText(const QString& text);
  // Waits until everything queued has left.
  void flush();

  QAbstractSocket& socket() { return socket_; }

 private:
  void readExactly(char* target, qint64 size);
  void waitForInput();
  void waitForOutput(qint64 allowedQueued);
  void checkStop() const;

  QAbstractSocket& socket_;
  std::chrono::milliseconds idleLimit_;
  const std::atomic_bool* stopRequested_;
};

QString FrameTypeName(FrameType type);

}  // namespace tresoria::wire
