#include "common/TemporaryFile.h"

#include "common/Error.h"
#include "common/FileDescriptor.h"
#include "common/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tresoria {

namespace {

constexpr auto kMarker = ".tmp-";
constexpr int kRandomLength = 6;
constexpr auto kJournalSuffix = "-journal";

QString RandomPart() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QString part;
  for (int i = 0; i < kRandomLength; ++i) {
    part += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
  }
  return part;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file at `path` is the one open at `descriptor`.
bool NamesDescriptor(const QByteArray& path, int descriptor) {
  struct stat named {};
  struct stat open {};
  return ::lstat(path.constData(), &named) == 0 && ::fstat(descriptor, &open) == 0 &&
         SameFile(named, open);
}

QString CannotWrite(const QString& target) {
  return QStringLiteral("Cannot write \"%1\": %2").arg(target, SystemErrorText());
}

// Removes a regular file of ours at `path`; nothing else.
void RemoveIfOurs(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_uid == ::geteuid()) {
    ::unlink(path.constData());
  }
}

// Removes the temporary file at `path` when no process holds its lock: the
// lock is taken here and held while the name is removed, so a writer that
// starts meanwhile finds its name gone and takes another.
bool RemoveIfOrphaned(const QByteArray& path) {
  const FileDescriptor file(
      ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
      !NamesDescriptor(path, file.get())) {
    return false;
  }
  RemoveIfOurs(path + kJournalSuffix);
  return ::unlink(path.constData()) == 0;
}

}  // namespace

TemporaryFile::TemporaryFile(const QString& target) : target_(target) {
  const QFileInfo info(target);
  const QString prefix =
      info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QLatin1String(kMarker));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = prefix + RandomPart();
    const QByteArray encoded = QFile::encodeName(name);
    FileDescriptor file(
        ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen()) {
      if (errno == EEXIST) {
        continue;
      }
      throw FileError(CannotWrite(target));
    }
    if (::flock(file.get(), LOCK_EX) != 0) {
      const QString why = CannotWrite(target);
      ::unlink(encoded.constData());
      throw FileError(why);
    }
    // A sweep may have taken the file between its creation and the lock.
    if (!NamesDescriptor(encoded, file.get())) {
      continue;
    }
    name_ = name;
    descriptor_ = file.release();
    return;
  }
  errno = EEXIST;
  throw FileError(CannotWrite(target));
}

TemporaryFile::~TemporaryFile() {
  if (!kept_ && stillOurs()) {
    const QByteArray name = QFile::encodeName(name_);
    RemoveIfOurs(name + kJournalSuffix);
    ::unlink(name.constData());
  }
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

void TemporaryFile::takeOver(TemporaryFile& replacement) {
  ::close(descriptor_);
  descriptor_ = std::exchange(replacement.descriptor_, -1);
  replacement.kept_ = true;
}

bool TemporaryFile::stillOurs() const {
  return NamesDescriptor(QFile::encodeName(name_), descriptor_);
}

void TemporaryFile::write(const char* data, qint64 size) {
  if (!WriteAll(descriptor_, data, size)) {
    throw FileError(CannotWrite(target_));
  }
}

void TemporaryFile::replace(const QString& target) {
  if (::fsync(descriptor_) != 0) {
    throw FileError(CannotWrite(target));
  }
  MoveOver(name_, target);
  kept_ = true;
  SyncFolder(QFileInfo(target).absolutePath());
}

bool WriteAll(int descriptor, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, static_cast<size_t>(size));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return false;
    }
    if (written == 0) {
      errno = EIO;  // never for a file; no endless loop should it happen
      return false;
    }
    // A short write says nothing of why; the next one does.
    data += written;
    size -= written;
  }
  return true;
}

QString SystemErrorText() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

bool IsTemporaryFileName(const QString& fileName) {
  static const QRegularExpression pattern(QStringLiteral(
      // Ours, and the names older versions gave a wallet's temporary copies.
      "^(\\..+\\.tmp-[A-Za-z0-9]{6}|\\.TRESORIA\\.DB3\\.[A-Za-z0-9]{6})(-journal)?$"));
  return pattern.match(fileName).hasMatch();
}

QStringList RemoveOrphanedTemporaryFiles(const QString& folder) {
  QStringList removed;
  const QDir dir(folder);
  const QStringList names =
      dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    if (!IsTemporaryFileName(name) || removed.contains(name)) {
      continue;
    }
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    if (name.endsWith(QLatin1String(kJournalSuffix))) {
      // A journal goes with its file; alone, its file is gone and it is of no use.
      const QByteArray owner = path.chopped(int(std::strlen(kJournalSuffix)));
      struct stat info {};
      if (::lstat(owner.constData(), &info) != 0 && errno == ENOENT) {
        RemoveIfOurs(path);
        if (!QFileInfo::exists(dir.filePath(name))) {
          removed << name;
        }
      }
      continue;
    }
    if (RemoveIfOrphaned(path)) {
      removed << name;
      const QString journal = name + QLatin1String(kJournalSuffix);
      if (names.contains(journal) && !QFileInfo::exists(dir.filePath(journal))) {
        removed << journal;
      }
    }
  }
  return removed;
}

}  // namespace tresoria
