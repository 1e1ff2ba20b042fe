#include "Formats.h"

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
  for (qsizetype at = point - 3; at > digitsStart; at -= 3) {
    text.insert(at, QChar(kThousandsSeparator));
  }
  return text;
}

QString FormatFloat(double value) {
  if (value == 0.0) {
    return QStringLiteral("0");  // no "-0"
  }
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> ParseFloat(const QString& text) {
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
  return QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
}

}  // namespace tresoria::formats
