#pragma once

#include <QString>

#include <ostream>

// Lets failures print Qt texts readably instead of as raw bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace tresoria::test {

// Tables hold UTF-16 literals, so a no-break space or a Cyrillic letter stays
// one exact code unit instead of depending on the source encoding.
inline QString U(const char16_t* text) {
  return QString::fromUtf16(text);
}

}  // namespace tresoria::test
