#pragma once

// Whole files as bytes, for the suites that check what lands on disk.

#include <QByteArray>
#include <QString>

namespace tresoria::test {

// Throws std::runtime_error when the file cannot be read.
QByteArray ReadBytes(const QString& path);
// Creates missing folders; throws std::runtime_error when the file cannot be written.
void WriteBytes(const QString& path, const QByteArray& data);

}  // namespace tresoria::test
