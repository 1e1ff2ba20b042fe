#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace tresoria {

// The local date and time packed as an MS-DOS file date and time into a signed
// 32-bit number: bits 25-31 year - 1980, 21-24 month, 16-20 day, 11-15 hour,
// 5-10 minute, 0-4 seconds / 2. Zero for years before 1980 or after 2107; negative
// from 2044 on. Two stamps within one two-second step are equal.
std::int32_t FileStamp(const QDateTime& localTime);

// The stamp in signed decimal, as it appears in file names.
QString FileStampText(const QDateTime& localTime = QDateTime::currentDateTime());

}  // namespace tresoria
