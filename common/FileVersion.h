#pragma once

#include <QString>

namespace tresoria {

// A token that changes whenever the file does: device, inode, size and
// modification time. A replacement renamed in always has a new inode; a write
// in place moves the modification time. "" when the file cannot be read.
QString FileVersion(const QString& path);
QString FileVersion(int descriptor);

}  // namespace tresoria
