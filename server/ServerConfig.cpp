/*
 * Reads the server's ini file and checks it in order, throwing ConfigError at the first failure
 * with a text that names the ini path.
 */
#include "server/ServerConfig.h"

#include "ini/IniFile.h"
#include "ini/ServerIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tresoria::server {

namespace {

// The journal gets the text and the path, and the log gets the same after "Error! ".
[[noreturn]] void Fail(const QString& text, const QString& iniPath) {
  throw ConfigError(text + iniPath, QStringLiteral("Error! ") + text + iniPath);
}

}  // namespace

ServerConfig ReadServerConfig(const QString& iniPath) {
  if (!QFileInfo(iniPath).isFile()) {
    // The first check requires the path to name an existing regular file, not a folder.
    Fail(QStringLiteral("Липсва ini файл: "), iniPath);
  }
  QFile file(iniPath);
  if (!file.open(QIODevice::ReadOnly)) {
    const QString message =
        QStringLiteral("Cannot read \"%1\": %2").arg(iniPath, file.errorString());
    // This message is built here rather than through Fail, because the OS reason follows the path.
    throw ConfigError(message, QStringLiteral("Error! ") + message);
  }
  const IniFile ini = IniFile::Parse(file.readAll());
  if (!ini.hasSection(QString::fromLatin1(kDatabaseSection))) {
    Fail(QStringLiteral("Incorrect DATABASEPATH section in ini file: "), iniPath);
  }
  ServerConfig config;
  config.databasePath =
      ini.value(QString::fromLatin1(kDatabaseSection), QString::fromLatin1(kPathKey))
          .value_or(QString());
  if (config.databasePath.isEmpty()) {
    Fail(QStringLiteral("Incorrect PATH in DATABASEPATH section in ini file: "), iniPath);
  }
  if (!ini.hasSection(QString::fromLatin1(kServerSection))) {
    Fail(QStringLiteral("Incorrect SERVER section in ini file: "), iniPath);
  }
  const QString port = ini.value(QString::fromLatin1(kServerSection), QString::fromLatin1(kPortKey))
                           .value_or(QString());
  const std::optional<int> number = IniInteger(port);
  config.port = number.value_or(0);
  if (!number) {
    Fail(QStringLiteral("Incorrect DSPORT in SERVER section in ini file: "), iniPath);
  }
  config.bindAddress =
      ini.value(QString::fromLatin1(kServerSection), QString::fromLatin1(kBindAddressKey))
          .value_or(QString());
  // An empty address is allowed and means every address; any other address must pass
  // IsBindAddress.
  if (!config.bindAddress.isEmpty() && !IsBindAddress(config.bindAddress)) {
    Fail(QStringLiteral("Incorrect BINDADDRESS in SERVER section in ini file: "), iniPath);
  }
  return config;
}

}  // namespace tresoria::server
