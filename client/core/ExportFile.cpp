#include "client/core/ExportFile.h"

#include "common/Error.h"

namespace tresoria {

ExportFile::ExportFile(const QString& path) : file_(path) {
  if (!file_.open(QIODevice::WriteOnly) ||
      !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file_.errorString()));
  }
}

void ExportFile::commit() {
  if (!file_.commit()) {
    throw FileError(
        QStringLiteral("Cannot write \"%1\": %2").arg(file_.fileName(), file_.errorString()));
  }
}

}  // namespace tresoria
