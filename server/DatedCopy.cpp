#include "DatedCopy.h"

#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tresoria::server {

namespace {

QString SystemMessage() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString BackupFolderFor(const QString& databasePath) {
  return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("Tresoria"));
}

QString DatedCopyPath(const QString& databasePath, const QString& stamp) {
  return QDir(BackupFolderFor(databasePath))
      .filePath(QStringLiteral("TRESORIA_") + stamp + QStringLiteral(".DB3"));
}

void CopyWithoutOverwrite(const QString& source, const QString& target) {
  QFile input(source);
  if (!input.open(QIODevice::ReadOnly)) {
    throw db::DatabaseError(
        QStringLiteral("Cannot open \"%1\": %2").arg(source, input.errorString()));
  }
  // O_EXCL makes "never overwrite" a property of the open itself.
  const int fd =
      ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw db::DatabaseError(
        QStringLiteral("Cannot create the copy \"%1\": %2").arg(target, SystemMessage()));
  }
  QFile output;
  output.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
  std::vector<char> block(1 << 20);
  bool ok = true;
  for (;;) {
    const qint64 got = input.read(block.data(), static_cast<qint64>(block.size()));
    if (got < 0 || (got > 0 && output.write(block.data(), got) != got)) {
      ok = false;
      break;
    }
    if (got == 0) {
      break;
    }
  }
  ok = ok && output.flush() && ::fsync(output.handle()) == 0;
  if (!ok) {
    const QString message = QStringLiteral("Cannot write the copy \"%1\"").arg(target);
    output.close();
    QFile::remove(target);
    throw db::DatabaseError(message);
  }
}

}  // namespace tresoria::server
