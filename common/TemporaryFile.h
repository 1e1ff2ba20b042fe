#pragma once

// The files a write makes beside the file it is for. Each has a name of one
// pattern, "." + the target's name + ".tmp-" + six letters or digits, mode
// 0600, and is locked (flock) from its creation to its end, so that a later
// start can tell a file whose writer died from one still in use.

#include <QString>
#include <QStringList>

namespace tresoria {

class TemporaryFile {
 public:
  // A new, empty file beside `target`, open and locked. Throws FileError naming
  // `target`.
  explicit TemporaryFile(const QString& target);
  // Removes the file, and a journal SQLite left beside it, unless it was renamed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const QString& fileName() const { return name_; }
  const QString& target() const { return target_; }
  // The open descriptor, for writing and for its mode.
  int handle() const { return descriptor_; }

  // Writes all of `size` bytes at the descriptor's position. Throws FileError
  // naming the target, with the system's reason.
  void write(const char* data, qint64 size);
  // Flushes the file and renames it over `target` (in its folder) durably.
  // Throws FileError; the file stays for the destructor then.
  void replace(const QString& target);
  void replace() { replace(target_); }
  // The name now belongs to someone else (a rename made elsewhere): it is not removed.
  void keep() { kept_ = true; }
  // `replacement` was renamed over this file (replace(fileName())): this one
  // goes on with its descriptor and lock, so the name is never without one.
  void takeOver(TemporaryFile& replacement);

 private:
  bool stillOurs() const;

  QString target_;
  QString name_;
  int descriptor_ = -1;
  bool kept_ = false;
};

// Writes all of `size` bytes to `descriptor`, through short writes and
// interruptions. False with errno set on failure.
bool WriteAll(int descriptor, const char* data, qint64 size);

// The system's text for errno as it is now, e.g. "No space left on device".
QString SystemErrorText();

// Whether `fileName` (a name, no folder) is one a TemporaryFile or its SQLite
// journal takes, or one an older version left beside the wallet.
bool IsTemporaryFileName(const QString& fileName);

// Removes from `folder` (not its subfolders) the temporary files whose writer
// is gone: no process holds their lock. A file in use stays. Files of another
// owner, links and anything else stay too. Returns the names removed.
QStringList RemoveOrphanedTemporaryFiles(const QString& folder);

}  // namespace tresoria
