#include "ServerConfig.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tresoria::server {

namespace {

[[noreturn]] void Fail(const QString& text, const QString& iniPath) {
  throw ConfigError(text + iniPath, QStringLiteral("Error! ") + text + iniPath);
}

bool IsWholeNumber(const QString& text) {
  qsizetype at = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
  if (at == text.size()) {
    return false;
  }
  for (; at < text.size(); ++at) {
    if (!text.at(at).isDigit() || text.at(at).unicode() > u'9') {
      return false;
    }
  }
  return true;
}

}  // namespace

QString FindIniFile(const QString& folder) {
  const QDir dir(folder);
  const QString exact = dir.filePath(QString::fromLatin1(kIniFileName));
  if (QFileInfo(exact).isFile()) {
    return exact;
  }
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& entry : entries) {
    if (entry.compare(QString::fromLatin1(kIniFileName), Qt::CaseInsensitive) == 0) {
      return dir.filePath(entry);
    }
  }
  return exact;
}

ServerConfig ReadServerConfig(const QString& iniPath) {
  if (!QFileInfo(iniPath).isFile()) {
    Fail(QStringLiteral("Липсва ini файл: "), iniPath);
  }
  QFile file(iniPath);
  if (!file.open(QIODevice::ReadOnly)) {
    const QString message =
        QStringLiteral("Cannot read \"%1\": %2").arg(iniPath, file.errorString());
    throw ConfigError(message, QStringLiteral("Error! ") + message);
  }
  const IniFile ini = IniFile::Parse(file.readAll());
  if (!ini.hasSection(QStringLiteral("DATABASEPATH"))) {
    Fail(QStringLiteral("Incorrect DATABASEPATH section in ini file: "), iniPath);
  }
  ServerConfig config;
  config.databasePath =
      ini.value(QStringLiteral("DATABASEPATH"), QStringLiteral("PATH")).value_or(QString());
  if (config.databasePath.isEmpty()) {
    Fail(QStringLiteral("Incorrect PATH in DATABASEPATH section in ini file: "), iniPath);
  }
  if (!ini.hasSection(QStringLiteral("SERVER"))) {
    Fail(QStringLiteral("Incorrect SERVER section in ini file: "), iniPath);
  }
  const QString port =
      ini.value(QStringLiteral("SERVER"), QStringLiteral("DSPORT")).value_or(QString());
  bool ok = IsWholeNumber(port);
  config.port = ok ? port.toInt(&ok) : 0;
  if (!ok) {
    Fail(QStringLiteral("Incorrect DSPORT in SERVER section in ini file: "), iniPath);
  }
  return config;
}

}  // namespace tresoria::server
