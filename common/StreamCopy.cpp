/*
 * Copies everything `source` still yields into the in-memory buffer `memory`, replacing its old
 * contents and opening it read-write first if it is closed. The copy goes through a reused heap
 * block of kStreamBlockSize bytes.
 */
#include "common/StreamCopy.h"

#include <QBuffer>

#include <vector>

namespace tresoria {

void CopyStreamToMemory(QIODevice& source, QBuffer& memory, bool rewind) {
  std::vector<char> block(kStreamBlockSize);
  if (!memory.isOpen() && !memory.open(QIODevice::ReadWrite)) {
    throw StreamError(QStringLiteral("Cannot open the memory stream."));
  }
  memory.buffer().clear();
  memory.seek(0);
  qint64 read = 0;
  do {
    read = source.read(block.data(), kStreamBlockSize);
    if (read < 0) {
      throw StreamError(QStringLiteral("Stream read error: %1").arg(source.errorString()));
    }
    if (read > 0 && memory.write(block.data(), read) != read) {
      throw StreamError(QStringLiteral("Stream write error: %1").arg(memory.errorString()));
    }
  } while (read == kStreamBlockSize);
  if (rewind) {
    memory.seek(0);
  }
}

}  // namespace tresoria
