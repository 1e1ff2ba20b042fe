#pragma once

// A connected socket whose peer has sent `bytes` and then closed: the frame
// reader runs on it exactly as on a network socket, without one.

#include <QAbstractSocket>
#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace tresoria::fuzz {

class BufferSocket : public QAbstractSocket {
 public:
  explicit BufferSocket(QByteArray bytes)
      : QAbstractSocket(TcpSocket, nullptr), bytes_(std::move(bytes)) {
    setOpenMode(QIODevice::ReadWrite | QIODevice::Unbuffered);
    setSocketState(ConnectedState);
  }

  qint64 bytesAvailable() const override { return bytes_.size() - at_; }
  qint64 bytesToWrite() const override { return 0; }
  bool waitForReadyRead(int) override {
    if (at_ < bytes_.size()) {
      return true;
    }
    setSocketError(RemoteHostClosedError);
    setSocketState(UnconnectedState);
    return false;
  }
  bool waitForBytesWritten(int) override { return true; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 size = std::min(maxSize, bytesAvailable());
    std::memcpy(data, bytes_.constData() + at_, static_cast<size_t>(size));
    at_ += size;
    return size;
  }
  qint64 writeData(const char*, qint64 size) override { return size; }

 private:
  QByteArray bytes_;
  qint64 at_ = 0;
};

}  // namespace tresoria::fuzz
