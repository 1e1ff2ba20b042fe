#include "server/ServerMethods.h"

#include "common/Database.h"
#include "common/DatedCopy.h"
#include "common/FileReplace.h"
#include "common/FileStamp.h"
#include "common/FileVersion.h"
#include "common/LocalDatabase.h"
#include "common/StreamCopy.h"
#include "common/wire/FileWriteback.h"
#include "common/wire/WireFrames.h"
#include "server/PageCheckThread.h"
#include "server/ServerContext.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <optional>
#include <vector>

namespace tresoria::server {

namespace {

QString MessageOf(const std::exception& error) {
  return QString::fromUtf8(error.what());
}

[[noreturn]] void CannotWrite() {
  throw FileError(QStringLiteral("Cannot write the received database: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

// Writes straight to the descriptor, so a refusal comes back with its cause
// (no space left, file too large) rather than through a buffer that forgets it.
void WriteAll(int descriptor, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t done = ::write(descriptor, data, static_cast<size_t>(size));
    if (done < 0) {
      if (errno == EINTR) {
        continue;
      }
      CannotWrite();
    }
    data += done;
    size -= done;
  }
}

// A temporary file in the database's folder, so that the replacement is one rename.
std::unique_ptr<QTemporaryFile> CreateReceiveFile(const QString& databasePath) {
  auto file = std::make_unique<QTemporaryFile>(
      QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral(".TRESORIA-put-XXXXXX")));
  if (!file->open()) {
    throw FileError(QStringLiteral("Cannot create a temporary file: %1").arg(file->errorString()));
  }
  return file;
}

// Receives the whole stream into `file`, in blocks, so memory stays bounded
// whatever the size. The disk starts writing while the bytes arrive; the flush
// before the rename still waits for all of it.
void Receive(const BlockReader& str, QTemporaryFile& file, wire::FileWriteback& writeback,
             std::int64_t limit, PageCheckThread& pages) {
  std::int64_t total = 0;
  qint64 got = 0;
  do {
    // One chunk's worth at a time: what has arrived is in the file, not held
    // back; the block then goes on to the page check.
    std::vector<char> block = pages.emptyBlock(kStreamBlockSize);
    got = str(block.data(), kStreamBlockSize);
    total += std::max<qint64>(got, 0);
    if (total > limit) {
      throw db::DatabaseError(
          QStringLiteral("The received database exceeds the limit of %1 bytes.").arg(limit));
    }
    if (got > 0) {
      WriteAll(file.handle(), block.data(), got);
      block.resize(static_cast<std::size_t>(got));
      pages.add(std::move(block));
    }
    writeback.written(got);
  } while (got == kStreamBlockSize);
}

}  // namespace

QString ServerMethods::EchoString(const QString& Value) const {
  return Value;
}

QString ServerMethods::ReverseString(const QString& Value) const {
  QString reversed = Value;
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

std::unique_ptr<QFile> ServerMethods::GetDatabase() const {
  context_.log.WriteLog(QStringLiteral("Get database from server."));
  auto file = std::make_unique<QFile>(context_.databasePath);
  if (!file->open(QIODevice::ReadOnly)) {
    throw MethodError(
        QStringLiteral("Cannot open \"%1\": %2").arg(context_.databasePath, file->errorString()));
  }
  return file;
}

QString ServerMethods::PutDatabase(const BlockReader& str, const CallEnd& callEnd) const {
  return Put(str, std::nullopt, callEnd).outcome;
}

QString ServerMethods::DatabaseVersion() const {
  return FileVersion(context_.databasePath);
}

auto ServerMethods::PutDatabaseIfVersion(const QString& expected, const BlockReader& str,
                                         const CallEnd& callEnd) const -> VersionedPut {
  return Put(str, expected, callEnd);
}

auto ServerMethods::Put(const BlockReader& str, const std::optional<QString>& expected,
                        const CallEnd& callEnd) const -> VersionedPut {
  VersionedPut result;
  try {
    const QString stamp = FileStampText(context_.clock->now().toLocalTime());
    context_.log.WriteLog(QStringLiteral("Put database to server."));
    const QString folder = BackupFolderFor(context_.databasePath);
    if (!QDir().mkpath(folder)) {
      throw FileError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    }
    CheckDatedCopyPossible(context_.databasePath);

    // Receiving, checking and flushing run side by side with other puts: one slow
    // sender holds up nobody. Only the last step is one put at a time, so each
    // dated copy holds the very file that its put replaces.
    // Each page is authenticated as it arrives, while the next one is on its way.
    PageCheckThread pages(context_.passphrase, &context_.keys);
    const std::unique_ptr<QTemporaryFile> received = CreateReceiveFile(context_.databasePath);
    wire::FileWriteback writeback(received->handle());
    Receive(str, *received, writeback, context_.limits.maxDatabaseBytes, pages);
    if (callEnd) {
      callEnd();
    }
    // The disk writes the last blocks while the file is checked.
    auto flushed = std::async(std::launch::async, [descriptor = received->handle()] {
      return ::fsync(descriptor) == 0 ? 0 : errno;
    });
    db::CheckWholeDatabase(received->fileName(), context_.passphrase, pages.finish());
    // A write the early flushes saw fail is reported to them alone.
    int error = flushed.get();
    if (error == 0) {
      error = writeback.finish();
    }
    if (error != 0) {
      errno = error;
      CannotWrite();
    }
    const std::lock_guard lock(context_.putLock);
    if (expected) {
      const QString current = FileVersion(context_.databasePath);
      if (current != *expected) {
        context_.log.WriteLog(
            QStringLiteral("Put refused: the database changed since the "
                           "client's last get or put."));
        return {QString::fromLatin1(wire::kVersionChanged), current};
      }
    }
    const QString copy =
        SaveDatedCopy(context_.databasePath, DatedCopyPath(context_.databasePath, stamp));
    context_.log.WriteLog(QStringLiteral("Old database saved to: ") + copy);
    TakeOwnerAndMode(context_.databasePath, received->handle());
    try {
      MoveOver(received->fileName(), context_.databasePath);
    } catch (const Error&) {
      // Nothing was replaced, so there is nothing to keep a copy of.
      QFile::remove(copy);
      throw;
    }
    received->setAutoRemove(false);
    result.version = FileVersion(received->handle());
    try {
      SyncFolder(QFileInfo(context_.databasePath).absolutePath());
    } catch (const Error& error) {
      // The new file is in place and on disk; only the rename may not survive a
      // power loss. Telling the client the put failed would be untrue.
      context_.log.WriteLog(error.text());
    }
  } catch (const std::exception& error) {
    const QString message = MessageOf(error);
    context_.log.WriteLog(QStringLiteral("Put failed: ") + message);
    return {message, QString()};
  }
  return result;
}

QStringList RemoveStalePutFiles(const QString& databasePath) {
  static const QRegularExpression ours(
      QStringLiteral("^\\.TRESORIA-put-[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
  const QDir folder = QFileInfo(databasePath).absoluteDir();
  QStringList removed;
  for (const QFileInfo& entry :
       folder.entryInfoList({QStringLiteral(".TRESORIA-put-*")}, QDir::Files | QDir::Hidden)) {
    if (!entry.isSymLink() && ours.match(entry.fileName()).hasMatch() &&
        QFile::remove(entry.filePath())) {
      removed << entry.fileName();
    }
  }
  return removed;
}

}  // namespace tresoria::server
