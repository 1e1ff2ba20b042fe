/*
 * Builds one text token from stat or fstat data, so a path and an open descriptor of the same file
 * give the same token. A failed call gives an empty string.
 */
#include "common/FileVersion.h"

#include <QFile>

#include <sys/stat.h>

namespace tresoria {

namespace {

QString VersionText(const struct stat& info) {
  // Device and inode are written in hex, then size, seconds, and nanoseconds padded to nine
  // digits, as in 803-1a2b-4096-12.000000042.
  return QStringLiteral("%1-%2-%3-%4.%5")
      .arg(static_cast<qulonglong>(info.st_dev), 0, 16)
      .arg(static_cast<qulonglong>(info.st_ino), 0, 16)
      .arg(static_cast<qlonglong>(info.st_size))
      .arg(static_cast<qlonglong>(info.st_mtim.tv_sec))
      .arg(static_cast<qlonglong>(info.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
}

}  // namespace

QString FileVersion(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? VersionText(info) : QString();
}

QString FileVersion(int descriptor) {
  struct stat info {};
  return ::fstat(descriptor, &info) == 0 ? VersionText(info) : QString();
}

}  // namespace tresoria
