#pragma once

#include <QString>

namespace tresoria {
class TemporaryFile;
}

namespace tresoria::db {

// True for a file that SQLite can read without a key, or an empty file.
bool IsPlainDatabaseFile(const QString& path);

// Encrypts a plain file in place, keeping its data: the encrypted copy is written
// to a temporary file beside it, proven to open with the pass phrase, and only
// then renamed over the plain file. On failure the plain file stays as it was.
// When the plain file is itself a temporary file of ours, `heldAs`, that one
// goes on with the encrypted file's lock.
void EncryptInPlace(const QString& path, const QString& passphrase,
                    TemporaryFile* heldAs = nullptr);

}  // namespace tresoria::db
