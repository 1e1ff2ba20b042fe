/*
 * Parses INI text into a map of case-folded section names to maps of case-folded key names and
 * values, and rewrites one key directly in the raw bytes. Parse and WithIniValue both decode
 * through Decode, split on '\n' and trim lines with TrimBlanksAndControls, so they agree on which
 * lines are sections, comments and entries. WithIniValue edits only the first section of a name,
 * the one Parse keeps, and re-encodes with the input's own encoding and mark bytes.
 */
#include "ini/IniFile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace tresoria {

namespace {

// The mark is cut off before decoding; kept, its character would sit before a first "[SERVER]",
// survive the trim, and keep that line from reading as a section.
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

// Every name stored or looked up passes through here, so names compare equal in any letter case.
QString Folded(const QString& name) {
  return name.toCaseFolded();
}

// The byte-order mark of `bytes` and the encoder that writes text after it.
struct Encoding {
  QByteArray mark;
  QStringEncoder::Encoding encoding;
};

// Checks the same marks in the same order as Decode; the mark is kept as the input's own bytes, so
// the rewritten file starts exactly as before.
Encoding EncodingOf(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    return {bytes.left(3), QStringEncoder::Utf8};
  }
  if (bytes.startsWith("\xFF\xFE")) {
    return {bytes.left(2), QStringEncoder::Utf16LE};
  }
  if (bytes.startsWith("\xFE\xFF")) {
    return {bytes.left(2), QStringEncoder::Utf16BE};
  }
  return {{}, QStringEncoder::Utf8};
}

// Takes a trimmed line: "[]" is a section with an empty name, while "[A] ; note" is not one, since
// the line must end with ']'.
bool IsSectionLine(const QString& line) {
  return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

// Drops the brackets, then trims and folds: "[ Server ]" gives "server".
QString SectionName(const QString& line) {
  return Folded(TrimBlanksAndControls(line.mid(1, line.size() - 2)));
}

}  // namespace

// Every code unit at or below U+0020 counts, so a CRLF line loses its '\r', and tabs and NULs go
// too; non-ASCII spaces stay.
QString TrimBlanksAndControls(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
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
  // Null before the first section and inside a repeated one, so the entries there are skipped.
  Keys* current = nullptr;
  const QStringList lines = Decode(bytes).split(QLatin1Char('\n'));
  for (const QString& raw : lines) {
    const QString line = TrimBlanksAndControls(raw);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
      continue;
    }
    if (IsSectionLine(line)) {
      const QString name = SectionName(line);
      // A repeated section opens nothing: its lines are dropped.
      current = ini.sections_.contains(name) ? nullptr : &ini.sections_[name];
      continue;
    }
    // Splits at the first '=', so a value may hold more: "Path = a=b" gives key "path" and value
    // "a=b".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (current == nullptr || equals < 0) {
      continue;
    }
    const QString key = Folded(TrimBlanksAndControls(line.left(equals)));
    // try_emplace keeps the first value of a repeated key and ignores later ones.
    current->try_emplace(key, TrimBlanksAndControls(line.mid(equals + 1)));
  }
  return ini;
}

bool IniFile::hasSection(const QString& section) const {
  return sections_.contains(Folded(section));
}

// Names come out in the map's QString order, already folded.
std::vector<QString> IniFile::sections() const {
  std::vector<QString> names;
  names.reserve(sections_.size());
  for (const auto& [name, keys] : sections_) {
    names.push_back(name);
  }
  return names;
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

QByteArray WithIniValue(const QByteArray& bytes, const QString& section, const QString& key,
                        const QString& value) {
  const Encoding encoding = EncodingOf(bytes);
  QStringList lines = Decode(bytes).split(QLatin1Char('\n'));
  // The file counts as CRLF when it has more than one line and its first line ends in '\r'; this
  // only shapes added lines.
  const QString newline = lines.size() > 1 && lines.first().endsWith(QLatin1Char('\r'))
                              ? QStringLiteral("\r\n")
                              : QStringLiteral("\n");
  const QString entry = key + QLatin1Char('=') + value;
  const QString wantedSection = Folded(section);
  const QString wantedKey = Folded(key);

  qsizetype start = -1;  // the first line of the section
  // The section's last entry line, or its header while it has none; a new key goes right after it,
  // before any trailing comments and blank lines.
  qsizetype lastEntry = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = TrimBlanksAndControls(lines[i]);
    if (IsSectionLine(line)) {
      if (start >= 0) {
        break;  // past the end of the section
      }
      // Only the first section of the name is matched, as Parse ignores repeats.
      if (SectionName(line) == wantedSection) {
        start = i;
        lastEntry = i;
      }
      continue;
    }
    if (start < 0 || line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
      continue;
    }
    lastEntry = i;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals >= 0 && Folded(TrimBlanksAndControls(line.left(equals))) == wantedKey) {
      // Keeps the raw text up to the first '=' and replaces all after it: "DSPORT = 1 ; old"
      // becomes "DSPORT =21100". Raw and trimmed lines share that '=', since trimming removes
      // none.
      const QString& raw = lines[i];
      const qsizetype rawEquals = raw.indexOf(QLatin1Char('='));
      const QString ending = raw.endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
      lines[i] = raw.left(rawEquals + 1) + value + ending;
      QStringEncoder encoder(encoding.encoding);
      return encoding.mark + QByteArray(encoder(lines.join(QLatin1Char('\n'))));
    }
  }

  // Added lines carry '\r' in a CRLF file, as the join adds only '\n'.
  const QString ending = newline == QLatin1String("\r\n") ? QStringLiteral("\r") : QString();
  if (start >= 0) {
    lines.insert(lastEntry + 1, entry + ending);
  } else {
    // A file that does not end with a line break gets one before the section.
    if (!lines.isEmpty() && !lines.last().isEmpty()) {
      lines.last() += ending;
      lines.append(QString());
    }
    // split always yields at least one element, so last() exists; header and entry end with an
    // empty line so the text ends in a break. "a=1" gives "a=1\n[SERVER]\nDSPORT=21100\n", and
    // empty input gives "[SERVER]\nDSPORT=21100\n".
    lines.last() = QLatin1Char('[') + section + QLatin1Char(']') + ending;
    lines.append(entry + ending);
    lines.append(QString());
  }
  QStringEncoder encoder(encoding.encoding);
  return encoding.mark + QByteArray(encoder(lines.join(QLatin1Char('\n'))));
}

}  // namespace tresoria
