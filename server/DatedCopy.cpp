#include "DatedCopy.h"

#include "Database.h"
#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tresoria::server {

namespace {

QString SystemMessage() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

bool WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, static_cast<size_t>(size));
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      return false;
    }
    data += done;
    size -= done;
  }
  return true;
}

bool CopyByReading(int input, int output) {
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t got = ::read(input, block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      return true;
    }
    if (!WriteAll(output, block.data(), got)) {
      return false;
    }
  }
}

// Keeps the bytes in the kernel: a clone shares the blocks where the file system
// can, copy_file_range copies without passing them through this process. Either
// may be refused (other file systems, old kernels); then the plain loop.
bool CopyContents(int input, int output) {
  if (::ioctl(output, FICLONE, input) == 0) {
    return true;
  }
  bool started = false;
  for (;;) {
    const ssize_t done = ::copy_file_range(input, nullptr, output, nullptr, 1 << 30, 0);
    if (done > 0) {
      started = true;
      continue;
    }
    if (done == 0) {
      return true;
    }
    if (errno == EINTR) {
      continue;
    }
    if (started || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                    errno != EBADF)) {
      return false;
    }
    return CopyByReading(input, output);
  }
}

// Where a second link cannot be made, a copy can: the file system has no links,
// the folder is on another one, the link count is full, or the kernel forbids
// linking a file that another user owns.
bool LinkRefusedHere(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP ||
         error == ENOSYS;
}

bool SameFile(int descriptor, const QString& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 &&
         ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Copies from the start of `input` into a new file at `target` (O_EXCL: never
// over an existing one). Returns the new file's descriptor, or -1 with errno set.
int CopyInto(int input, const QString& target) {
  const int output =
      ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (output < 0) {
    return -1;
  }
  if (::lseek(input, 0, SEEK_SET) != 0 || !CopyContents(input, output)) {
    const int error = errno;
    ::close(output);
    ::unlink(QFile::encodeName(target).constData());
    errno = error;
    return -1;
  }
  return output;
}

}  // namespace

QString BackupFolderFor(const QString& databasePath) {
  return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Tresoria"));
}

QString DatedCopyPath(const QString& databasePath, const QString& stamp) {
  return QDir(BackupFolderFor(databasePath))
      .filePath(QStringLiteral("TRESORIA_") + stamp + QStringLiteral(".DB3"));
}

std::unique_ptr<DatedCopy> DatedCopy::Save(const QString& database, const QString& target) {
  const int input = ::open(QFile::encodeName(database).constData(), O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    throw db::DatabaseError(
        QStringLiteral("Cannot open \"%1\": %2").arg(database, SystemMessage()));
  }
  if (::link(QFile::encodeName(database).constData(), QFile::encodeName(target).constData()) == 0) {
    if (SameFile(input, target)) {
      return std::unique_ptr<DatedCopy>(new DatedCopy(input, target, true));
    }
    // The database was swapped between the open and the link: copy what was opened.
    ::unlink(QFile::encodeName(target).constData());
  } else if (!LinkRefusedHere(errno)) {
    const QString message =
        QStringLiteral("Cannot create the copy \"%1\": %2").arg(target, SystemMessage());
    ::close(input);
    throw db::DatabaseError(message);
  }
  const int output = CopyInto(input, target);
  const QString failure = SystemMessage();
  ::close(input);
  if (output < 0) {
    throw db::DatabaseError(
        QStringLiteral("Cannot create the copy \"%1\": %2").arg(target, failure));
  }
  return std::unique_ptr<DatedCopy>(new DatedCopy(output, target, false));
}

DatedCopy::~DatedCopy() {
  if (!flushed_) {
    discard();
  }
  if (descriptor_ >= 0) {
    ::close(descriptor_);
  }
}

void DatedCopy::discard() {
  QFile::remove(path_);
}

void DatedCopy::flush() {
  if (flushed_) {
    return;
  }
  if (::fsync(descriptor_) != 0) {
    const QString message =
        QStringLiteral("Cannot write the copy \"%1\": %2").arg(path_, SystemMessage());
    discard();
    throw db::DatabaseError(message);
  }
  try {
    SyncFolder(QFileInfo(path_).absolutePath());
  } catch (const db::DatabaseError&) {
    discard();
    throw;
  }
  flushed_ = true;
}

void DatedCopy::separate() noexcept {
  if (!linked_ || !flushed_) {
    return;
  }
  QTemporaryFile part(path_ + QStringLiteral(".XXXXXX"));
  if (!part.open()) {
    return;
  }
  // Asked while open: a file opened without a name gets its name here.
  const QString partName = part.fileName();
  if (partName.isEmpty() || ::lseek(descriptor_, 0, SEEK_SET) != 0 ||
      !CopyContents(descriptor_, part.handle()) || ::fsync(part.handle()) != 0) {
    return;
  }
  part.close();
  if (std::rename(QFile::encodeName(partName).constData(), QFile::encodeName(path_).constData()) !=
      0) {
    return;
  }
  part.setAutoRemove(false);
  linked_ = false;
  try {
    SyncFolder(QFileInfo(path_).absolutePath());
  } catch (const db::DatabaseError&) {
    // The rename is done; only its durability is left to the system.
  }
}

}  // namespace tresoria::server
