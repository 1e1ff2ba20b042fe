/*
 * Gathers an export's writes in memory and passes them to a temporary file in blocks of at least
 * 64 KiB. commit() flushes what is left before it calls replace(), so a failed write surfaces
 * there as FileError carrying the device's error text.
 */
#include "client/core/ExportFile.h"

#include "common/Error.h"

namespace tresoria {

namespace {

constexpr qint64 kBufferBytes = 1 << 16;

}  // namespace

ExportFile::Device::Device(TemporaryFile& file) : file_(file) {
  buffer_.reserve(kBufferBytes);
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool ExportFile::Device::flushBuffer() {
  if (!failed_ && !buffer_.isEmpty()) {
    try {
      file_.write(buffer_.constData(), buffer_.size());
    } catch (const FileError& error) {
      failed_ = true;
      setErrorString(error.text());
    }
    // The buffer is cleared even after a failure, so failed bytes are dropped, not retried.
    buffer_.clear();
  }
  return !failed_;
}

qint64 ExportFile::Device::writeData(const char* data, qint64 size) {
  if (failed_) {
    return -1;
  }
  buffer_.append(data, size);
  // One large write is appended whole, so a flush may be bigger than 64 KiB.
  if (buffer_.size() >= kBufferBytes && !flushBuffer()) {
    return -1;
  }
  return size;
}

ExportFile::ExportFile(const QString& path) : file_(path), device_(file_) {}

void ExportFile::commit() {
  if (!device_.flushBuffer()) {
    throw FileError(device_.errorString());
  }
  file_.replace();
}

}  // namespace tresoria
