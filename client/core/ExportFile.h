#pragma once

#include "common/TemporaryFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace tresoria {

// A file that an export writes. It holds secrets in the clear, so only its
// owner may read it; it is written under a temporary name beside the chosen
// one and takes that name only at commit(), so a failed export never leaves a
// short file there. A write that fails keeps the system's reason: the
// device's error text names the file and the reason, e.g.
// "Cannot write "/x/a.csv": No space left on device".
class ExportFile {
 public:
  // Throws FileError when the file cannot be made.
  explicit ExportFile(const QString& path);
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  QIODevice& device() { return device_; }
  // Flushes, renames into place; throws FileError.
  void commit();

 private:
  // Gathers small writes into large ones; the first failure stays.
  class Device final : public QIODevice {
   public:
    explicit Device(TemporaryFile& file);
    bool isSequential() const override { return true; }
    // False once a write failed; errorString() says why.
    bool flushBuffer();

   protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

   private:
    TemporaryFile& file_;
    QByteArray buffer_;
    bool failed_ = false;
  };

  TemporaryFile file_;
  Device device_;
};

}  // namespace tresoria
