#pragma once

// The remote-callable class: what an authenticated client may call by the name
// "TTresoriaServerMethods." + method. Holds nothing, so every call stands alone.

#include "common/Error.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tresoria::server {

struct ServerContext;

// Reads up to `size` bytes; only the last read of a stream returns fewer.
using BlockReader = std::function<qint64(char* target, qint64 size)>;

class ServerMethods {
 public:
  explicit ServerMethods(ServerContext& context) : context_(context) {}

  QString EchoString(const QString& Value) const;
  // Reverses the UTF-16 code units, surrogate pairs included.
  QString ReverseString(const QString& Value) const;

  // The database file, open for reading at position 0. It keeps what it had when
  // opened even if a put replaces the file meanwhile. Throws MethodError.
  std::unique_ptr<QFile> GetDatabase() const;

  // Runs once a put's stream has been read whole: reads the rest of the call,
  // throwing when it does not end as a call must. Only a call that ended may
  // replace the database.
  using CallEnd = std::function<void()>;

  // Keeps a dated copy of the database, receives `str` into a temporary file
  // beside it, checks that the result is a whole database of ours and only then
  // puts it in place. Returns "" or the error text (also logged); never throws.
  QString PutDatabase(const BlockReader& str, const CallEnd& callEnd = {}) const;

  // The version of the database file (FileVersion); a put renames a new file
  // in, so every put changes it. "" when there is no file.
  QString DatabaseVersion() const;

  // What a put that compares versions gives back.
  struct VersionedPut {
    QString outcome;  // "", wire::kVersionChanged, or the error text
    QString version;  // the file's version after the put (or the refusal)
  };
  // PutDatabase, but the file is replaced only while its version is still
  // `expected`: the comparison and the rename happen under the put lock, so no
  // other put slips in between. A refused put changes nothing and keeps no
  // dated copy.
  VersionedPut PutDatabaseIfVersion(const QString& expected, const BlockReader& str,
                                    const CallEnd& callEnd = {}) const;

 private:
  VersionedPut Put(const BlockReader& str, const std::optional<QString>& expected,
                   const CallEnd& callEnd) const;

  ServerContext& context_;
};

// Removes what puts cut short left in the database's folder: their temporary
// files (".TRESORIA-put-" and six characters) and the journals beside them,
// nothing else. Returns the names removed.
QStringList RemoveStalePutFiles(const QString& databasePath);

class MethodError : public Error {
 public:
  using Error::Error;
};

}  // namespace tresoria::server
