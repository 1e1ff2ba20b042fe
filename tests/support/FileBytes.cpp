/*
 * Whole-file reads and writes for tests, each turning a failed open or a short write into
 * std::runtime_error naming the path, so a check never runs on empty bytes.
 */
#include "FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tresoria::test {

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("cannot read " + path.toStdString());
  }
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A short write counts as a failure too, so a file cut off on disk does not go unnoticed.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

}  // namespace tresoria::test
