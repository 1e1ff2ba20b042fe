#pragma once

// The settings the configurator edits in the server's INI file: where the
// database lies, which port the server listens on, and on which address.

#include <QString>

namespace tresoria::configurator {

// What the edits show for a missing file or key: a portable server's default;
// an installed one's is kInstalledDatabasePath, where its service may write.
inline constexpr auto kDefaultDatabasePath = "/srv/tresoria/TRESORIA.DB3";

struct IniValues {
  QString databasePath;
  QString port;         // as the port edit shows it
  QString bindAddress;  // empty: every address
};

// The values of the file at `iniPath`; the default of each one that is
// missing or, for the port, not a whole number.
IniValues ReadIniValues(const QString& iniPath, const QString& defaultDatabasePath =
                                                    QString::fromLatin1(kDefaultDatabasePath));

// True unless `text` is a whole number from 1 to 65535.
bool InvalidPort(const QString& text);

// Writes the values into the file, keeping every other section, key, comment
// and line; a missing file, section or key is made, but for an empty bind
// address, which is written only over one the file has. Nothing is written
// unless all can be: a port that is no whole number, a bind address that is
// not an IP address or a value of more than one line throws tresoria::Error
// first. The file is replaced in one rename and keeps its mode and owner.
// Throws tresoria::Error (FileError for the file).
void WriteIniValues(const QString& iniPath, const QString& databasePath, const QString& port,
                    const QString& bindAddress = {});

}  // namespace tresoria::configurator
