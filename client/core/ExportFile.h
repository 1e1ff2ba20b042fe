#pragma once

#include <QSaveFile>
#include <QString>

namespace tresoria {

// A file that an export writes. It holds secrets in the clear, so only its
// owner may read it; it is written under a temporary name beside the chosen
// one and takes that name only at commit(), so a failed export never leaves a
// short file there.
class ExportFile {
 public:
  // Throws FileError when the file cannot be made.
  explicit ExportFile(const QString& path);
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  QIODevice& device() { return file_; }
  // Flushes, renames into place; throws FileError.
  void commit();

 private:
  QSaveFile file_;
};

}  // namespace tresoria
