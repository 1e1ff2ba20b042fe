#include "DatedCopy.h"

#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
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
    if (started || (errno != EXDEV && errno != EINVAL && errno != ENOSYS &&
                    errno != EOPNOTSUPP && errno != EBADF)) {
      return false;
    }
    return CopyByReading(input, output);
  }
}

}  // namespace

QString BackupFolderFor(const QString& databasePath) {
  return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Tresoria"));
}

QString DatedCopyPath(const QString& databasePath, const QString& stamp) {
  return QDir(BackupFolderFor(databasePath))
      .filePath(QStringLiteral("TRESORIA_") + stamp + QStringLiteral(".DB3"));
}

UnflushedCopy::~UnflushedCopy() {
  if (descriptor_ >= 0) {
    discard();
  }
}

void UnflushedCopy::discard() {
  ::close(descriptor_);
  descriptor_ = -1;
  QFile::remove(path_);
}

void UnflushedCopy::flush() {
  if (descriptor_ < 0) {
    return;
  }
  if (::fsync(descriptor_) != 0) {
    const QString message =
        QStringLiteral("Cannot write the copy \"%1\": %2").arg(path_, SystemMessage());
    discard();
    throw db::DatabaseError(message);
  }
  ::close(descriptor_);
  descriptor_ = -1;
}

std::unique_ptr<UnflushedCopy> CopyWithoutFlush(const QString& source, const QString& target) {
  const int input = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (input < 0) {
    throw db::DatabaseError(QStringLiteral("Cannot open \"%1\": %2").arg(source, SystemMessage()));
  }
  // O_EXCL makes "never overwrite" a property of the open itself.
  const int output =
      ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (output < 0) {
    const QString message =
        QStringLiteral("Cannot create the copy \"%1\": %2").arg(target, SystemMessage());
    ::close(input);
    throw db::DatabaseError(message);
  }
  auto copy = std::make_unique<UnflushedCopy>(output, target);
  const bool copied = CopyContents(input, output);
  ::close(input);
  if (!copied) {
    throw db::DatabaseError(QStringLiteral("Cannot write the copy \"%1\"").arg(target));
  }
  return copy;
}

void CopyWithoutOverwrite(const QString& source, const QString& target) {
  CopyWithoutFlush(source, target)->flush();
}

}  // namespace tresoria::server
