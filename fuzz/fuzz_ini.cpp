// The server's INI file as both programs read it, and the configurator's edit
// of it: whatever the file held, the edited file reads back with the new value.

#include "ini/IniFile.h"
#include "ini/ServerIni.h"

#include <cstdint>
#include <cstdlib>

using namespace tresoria;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const IniFile ini = IniFile::Parse(bytes);
  const QString section = QString::fromLatin1(kServerSection);
  const QString key = QString::fromLatin1(kPortKey);
  if (const std::optional<QString> port = ini.value(section, key)) {
    IniInteger(*port);
  }
  const QString value = QStringLiteral("21100");
  const IniFile edited = IniFile::Parse(WithIniValue(bytes, section, key, value));
  if (edited.value(section, key) != value) {
    std::abort();
  }
  return 0;
}
