#pragma once

#include <QString>

namespace tresoria {

inline constexpr auto kKeyFileName = "TRESORIA.KEY";

// The key file that lies beside a database file.
QString KeyFilePathFor(const QString& databasePath);

// Reads the database pass phrase from the key file beside `databasePath`.
// A missing key file is created with a fresh random pass phrase (mode 0600), but
// only while there is no database yet or the one there is still plain: an
// encrypted database without its key is an error, never a reason for a new key.
// Errors throw tresoria::FileError with a text fit to show.
QString ReadOrCreatePassphrase(const QString& databasePath);

// Reads the pass phrase of an existing deployment; never creates a key.
QString ReadPassphrase(const QString& databasePath);

// A random pass phrase of 23 characters from letters and digits.
QString GeneratePassphrase();

}  // namespace tresoria
