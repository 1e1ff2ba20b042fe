#pragma once

// The server's INI file as both the server and its configurator name it: the
// file, its sections and keys, and how a whole number in it reads.

#include <QString>

#include <optional>

namespace tresoria {

inline constexpr auto kServerIniFileName = "TresoriaServer.ini";
inline constexpr auto kDatabaseSection = "DATABASEPATH";
inline constexpr auto kPathKey = "PATH";
inline constexpr auto kServerSection = "SERVER";
inline constexpr auto kPortKey = "DSPORT";
// Optional: the one address to listen on; missing or empty, every address.
inline constexpr auto kBindAddressKey = "BINDADDRESS";
inline constexpr int kDefaultPort = 21100;

// The INI file in `folder`, found without regard to letter case: the
// configurator of old wrote "TresoriaServer.INI". When there is none, the path
// `newName` would have.
QString FindServerIniFile(const QString& folder,
                          const QString& newName = QString::fromLatin1(kServerIniFileName));

// A whole number as the INI's readers take it: an optional sign, then ASCII
// digits only, within the range of an int.
std::optional<int> IniInteger(const QString& text);

// Whether `text` is an address BINDADDRESS takes: an IPv4 address in four
// dotted numbers or an IPv6 address, numbers only (no host name).
bool IsBindAddress(const QString& text);

}  // namespace tresoria
