#pragma once

#include <QString>

namespace tresoria::db {

// The cipher name under which the database files are written.
inline constexpr auto kDatabaseCipher = "aes-256";

// Tells which cipher is in force for the file at `path` under `passphrase`:
// "aes-256" for a file that opens with the pass phrase, an empty text for a
// plain (or empty) file. A file that is neither throws the engine's error.
QString CipherInForce(const QString& path, const QString& passphrase);

// True for a file that SQLite can read without a key, or an empty file.
bool IsPlainDatabaseFile(const QString& path);

// Encrypts a plain file in place, keeping its data: the encrypted copy is written
// to a temporary file beside it, proven to open with the pass phrase, and only
// then renamed over the plain file. On failure the plain file stays as it was.
void EncryptInPlace(const QString& path, const QString& passphrase);

}  // namespace tresoria::db
