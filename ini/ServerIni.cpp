/*
 * Finds the INI file by name in any letter case and checks the text of two settings: a whole
 * number and a numeric bind address.
 */
#include "ini/ServerIni.h"

#include <QDir>
#include <QFileInfo>

#include <arpa/inet.h>

namespace tresoria {

QString FindServerIniFile(const QString& folder, const QString& newName) {
  const QDir dir(folder);
  const QString fileName = QString::fromLatin1(kServerIniFileName);
  const QString exact = dir.filePath(fileName);
  if (QFileInfo(exact).isFile()) {
    return exact;
  }
  // Reached only when the exact spelling is missing; files, hidden ones too, are scanned in name
  // order, so the first case-insensitive match in that order wins.
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (entry.compare(fileName, Qt::CaseInsensitive) == 0) {
      return dir.filePath(entry);
    }
  }
  return dir.filePath(newName);
}

std::optional<int> IniInteger(const QString& text) {
  // The digit scan lets only a sign and ASCII digits through; toInt's ok then rejects values
  // beyond int. "", "+" and "2147483648" all give nothing.
  qsizetype at = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
  if (at == text.size()) {
    return std::nullopt;
  }
  for (; at < text.size(); ++at) {
    if (text.at(at).unicode() < u'0' || text.at(at).unicode() > u'9') {
      return std::nullopt;
    }
  }
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

bool IsBindAddress(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  if (bytes.size() != text.size()) {
    return false;
  }
  // in6_addr holds the result of either family; inet_pton returns 1 only for a complete match.
  in6_addr address{};
  return ::inet_pton(AF_INET, bytes.constData(), &address) == 1 ||
         ::inet_pton(AF_INET6, bytes.constData(), &address) == 1;
}

}  // namespace tresoria
