#pragma once

#include <QString>

#include <memory>

namespace tresoria::server {

// The "Tresoria" folder beside the database and the dated copy's name in it.
QString BackupFolderFor(const QString& databasePath);
QString DatedCopyPath(const QString& databasePath, const QString& stamp);

// A copy that is complete but perhaps not yet on disk. Until flush() succeeds the
// copy is not kept: destroying it unflushed removes the file.
class UnflushedCopy {
 public:
  UnflushedCopy(int descriptor, QString path) : descriptor_(descriptor), path_(std::move(path)) {}
  UnflushedCopy(const UnflushedCopy&) = delete;
  UnflushedCopy& operator=(const UnflushedCopy&) = delete;
  ~UnflushedCopy();

  // Throws db::DatabaseError with the message text, after removing the file.
  void flush();

 private:
  void discard();

  int descriptor_;
  QString path_;
};

// Copies `source` to `target`, never overwriting an existing file, and leaves
// the flush to the caller so that it can overlap other work. Throws
// db::DatabaseError with the message text.
[[nodiscard]] std::unique_ptr<UnflushedCopy> CopyWithoutFlush(const QString& source,
                                                              const QString& target);

// Copies and flushes; never overwrites an existing file.
void CopyWithoutOverwrite(const QString& source, const QString& target);

}  // namespace tresoria::server
