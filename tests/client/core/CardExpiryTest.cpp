// A card's CARDVALID against today and the warning days: what is marked, what
// its tooltip and the status bar say.

#include "client/core/CardExpiry.h"

#include "ManualClock.h"
#include "TestRows.h"
#include "client/core/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

using S = ExpiryStatus;

// Turns a status into text, so a failed EXPECT_EQ prints a name instead of an enum number; "?"
// covers any value outside the five cases.
std::string StatusName(ExpiryStatus status) {
  switch (status) {
    case S::NotGiven:
      return "NotGiven";
    case S::Unreadable:
      return "Unreadable";
    case S::Valid:
      return "Valid";
    case S::Expiring:
      return "Expiring";
    case S::Expired:
      return "Expired";
  }
  return "?";
}

// Each row gives today, the warning days, the CARDVALID text and the expected status. Worked case:
// on 2026-06-01 "07/26" lasts to July 31, which is 30 + 30 = 60 days on, so it is Expiring with 60
// days and Valid with 59. "02/28" ends on February 29, 2028, which is 19 days after 2028-02-10.
TEST(CardExpiryTest, CardValidIsGoodToTheEndOfItsMonthAndAnythingElseIsNotGuessed) {
  const struct {
    const char* today;
    int days;
    const char* cardValid;
    ExpiryStatus status;
  } cases[] = {
      // Expired: the month before, and long before.
      {"2026-05-15", 60, "04/26", S::Expired},
      {"2026-05-15", 60, "01/00", S::Expired},
      {"2026-06-01", 60, "05/26", S::Expired},  // the day after its last
      // This month, to its last day.
      {"2026-05-15", 60, "05/26", S::Expiring},
      {"2026-05-31", 60, "05/26", S::Expiring},
      {"2026-05-15", 0, "05/26", S::Valid},  // no warning days: only on its last day
      {"2026-05-31", 0, "05/26", S::Expiring},
      {"2026-05-15", -5, "05/26", S::Valid},
      // Within the window, on its edge, and past it.
      {"2026-05-15", 60, "06/26", S::Expiring},
      {"2026-06-01", 60, "07/26", S::Expiring},  // July 31 is 60 days on
      {"2026-06-01", 59, "07/26", S::Valid},
      {"2026-05-15", 60, "07/26", S::Valid},
      {"2026-05-15", 60, "12/29", S::Valid},
      {"2026-02-10", 30, "02/28", S::Valid},  // a leap year's February
      {"2028-02-10", 30, "02/28", S::Expiring},
      // Blanks round it are no reading.
      {"2026-05-15", 60, " 06/26 ", S::Expiring},
      // Not MM/YY: never guessed at.
      {"2026-05-15", 60, "6/26", S::Unreadable},
      {"2026-05-15", 60, "06/2026", S::Unreadable},
      {"2026-05-15", 60, "13/26", S::Unreadable},
      {"2026-05-15", 60, "00/26", S::Unreadable},
      {"2026-05-15", 60, "06-26", S::Unreadable},
      {"2026-05-15", 60, "0626", S::Unreadable},
      {"2026-05-15", 60, "ab/cd", S::Unreadable},
      {"2026-05-15", 60, "06/2x", S::Unreadable},
      {"2026-05-15", 60, "\uff10\uff16/26", S::Unreadable},  // full-width digits
      // Nothing given.
      {"2026-05-15", 60, "", S::NotGiven},
      {"2026-05-15", 60, "   ", S::NotGiven},
  };
  for (const auto& c : cases) {
    // Each failure is labelled with today, the days and the quoted text, so surrounding blanks
    // show.
    SCOPED_TRACE(std::string(c.today) + " " + std::to_string(c.days) + " \"" + c.cardValid + "\"");
    // Each row builds its own watch from ISO text, so the warning days never carry over from one
    // row to the next.
    const ExpiryWatch watch(QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate), c.days);
    // fromUtf8 is needed for the full-width digits row, which is not Latin-1.
    EXPECT_EQ(StatusName(watch.statusOf(QString::fromUtf8(c.cardValid))), StatusName(c.status));
  }
}

// YY is read as 20YY: "02/28" ends on February 29 because 2028 is a leap year, "02/27" ends on the
// 28th, and a three-digit year gives an invalid QDate.
TEST(CardExpiryTest, TheLastValidDayIsTheLastOfTheMonth) {
  EXPECT_EQ(LastValidDay(QStringLiteral("02/28")), QDate(2028, 2, 29));
  EXPECT_EQ(LastValidDay(QStringLiteral("02/27")), QDate(2027, 2, 28));
  EXPECT_EQ(LastValidDay(QStringLiteral("12/99")), QDate(2099, 12, 31));
  EXPECT_FALSE(LastValidDay(QStringLiteral("12/999")).isValid());
}

