/*
 * Checks the program's fixed text formats for numbers and dates. FormatNumber groups thousands
 * with a no-break space. FormatFloat gives short plain text that ParseFloat reads back to the same
 * double, and dates are written and read as day.month.year. ParseFloat and ParseDate reject every
 * layout but their own. A fixture switches the default locale to one with a comma decimal
 * separator, to show that none of these follow it, and restores the previous default afterwards.
 */
#include "client/core/Formats.h"

#include "TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>

namespace tresoria::formats {
namespace {

using test::U;

TEST(FormatsTest, FormatNumberGroupsThousandsWithNoBreakSpace) {
  struct Case {
    double value;
    int decimals;
    const char16_t* expected;
  };
  const Case cases[] = {
      {1234567.5, 2, u"1\u00A0234\u00A0567.50"},
      {0, 2, u"0.00"},
      {5, 0, u"5"},
      {0.5, 3, u"0.500"},
      {999, 0, u"999"},
      {1000, 0, u"1\u00A0000"},
      {999.5, 2, u"999.50"},
      {1000.25, 2, u"1\u00A0000.25"},
      // Rounding carries into a new group.
      {999.96, 1, u"1\u00A0000.0"},
      {123456, 0, u"123\u00A0456"},
      {1234567, 0, u"1\u00A0234\u00A0567"},
      {-1234.5, 2, u"-1\u00A0234.50"},
      // No separator may land between the sign and the first digit.
      {-999, 0, u"-999"},
      {-123456, 2, u"-123\u00A0456.00"},
      {-1000, 0, u"-1\u00A0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
    EXPECT_EQ(FormatNumber(c.value, c.decimals), U(c.expected));
  }
}

TEST(FormatsTest, FormatFloatGivesShortTextWithoutGroups) {
  struct Case {
    double value;
    const char* expected;
  };
  // Trailing zeros and a bare point are dropped, and -0.0 shows without a sign. With 15
  // significant digits kept, 0.1 + 0.2 shows as 0.3, and 123456789012345678 becomes ...346000.
  const Case cases[] = {
      {12.5, "12.5"},
      {12.50, "12.5"},
      {3, "3"},
      {0, "0"},
      {-0.0, "0"},
      {-3, "-3"},
      {0.1, "0.1"},
      {-0.75, "-0.75"},
      {1234567.25, "1234567.25"},
      // Never in exponent form, at most 15 significant digits.
      {100000, "100000"},
      {2000000, "2000000"},
      {-2e20, "-200000000000000000000"},
      {0.0001, "0.0001"},
      {-1.5e-7, "-0.00000015"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3 * 1e6, "666666.666666667"},
      {123456789012345678.0, "123456789012346000"},
      {9.999, "9.999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatFloat(c.value), c.expected);
  }
}

// An amount typed in (at most 15 significant digits), shown and saved again
// must not drift.
TEST(FormatsTest, FormatFloatReadsBackAsTheSameValue) {
  // Each value has at most 15 significant digits, so its 15-digit text parses back to exactly the
  // same double. 1e+15 checks that the plain form holds at that size.
  const double values[] = {12.5, 0.1,   -0.75, 1234567.89,       1e-7,
                           0.3,  1e+15, 9.999, 123456789.012345, 0.000123456789012345};
  for (const double value : values) {
    const QString text = FormatFloat(value);
    SCOPED_TRACE(testing::Message()
                 << std::setprecision(17) << value << " shown as " << text.toStdString());
    EXPECT_EQ(ParseFloat(text), std::optional<double>(value));
  }
}

TEST(FormatsTest, ParseFloatReadsDecimalsWrittenWithPoint) {
  struct Case {
    const char16_t* text;
    double expected;
  };
  const Case cases[] = {
      {u"12.50", 12.5},  {u"-3", -3}, {u" 7 ", 7},
      {u".5", 0.5},      {u"0", 0},   {u"1234567.89", 1234567.89},
      {u"-0.25", -0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    EXPECT_EQ(ParseFloat(U(c.text)), std::optional<double>(c.expected));
  }
}

TEST(FormatsTest, ParseFloatRefusesEverythingElse) {
  // Rejected inputs include comma decimals and any grouping, blank text, trailing characters,
  // infinities and NaN, hex, a lone sign or point, and exponent text.
  const char16_t* refused[] = {
      u"12,50", u"1\u00A0000", u"1 000", u"1,000.5", u"abc", u"",  u"   ",  u"1.2.3",
      u"inf",   u"-inf",       u"nan",   u"12abc",   u"-",   u".", u"0x10", u"1e999",
  };
  for (const char16_t* text : refused) {
    SCOPED_TRACE(QString::fromUtf16(text).toStdString());
    EXPECT_EQ(ParseFloat(U(text)), std::nullopt);
  }
}

TEST(FormatsTest, DatesRoundTripAsDayMonthYear) {
  // A leap day is included alongside the year ends.
  const QDate dates[] = {QDate(2024, 3, 5), QDate(2000, 1, 1), QDate(1999, 12, 31),
                         QDate(2024, 2, 29)};
  for (const QDate& date : dates) {
    SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(ParseDate(FormatDate(date)), date);
  }
  EXPECT_EQ(FormatDate(QDate(2024, 3, 5)), "05.03.2024");
  EXPECT_EQ(ParseDate("05.03.2024"), QDate(2024, 3, 5));
  // On input, leading zeros are optional and surrounding spaces are ignored, while the output
  // always pads day and month to two digits.
  EXPECT_EQ(ParseDate("5.3.2024"), QDate(2024, 3, 5));
  EXPECT_EQ(ParseDate(" 05.03.2024 "), QDate(2024, 3, 5));
}

TEST(FormatsTest, ParseDateRefusesOtherLayoutsAndImpossibleDates) {
  // Rejected inputs include a day past the month's end, a leap day in a non-leap year, month 13,
  // day 0, separators other than a point, a two-digit year and trailing characters.
  const char* refused[] = {"2024-03-05",  "31.02.2024", "29.02.2023", "32.01.2024",
                           "05.13.2024",  "00.03.2024", "05/03/2024", "03-05-2024",
                           "05.03.2024x", "05.03.24",   "",           "abc"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseDate(text).isValid());
  }
}

// The formats are fixed; a user's regional settings must not leak in.
class FormatsLocaleTest : public ::testing::Test {
 protected:
  // The German default uses a comma as its decimal separator, so any formatting that followed the
  // default locale would show in the results.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
  void TearDown() override { QLocale::setDefault(saved_); }

 private:
  // saved_ is constructed before SetUp runs, so it holds the default locale in effect at that
  // moment, and TearDown puts that default back.
  QLocale saved_;
};

TEST_F(FormatsLocaleTest, FormatsIgnoreTheDefaultLocale) {
  EXPECT_EQ(FormatNumber(1234.5, 2), U(u"1\u00A0234.50"));
  EXPECT_EQ(FormatFloat(12.5), "12.5");
  EXPECT_EQ(ParseFloat("12.50"), std::optional<double>(12.5));
  EXPECT_EQ(ParseFloat("12,50"), std::nullopt);
  EXPECT_EQ(FormatDate(QDate(2024, 3, 5)), "05.03.2024");
  // The long date uses English month names even under the German default.
  EXPECT_EQ(FormatLongDate(QDate(2024, 3, 5)), "05 March 2024");
}

TEST_F(FormatsLocaleTest, FixProgramFormatsReplacesTheDefaultLocale) {
  // After this call, the default QLocale uses a point, does not group thousands, and rejects
  // comma-grouped text.
  FixProgramFormats();
  const QLocale locale;
  EXPECT_EQ(locale.decimalPoint(), ".");
  EXPECT_EQ(locale.toString(1234567), "1234567");
  bool ok = true;
  locale.toDouble("1,234.5", &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace tresoria::formats
