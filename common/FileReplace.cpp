/*
 * Wraps POSIX calls for durable replacement of files. SyncFile and SyncFolder share one
 * open-and-fsync helper, and MoveOver is a bare rename. ReplaceFile chains them, flushing the
 * source's bytes before the rename and the folder after it. TakeOwnerAndMode and KeepToOwner only
 * adjust permissions and never throw; the others throw FileError carrying the system's message.
 */
#include "common/FileReplace.h"

#include "common/Error.h"
#include "common/FileDescriptor.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tresoria {

namespace {

// Reads errno when called, so it must run before any other call that could change errno.
QString SystemError(const QString& what, const QString& path) {
  return QStringLiteral("%1 \"%2\": %3")
      .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

void SyncPath(const QString& path, int flags) {
  const FileDescriptor file(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC));
  if (!file.isOpen()) {
    throw FileError(SystemError(QStringLiteral("Cannot open"), path));
  }
  if (::fsync(file.get()) != 0) {
    throw FileError(SystemError(QStringLiteral("Cannot write to disk"), path));
  }
}

}  // namespace

void SyncFile(const QString& path) {
  SyncPath(path, O_RDONLY);
}

void SyncFolder(const QString& path) {
  SyncPath(path, O_RDONLY | O_DIRECTORY);
}

void TakeOwnerAndMode(const QString& original, int descriptor) noexcept {
  struct stat info {};
  if (::stat(QFile::encodeName(original).constData(), &info) != 0) {
    return;
  }
  ::fchmod(descriptor, info.st_mode & 07777);
  // Giving a file away needs the right to; without it the file stays the caller's.
  if (::fchown(descriptor, info.st_uid, info.st_gid) != 0 &&
      ::fchown(descriptor, static_cast<uid_t>(-1), info.st_gid) != 0) {
    return;  // the group is not ours to give either
  }
}

void KeepToOwner(const QString& path) noexcept {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) == 0 && info.st_uid == ::geteuid() &&
      (info.st_mode & 077) != 0) {
    ::chmod(name.constData(), info.st_mode & 07700);
  }
}

void MoveOver(const QString& source, const QString& target) {
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) !=
      0) {
    throw FileError(SystemError(QStringLiteral("Cannot replace"), target));
  }
}

void ReplaceFile(const QString& source, const QString& target) {
  SyncFile(source);
  MoveOver(source, target);
  SyncFolder(QFileInfo(target).absolutePath());
}

}  // namespace tresoria
