/*
 * Reads INI bytes into sections of key/value pairs found without regard to letter case. Parse
 * decodes, splits into lines and trims each; hasSection and value case-fold the asked names just
 * as Parse folded the stored ones, so "[Server]" answers for "SERVER".
 */
#include "IniFile.h"

#include <QStringDecoder>
#include <QStringList>

namespace tresoria::server {

namespace {

// A byte-order mark picks UTF-8 or UTF-16 in either byte order and is dropped; without one the
// bytes are taken as UTF-8.
QString Decode(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    return QString::fromUtf8(bytes.mid(3));
  }
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(QStringDecoder::Utf16BE);
    return decoder(bytes.mid(2));
  }
  return QString::fromUtf8(bytes);
}

QString Folded(const QString& name) {
  return name.toCaseFolded();
}

}  // namespace

QString TrimBlanksAndControls(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  // Every code unit at or below a space counts as blank, so tabs and the carriage return of a CRLF
  // line go too.
  while (begin < end && text.at(begin).unicode() <= u' ') {
    ++begin;
  }
  while (end > begin && text.at(end - 1).unicode() <= u' ') {
    --end;
  }
  return text.mid(begin, end - begin);
}

IniFile IniFile::Parse(const QByteArray& bytes) {
  IniFile ini;
  Keys* current = nullptr;
  const QStringList lines = Decode(bytes).split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = TrimBlanksAndControls(raw);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
      continue;
    }
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString name = Folded(TrimBlanksAndControls(line.mid(1, line.size() - 2)));
      // A repeated section opens nothing: its lines are dropped.
      current = ini.sections_.contains(name) ? nullptr : &ini.sections_[name];
      continue;
    }
    // The first '=' divides, so "PATH=a=b" gives key "path" and value "a=b"; lines before any
    // section or with no '=' are dropped.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (current == nullptr || equals < 0) {
      continue;
    }
    const QString key = Folded(TrimBlanksAndControls(line.left(equals)));
    // try_emplace keeps a key's first value; a repeated key leaves it unchanged.
    current->try_emplace(key, TrimBlanksAndControls(line.mid(equals + 1)));
  }
  return ini;
}

bool IniFile::hasSection(const QString& section) const {
  return sections_.contains(Folded(section));
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
  const auto found = sections_.find(Folded(section));
  if (found == sections_.end()) {
    return std::nullopt;
  }
  const auto entry = found->second.find(Folded(key));
  if (entry == found->second.end()) {
    return std::nullopt;
  }
  return entry->second;
}

}  // namespace tresoria::server
