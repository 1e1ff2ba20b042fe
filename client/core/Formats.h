#pragma once

// The client's own number and date formats. They are fixed at start and do not
// follow the system's regional settings; every text <-> number or date
// conversion of the client goes through here.

#include <QDate>
#include <QString>

#include <optional>

namespace tresoria::formats {

inline constexpr char16_t kThousandsSeparator = u'\u00A0';  // no-break space
inline constexpr char16_t kDecimalSeparator = u'.';
inline constexpr char16_t kDateSeparator = u'.';
inline constexpr auto kShortDateFormat = "dd.MM.yyyy";
inline constexpr auto kLongDateFormat = "dd MMMM yyyy";

// Called once before anything else, so no later code picks up the system locale.
void FixProgramFormats();

// A number with `decimals` places and thousands groups: 1234567.5 -> "1 234 567.50".
QString FormatNumber(double value, int decimals);

// How many significant digits an amount keeps when it is shown for editing.
inline constexpr int kSignificantDigits = 15;

// The shortest plain decimal text of the value rounded to 15 significant
// digits, without groups or exponent: 12.5 -> "12.5", 100000 -> "100000",
// 0.0001 -> "0.0001", 0.1 + 0.2 -> "0.3".
QString FormatFloat(double value);

// Reads a decimal number written with "." ("12.50", "-3", " 7 "); a comma, a
// group separator or any other character makes it unreadable.
std::optional<double> ParseFloat(const QString& text);

QString FormatDate(const QDate& date);
QString FormatLongDate(const QDate& date);
// Reads "dd.mm.yyyy" (single-digit day and month are accepted); invalid otherwise.
QDate ParseDate(const QString& text);

}  // namespace tresoria::formats
