/*
 * Recognises unencrypted SQLite files by their header and turns one into an encrypted file. A
 * plain connection attaches a keyed temporary file beside it and exports everything into it. A
 * keyed read-only connection then counts the copy's schema objects against the original's count,
 * and only a match lets the temporary file replace the plain one.
 */
#include "common/EncryptionTool.h"

#include "common/Database.h"
#include "common/FileReplace.h"
#include "common/TemporaryFile.h"

#include <QFile>
#include <QFileInfo>

namespace tresoria::db {

namespace {

constexpr char kPlainHeader[] = "SQLite format 3";  // followed by a NUL byte

int SchemaObjectCount(Connection& connection) {
  Statement count(connection, QStringLiteral("SELECT count(*) FROM sqlite_master"));
  count.next();
  return static_cast<int>(count.integer(0));
}

}  // namespace

bool IsPlainDatabaseFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  const QByteArray head = file.read(sizeof kPlainHeader);
  // An empty read, as from a zero-length file, counts as plain; a header read only in part does
  // not.
  return head.isEmpty() || head == QByteArray(kPlainHeader, sizeof kPlainHeader);
}

void EncryptInPlace(const QString& path, const QString& passphrase, TemporaryFile* heldAs) {
  if (QFileInfo(path).size() == 0) {
    return;  // nothing to keep: the first keyed write encrypts it
  }
  TemporaryFile encrypted(path);

  int objects = 0;
  {
    Connection plain;
    plain.openPlain(path, Connection::Mode::ReadWrite);
    objects = SchemaObjectCount(plain);
    // With SQLCipher 4 or later the attached copy is written with version 3 settings, so a
    // connection built on version 3 can open it too.
    if (plain.cipherMajorVersion() >= 4) {
      plain.exec(QStringLiteral("PRAGMA cipher_default_compatibility = 3"));
    }
    Statement attach(plain, QStringLiteral("ATTACH DATABASE :file AS encrypted KEY :key"));
    attach.bind(QStringLiteral("file"), encrypted.fileName())
        .bind(QStringLiteral("key"), passphrase)
        .exec();
    // Under the test cost the copy takes the same reduced rounds that open() will use to read it.
    if (KeyIterations() != kStandardKeyIterations) {
      plain.exec(QStringLiteral("PRAGMA encrypted.kdf_iter = %1").arg(KeyIterations()));
    }
    plain.exec(QStringLiteral("SELECT sqlcipher_export('encrypted')"));
    plain.exec(QStringLiteral("DETACH DATABASE encrypted"));
  }

  Connection check;
  check.open(encrypted.fileName(), passphrase, Connection::Mode::ReadOnly);
  const int copied = SchemaObjectCount(check);
  check.close();
  if (copied != objects) {
    throw DatabaseError(
        QStringLiteral("The encrypted copy of \"%1\" is incomplete; the file was left as it was.")
            .arg(path));
  }
  encrypted.replace();
  if (heldAs != nullptr) {
    heldAs->takeOver(encrypted);
  }
}

}  // namespace tresoria::db
