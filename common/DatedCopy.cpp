#include "common/DatedCopy.h"

#include "common/Error.h"
#include "common/FileDescriptor.h"
#include "common/FileReplace.h"
#include "common/TemporaryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tresoria {

namespace {

QString SystemMessage() {
  return QString::fromLocal8Bit(std::strerror(errno));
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

// A file of its own with the bytes of `input` (from its start), flushed, under a
// temporary name in `target`'s folder; the caller names it.
std::unique_ptr<TemporaryFile> FlushedCopy(int input, const QString& target) {
  auto part = std::make_unique<TemporaryFile>(target);
  if (::lseek(input, 0, SEEK_SET) != 0 || !CopyContents(input, part->handle()) ||
      ::fsync(part->handle()) != 0) {
    const int error = errno;
    part.reset();
    errno = error;
    return nullptr;
  }
  return part;
}

// Gives the file `from` the name `to` (one folder), failing when `to` exists.
// A file system without the no-replace rename may still take a link, and the
// other way round; after a link the old name goes.
bool NameWithoutOverwrite(const QByteArray& from, const QByteArray& to) {
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  if (::link(from.constData(), to.constData()) != 0) {
    return false;
  }
  ::unlink(from.constData());
  return true;
}

}  // namespace

void CopyFileInto(const QString& source, TemporaryFile& target) {
  const FileDescriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
  if (!input.isOpen() || !CopyContents(input.get(), target.handle()) ||
      ::fsync(target.handle()) != 0) {
    throw FileError(
        QStringLiteral("Cannot write \"%1\": %2").arg(target.target(), SystemMessage()));
  }
}

QString BackupFolderFor(const QString& databasePath) {
  return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Tresoria"));
}

QString DatedCopyPath(const QString& databasePath, const QString& stamp) {
  return QDir(BackupFolderFor(databasePath))
      .filePath(QStringLiteral("TRESORIA_") + stamp + QStringLiteral(".DB3"));
}

void CheckDatedCopyPossible(const QString& database) {
  struct stat info {};
  if (::stat(QFile::encodeName(database).constData(), &info) != 0) {
    throw FileError(QStringLiteral("Cannot open \"%1\": %2").arg(database, SystemMessage()));
  }
}

QString NumberedCopyPath(const QString& firstChoice, int number) {
  if (number <= 1) {
    return firstChoice;
  }
  const QFileInfo first(firstChoice);
  const QString suffix = first.suffix();
  const QString base = first.completeBaseName() + QLatin1Char('_') + QString::number(number);
  return first.dir().filePath(suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix);
}

QString SaveDatedCopy(const QString& database, const QString& target) {
  // Far more than the replacements one stamp's two seconds can hold.
  constexpr int kMostNumbers = 10000;
  QString name = target;
  const auto cannotCreate = [&name] {
    return FileError(
        QStringLiteral("Cannot create the copy \"%1\": %2").arg(name, SystemMessage()));
  };
  int number = 1;
  const auto nextName = [&] {
    if (errno != EEXIST || number == kMostNumbers) {
      return false;
    }
    name = NumberedCopyPath(target, ++number);
    return true;
  };
  bool linked = false;
  while (!linked) {
    if (::link(QFile::encodeName(database).constData(), QFile::encodeName(name).constData()) == 0) {
      linked = true;
    } else if (LinkRefusedHere(errno)) {
      break;
    } else if (!nextName()) {
      throw cannotCreate();
    }
  }
  if (linked) {
    try {
      // Usually on disk long since; a file placed by hand may not be.
      SyncFile(name);
    } catch (const Error&) {
      ::unlink(QFile::encodeName(name).constData());
      throw;
    }
  } else {
    const FileDescriptor input(
        ::open(QFile::encodeName(database).constData(), O_RDONLY | O_CLOEXEC));
    if (!input.isOpen()) {
      throw FileError(QStringLiteral("Cannot open \"%1\": %2").arg(database, SystemMessage()));
    }
    // Complete and on disk before it takes the dated name.
    const std::unique_ptr<TemporaryFile> part = FlushedCopy(input.get(), target);
    if (part == nullptr) {
      throw cannotCreate();
    }
    while (!NameWithoutOverwrite(QFile::encodeName(part->fileName()), QFile::encodeName(name))) {
      if (!nextName()) {
        throw cannotCreate();
      }
    }
    part->keep();
  }
  try {
    SyncFolder(QFileInfo(name).absolutePath());
  } catch (const Error&) {
    ::unlink(QFile::encodeName(name).constData());
    throw;
  }
  return name;
}

}  // namespace tresoria
