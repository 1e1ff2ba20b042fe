/*
 * Packs a local date and time into the MS-DOS stamp layout and writes it as signed decimal.
 */
#include "common/FileStamp.h"

namespace tresoria {

std::int32_t FileStamp(const QDateTime& localTime) {
  const QDate date = localTime.date();
  const QTime time = localTime.time();
  if (!date.isValid() || date.year() < 1980 || date.year() > 2107) {
    return 0;
  }
  // For 2024-03-15 10:20:31 the fields are 44, 3, 15, 10, 20 and 15; seconds are halved, so 30 and
  // 31 give the same stamp.
  const auto packed = static_cast<std::uint32_t>(date.year() - 1980) << 25 |
                      static_cast<std::uint32_t>(date.month()) << 21 |
                      static_cast<std::uint32_t>(date.day()) << 16 |
                      static_cast<std::uint32_t>(time.hour()) << 11 |
                      static_cast<std::uint32_t>(time.minute()) << 5 |
                      static_cast<std::uint32_t>(time.second() / 2);
  return static_cast<std::int32_t>(packed);
}

QString FileStampText(const QDateTime& localTime) {
  return QString::number(FileStamp(localTime));
}

}  // namespace tresoria
