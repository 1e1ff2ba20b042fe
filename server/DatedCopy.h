#pragma once

#include <QString>

#include <memory>

namespace tresoria::server {

// The "Tresoria" folder beside the database and the dated copy's name in it.
QString BackupFolderFor(const QString& databasePath);
QString DatedCopyPath(const QString& databasePath, const QString& stamp);

// The database as it was when a put began, kept under its dated name.
//
// Where the file system allows, the dated name is a second link to the database's
// own file: a put replaces the database by renaming a new file over it, so the old
// file lives on, unchanged, under the dated name alone, and not one byte is copied
// or written again. Elsewhere the dated name gets a copy.
class DatedCopy {
 public:
  // Never overwrites an existing file. Throws db::DatabaseError with the message text.
  [[nodiscard]] static std::unique_ptr<DatedCopy> Save(const QString& database,
                                                       const QString& target);

  DatedCopy(const DatedCopy&) = delete;
  DatedCopy& operator=(const DatedCopy&) = delete;
  // A copy that never reached the disk is not kept.
  ~DatedCopy();

  // Puts the copy and its name on disk, as they must be before the database is
  // replaced. On failure removes the copy and throws db::DatabaseError.
  void flush();

  // For a put that left the database in place: a link would follow any later
  // change made to the database file in place, so the dated name gets a file of
  // its own. Best effort; the link holds the right bytes meanwhile.
  void separate() noexcept;

  bool isLink() const { return linked_; }

 private:
  DatedCopy(int descriptor, QString path, bool linked)
      : descriptor_(descriptor), path_(std::move(path)), linked_(linked) {}
  void discard();

  // The copy's own file, or for a link the database file it shares.
  int descriptor_;
  QString path_;
  bool linked_;
  bool flushed_ = false;
};

}  // namespace tresoria::server
