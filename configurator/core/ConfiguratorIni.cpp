/*
 * Reads and writes the configurator's three settings in the server's INI file. ReadIniValues
 * starts from the defaults and replaces each one with what the parsed file holds. WriteIniValues
 * checks every input before touching the disk, then patches the file's existing bytes one key at a
 * time with WithIniValue so the rest of the file survives. It writes the result through a
 * temporary file that replaces the original. ReadFile supplies those bytes, empty when no file
 * exists yet.
 */
#include "configurator/core/ConfiguratorIni.h"

#include "common/Error.h"
#include "common/FileReplace.h"
#include "common/TemporaryFile.h"
#include "ini/IniFile.h"
#include "ini/ServerIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace tresoria::configurator {

namespace {

// A missing file reads as empty so the patching builds it from nothing; a file that exists but
// cannot be opened throws instead of being overwritten as if it were empty.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    return {};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
  }
  return file.readAll();
}

// Any character below 0x20 counts as a break, so tab, CR and LF all fail.
bool OneLine(const QString& value) {
  return std::none_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20; });
}

}  // namespace

IniValues ReadIniValues(const QString& iniPath, const QString& defaultDatabasePath) {
  IniValues values{defaultDatabasePath, QString::number(kDefaultPort), QString()};
  QFile file(iniPath);
  // A missing or unreadable file is no error here; every default stays.
  if (!file.open(QIODevice::ReadOnly)) {
    return values;
  }
  const IniFile ini = IniFile::Parse(file.readAll());
  if (const auto path =
          ini.value(QString::fromLatin1(kDatabaseSection), QString::fromLatin1(kPathKey))) {
    values.databasePath = *path;
  }
  if (const auto port =
          ini.value(QString::fromLatin1(kServerSection), QString::fromLatin1(kPortKey))) {
    // A port that IniInteger does not accept keeps the default; an accepted one is shown as
    // QString::number writes it.
    if (const std::optional<int> number = IniInteger(*port)) {
      values.port = QString::number(*number);
    }
  }
  values.bindAddress =
      ini.value(QString::fromLatin1(kServerSection), QString::fromLatin1(kBindAddressKey))
          .value_or(QString());
  return values;
}

bool InvalidPort(const QString& text) {
  const std::optional<int> port = IniInteger(text);
  return !port || *port < 1 || *port > 65535;
}

void WriteIniValues(const QString& iniPath, const QString& databasePath, const QString& port,
                    const QString& bindAddress) {
  // Only the whole-number form is tested here; InvalidPort holds the 1 to 65535 range.
  const std::optional<int> number = IniInteger(port.trimmed());
  if (!number) {
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(port));
  }
  const QString address = bindAddress.trimmed();
  if (!address.isEmpty() && !IsBindAddress(address)) {
    throw Error(QStringLiteral("'%1' is not an IP address").arg(bindAddress));
  }
  // A line break would start a line of its own in the file.
  if (!OneLine(databasePath)) {
    throw Error(QStringLiteral("The database path must be one line of text."));
  }
  QByteArray bytes = ReadFile(iniPath);
  bytes = WithIniValue(bytes, QString::fromLatin1(kDatabaseSection), QString::fromLatin1(kPathKey),
                       databasePath);
  bytes = WithIniValue(bytes, QString::fromLatin1(kServerSection), QString::fromLatin1(kPortKey),
                       QString::number(*number));
  const QString section = QString::fromLatin1(kServerSection);
  const QString key = QString::fromLatin1(kBindAddressKey);
  // An empty address is written only over a key the file already has, which clears it; a file
  // without the key gains no empty one.
  if (!address.isEmpty() || IniFile::Parse(bytes).value(section, key)) {
    bytes = WithIniValue(bytes, section, key, address);
  }

  // The temporary file is the only thing written until replace(), so a throw before that leaves
  // the old file as it was.
  TemporaryFile file(iniPath);
  if (QFileInfo::exists(iniPath)) {
    TakeOwnerAndMode(iniPath, file.handle());
  } else {
    ::fchmod(file.handle(), 0644);  // nothing secret: the service and its admins read it
  }
  file.write(bytes.constData(), bytes.size());
  // The rename is the single step in which the INI file changes.
  file.replace();
}

}  // namespace tresoria::configurator
