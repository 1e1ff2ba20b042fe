/*
 * Checks the fixed country list: its size, its first and last entries, that each entry occurs once
 * and is trimmed, and where the saints entries stand.
 */
#include "client/core/Countries.h"

#include "TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

TEST(CountriesTest, ListHasAllCountriesOnceFromAfghanistanToZimbabwe) {
  const QStringList& countries = CountryList();
  ASSERT_EQ(countries.size(), 196);
  EXPECT_EQ(countries.front(), "Afghanistan");
  EXPECT_EQ(countries.back(), "Zimbabwe");
  // A set drops duplicates, so equal sizes mean each name occurs once.
  EXPECT_EQ(QSet<QString>(countries.begin(), countries.end()).size(), countries.size());
  for (const QString& country : countries) {
    EXPECT_FALSE(country.isEmpty());
    EXPECT_EQ(country, country.trimmed());
  }
}

// The saints stand in the order the owner's window has always shown them, not
// alphabetically.
TEST(CountriesTest, SaintsStandBetweenRwandaAndSamoaInShownOrder) {
  const QStringList& countries = CountryList();
  const qsizetype rwanda = countries.indexOf("Rwanda");
  ASSERT_GE(rwanda, 0);
  const QStringList expected = {"Rwanda", "St Kitts & Nevis", "St Lucia",
                                "Saint Vincent & the Grenadines", "Samoa"};
  // mid, starting at Rwanda's index, takes a run of five names that must match in exactly this
  // order.
  EXPECT_EQ(countries.mid(rwanda, expected.size()), expected);
}

}  // namespace
}  // namespace tresoria
