#pragma once

// Reads and writes the server's INI file the way the configurator's files are
// meant: lines trimmed of blanks and control characters, ";" comments, section
// and key names without regard to letter case, the first of a repeated section
// or key counts.

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tresoria {

class IniFile {
 public:
  // Decodes by the byte-order mark (UTF-8, UTF-16 LE/BE); without one, UTF-8.
  static IniFile Parse(const QByteArray& bytes);

  bool hasSection(const QString& section) const;
  // Every section's name, folded to one letter case.
  std::vector<QString> sections() const;
  // The value of a key; nothing when the section or the key is missing.
  std::optional<QString> value(const QString& section, const QString& key) const;

 private:
  using Keys = std::map<QString, QString>;
  std::map<QString, Keys> sections_;
};

// Removes leading and trailing characters up to and including the blank.
QString TrimBlanksAndControls(const QString& text);

// The file `bytes` with `key` of `section` set to `value`, as Parse reads it:
// the key's line (the first in the first such section) gets the new value, or
// the key is added after the section's last entry, or the section with the key
// at the end of the file. Every other line, comment, blank, line ending and the
// byte-order mark stay as they were.
QByteArray WithIniValue(const QByteArray& bytes, const QString& section, const QString& key,
                        const QString& value);

}  // namespace tresoria
