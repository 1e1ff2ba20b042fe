/*
 * Implements the client's fixed formats on a C locale that neither writes nor accepts group
 * separators. FixProgramFormats makes that locale Qt's default. FormatNumber inserts its own
 * thousands groups, and FormatFloat builds plain decimal text from Qt's exponent form.
 */
#include "client/core/Formats.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace tresoria::formats {

namespace {

// Month names of the long date do not depend on the user's language either.
const QLocale& FormatLocale() {
  static const QLocale locale = [] {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
  }();
  return locale;
}

}  // namespace

void FixProgramFormats() {
  QLocale::setDefault(FormatLocale());
}

QString FormatNumber(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  const bool negative = text.startsWith(QLatin1Char('-'));
  const qsizetype digitsStart = negative ? 1 : 0;
  qsizetype point = text.indexOf(QLatin1Char('.'));
  if (point < 0) {
    point = text.size();
  }
  // Separators are inserted from the point leftward. The condition at > digitsStart keeps one from
  // landing right after the sign, so "-1234567.50" becomes "-1 234 567.50".
  for (qsizetype at = point - 3; at > digitsStart; at -= 3) {
    text.insert(at, QChar(kThousandsSeparator));
  }
  return text;
}

QString FormatFloat(double value) {
  // NaN and the infinities also give "0".
  if (value == 0.0 || !std::isfinite(value)) {
    return QStringLiteral("0");  // no "-0"
  }
  // Fifteen significant digits in exponent form ("-1.23450000000000e+05"),
  // then written out plainly without the trailing zeros.
  const QString scientific = QString::number(value, 'e', kSignificantDigits - 1);
  const bool negative = scientific.startsWith(QLatin1Char('-'));
  const qsizetype e = scientific.indexOf(QLatin1Char('e'));
  // For "-1.23450000000000e+05", the digits become "12345" once trailing zeros go, and the
  // exponent is 5.
  QString digits = scientific.mid(negative ? 1 : 0, e - (negative ? 1 : 0));
  digits.remove(QLatin1Char('.'));
  while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) {
    digits.chop(1);
  }
  const int exponent = scientific.mid(e + 1).toInt();
  QString text;
  // Digits "1" with exponent -4 give "0.0001".
  if (exponent < 0) {
    text = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
  } else if (digits.size() <= exponent + 1) {
    // Digits "1" with exponent 5 are padded to "100000".
    text = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
  } else {
    // Digits "12345" with exponent 1 give "12.345".
    text = digits.left(exponent + 1) + QChar(kDecimalSeparator) + digits.mid(exponent + 1);
  }
  return negative ? QLatin1Char('-') + text : text;
}

std::optional<double> ParseFloat(const QString& text) {
  // The pattern admits only digits, one point and an optional exponent; "1." and ".5" pass. A text
  // such as "1e999" matches but is refused below as out of range.
  static const QRegularExpression kNumber(
      QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  const QString trimmed = text.trimmed();
  if (!kNumber.match(trimmed).hasMatch()) {
    return std::nullopt;
  }
  bool ok = false;
  const double value = FormatLocale().toDouble(trimmed, &ok);
  if (!ok || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

QString FormatDate(const QDate& date) {
  return date.toString(QString::fromLatin1(kShortDateFormat));
}

QString FormatLongDate(const QDate& date) {
  return FormatLocale().toString(date, QString::fromLatin1(kLongDateFormat));
}

QDate ParseDate(const QString& text) {
  // The "d" and "M" formats take one or two digits, so "5.3.2026" and "05.03.2026" both read.
  return QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
}

}  // namespace tresoria::formats
