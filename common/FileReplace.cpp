#include "FileReplace.h"

#include "Database.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tresoria {

namespace {

QString SystemError(const QString& what, const QString& path) {
  return QStringLiteral("%1 \"%2\": %3")
      .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

void SyncPath(const QString& path, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
  if (fd < 0) {
    throw db::DatabaseError(SystemError(QStringLiteral("Cannot open"), path));
  }
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) {
    throw db::DatabaseError(SystemError(QStringLiteral("Cannot write to disk"), path));
  }
}

}  // namespace

void SyncFile(const QString& path) {
  SyncPath(path, O_RDONLY);
}

void SyncFolder(const QString& path) {
  SyncPath(path, O_RDONLY | O_DIRECTORY);
}

void ReplaceFile(const QString& source, const QString& target) {
  SyncFile(source);
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) !=
      0) {
    throw db::DatabaseError(SystemError(QStringLiteral("Cannot replace"), target));
  }
  SyncFolder(QFileInfo(target).absolutePath());
}

}  // namespace tresoria
