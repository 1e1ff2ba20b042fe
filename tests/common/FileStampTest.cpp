/*
 * Checks that a local date and time is packed into a signed 32-bit stamp and into that stamp's
 * decimal text, against a table of hand-computed values, and that an invalid date and time packs
 * to zero.
 */
#include "common/FileStamp.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <cstdint>

namespace tresoria {
namespace {

// One row of the table: the local date and time fields, and the stamp expected for them.
struct StampCase {
  int year, month, day, hour, minute, second;
  std::int32_t stamp;
};

// Worked out by hand from the bit layout; the extremes mark the limits of the format.
constexpr StampCase kStamps[] = {
    {1979, 12, 31, 23, 59, 59, 0},          {1980, 1, 1, 0, 0, 0, 2162688},
    {1980, 1, 1, 0, 0, 1, 2162688},         {1980, 1, 1, 0, 0, 2, 2162689},
    {1999, 12, 31, 23, 59, 59, 664780669},  {2000, 2, 29, 12, 34, 56, 677209180},
    {2024, 6, 15, 8, 30, 0, 1489978304},    {2024, 6, 15, 8, 30, 1, 1489978304},
    {2043, 12, 31, 23, 59, 58, 2141175677}, {2043, 12, 31, 23, 59, 59, 2141175677},
    {2044, 1, 1, 0, 0, 0, -2145320960},     {2099, 7, 4, 17, 45, 33, -287011408},
    {2107, 12, 31, 23, 59, 59, -6307971},   {2108, 1, 1, 0, 0, 0, 0},
};

// The pairs 00:00:01/00:00:00 and 08:30:01/08:30:00 show that an odd second packs like the even
// second before it. 1979 and 2108 give 0, and stamps from 2044 on come out negative.
TEST(FileStampTest, PacksLocalDateAndTime) {
  for (const StampCase& c : kStamps) {
    const QDateTime local(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second));
    SCOPED_TRACE(local.toString(Qt::ISODate).toStdString());
    ASSERT_TRUE(local.isValid());
    EXPECT_EQ(FileStamp(local), c.stamp);
    // The text form must be exactly the decimal of the packed value, sign included.
    EXPECT_EQ(FileStampText(local), QString::number(c.stamp));
  }
}

TEST(FileStampTest, InvalidTimeGivesZero) {
  EXPECT_EQ(FileStamp(QDateTime()), 0);
}

TEST(FileStampTest, TextIsSignedDecimal) {
  EXPECT_EQ(FileStampText(QDateTime(QDate(2044, 1, 1), QTime(0, 0))), "-2145320960");
  // 1970 falls before the table's first valid year, so it packs to zero like 1979.
  EXPECT_EQ(FileStampText(QDateTime(QDate(1970, 1, 1), QTime(0, 0))), "0");
}

}  // namespace
}  // namespace tresoria