TEST(CardExpiryTest, TheWatchTakesTodayByTheLocalClockAndTheDaysFromTheSettings) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // User settings are pointed at an empty temporary folder, so the first read finds no stored
  // value and gives 60, and the write below never touches real settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  // What a person reads on a card is a local date.
  const QDateTime local(QDate(2026, 5, 31), QTime(12, 0));
  // The clock holds UTC. In a zone far from UTC, local noon on May 31 falls on another UTC date,
  // so the expected May 31 shows that the local date is used.
  const test::ManualClock clock(local.toUTC());
  EXPECT_EQ(ExpiryWatch::FromSettings(clock).today(), QDate(2026, 5, 31));
  EXPECT_EQ(ExpiryWatch::FromSettings(clock).warningDays(), 60);
  // Each FromSettings call reads the setting afresh, as 60 and then 10 show.
  Settings().set(Setting::CardsExpiryWarningDays, 10);
  EXPECT_EQ(ExpiryWatch::FromSettings(clock).warningDays(), 10);
}

// Only Expiring and Expired get a note. The date is echoed without the leading blank, and the
// wording follows the count: "1 subscription charges", "3 subscriptions charge", and "no
// subscription" at zero.
TEST(CardExpiryTest, AMarkedCardsTooltipSaysWhenAndWhatChargesIt) {
  const struct {
    const char* cardValid;
    ExpiryStatus status;
    std::int64_t subscriptions;
    const char* note;
  } cases[] = {
      {"07/27", S::Expiring, 3, "Expires 07/27: 3 subscriptions charge this card"},
      {"05/24", S::Expired, 1, "Expired 05/24: 1 subscription charges this card"},
      {" 07/27", S::Expiring, 0, "Expires 07/27: no subscription charges this card"},
      {"07/27", S::Valid, 3, ""},
      {"7/27", S::Unreadable, 3, ""},
      {"", S::NotGiven, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(ExpiryNote(QString::fromLatin1(c.cardValid), c.status, c.subscriptions),
              QString::fromLatin1(c.note));
  }
}

// Only marked cards that carry subscriptions are counted, and only their subscriptions are summed.
// With Expiring 0, Expiring 2 and Valid 9, the result is "1 card" with 2 subscriptions. "it" or
// "them" follows the number of counted cards, and "1 day" is singular.
TEST(CardExpiryTest, TheStatusBarCountsTheMarkedCardsThatCarrySubscriptions) {
  const struct {
    std::vector<WatchedCard> cards;
    int days;
    const char* summary;
  } cases[] = {
      {{{S::Expiring, 3}, {S::Expiring, 2}},
       60,
       "2 cards expire within 60 days; 5 subscriptions charge them"},
      {{{S::Expiring, 1}}, 60, "1 card expires within 60 days; 1 subscription charges it"},
      {{{S::Expiring, 1}}, 1, "1 card expires within 1 day; 1 subscription charges it"},
      {{{S::Expired, 2}}, 60, "1 card has expired; 2 subscriptions charge it"},
      {{{S::Expired, 1}, {S::Expired, 1}}, 60, "2 cards have expired; 2 subscriptions charge them"},
      {{{S::Expired, 1}, {S::Expiring, 4}, {S::Expiring, 1}},
       60,
       "1 card has expired and 2 expire within 60 days; 6 subscriptions charge them"},
      {{{S::Expired, 2}, {S::Expired, 1}, {S::Expiring, 1}},
       30,
       "2 cards have expired and 1 expires within 30 days; 4 subscriptions charge them"},
      // A marked card without subscriptions breaks nothing; others are not marked.
      {{{S::Expiring, 0}, {S::Expiring, 2}, {S::Valid, 9}},
       60,
       "1 card expires within 60 days; 2 subscriptions charge it"},
      {{{S::Expiring, 0}, {S::Expired, 0}, {S::Valid, 5}, {S::Unreadable, 3}, {S::NotGiven, 1}},
       60,
       ""},
      {{}, 60, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    EXPECT_EQ(ExpirySummary(c.cards, c.days), QString::fromLatin1(c.summary));
  }
}

}  // namespace
}  // namespace tresoria
