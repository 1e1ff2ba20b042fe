/*
 * Tests the random password generator and the strength estimate. Each generator case draws 300
 * passwords. Every draw must have the expected length, use only characters from the chosen
 * classes, contain each chosen class at least once, and avoid look-alikes when they are excluded.
 * Nearly all 300 draws must also differ. The cases show a length of 1 becoming 4, 100000 becoming
 * 256, and no chosen class falling back to letters and digits. The strength test checks fixed
 * scores and shows that listing a word as the user's own lowers the score.
 */
#include "client/core/PasswordGenerator.h"
#include "client/core/PasswordStrength.h"

#include <QSet>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

const QString kLower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString kUpper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString kDigits = QStringLiteral("0123456789");
// '|' is both a symbol and a look-alike, so excluding look-alikes must also drop it from the
// symbols.
const QString kSymbols = QStringLiteral("!#$%&()*+,-./:;<=>?@[]^_{|}~");
// Look-alikes come from several classes: digits 0 and 1, letters O, o, l and I, and the symbol
// '|'.
const QString kLookAlikes = QStringLiteral("0Oo1lI|");

// Returns false for an empty password or an empty set.
bool HasAny(const QString& password, const QString& set) {
  return std::any_of(password.begin(), password.end(), [&set](QChar c) { return set.contains(c); });
}

TEST(PasswordGeneratorTest, EveryDrawMeetsItsSettings) {
  const struct {
    const char* name;
    GeneratorSettings settings;
    int length;
    QStringList classes;
  } cases[] = {
      {"defaults", {}, 20, {kLower, kUpper, kDigits, kSymbols}},
      {"digits only",
       {.length = 6, .lowerCase = false, .upperCase = false, .symbols = false},
       6,
       {kDigits}},
      {"no look-alikes",
       {.length = 12, .upperCase = false, .digits = false, .excludeLookAlikes = true},
       12,
       {kLower, kSymbols}},
      {"four classes in four characters", {.length = 4}, 4, {kLower, kUpper, kDigits, kSymbols}},
      {"too short", {.length = 1}, 4, {kLower, kUpper, kDigits, kSymbols}},
      {"too long", {.length = 100000}, 256, {kLower, kUpper, kDigits, kSymbols}},
      {"nothing chosen: letters and digits",
       {.lowerCase = false, .upperCase = false, .digits = false, .symbols = false},
       20,
       {kLower, kUpper, kDigits}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The union of the expected classes; a character outside it fails the draw.
    const QString allowed = c.classes.join(QString());
    QSet<QString> seen;
    for (int draw = 0; draw < 300; ++draw) {
      const QString password = GeneratePassword(c.settings);
      ASSERT_EQ(password.size(), c.length) << password.toStdString();
      for (const QChar character : password) {
        ASSERT_TRUE(allowed.contains(character)) << password.toStdString();
        // Look-alikes are checked only in the case that sets excludeLookAlikes.
        if (c.settings.excludeLookAlikes) {
          ASSERT_FALSE(kLookAlikes.contains(character)) << password.toStdString();
        }
      }
      for (const QString& set : c.classes) {
        ASSERT_TRUE(HasAny(password, set)) << password.toStdString();
      }
      seen.insert(password);
    }
    // For six digits there are 10^6 passwords. 300 draws share a value in about 300·299/2/10^6 ≈
    // 0.045 pairs on average, far below the 10 repeats this allows.
    EXPECT_GT(seen.size(), 290);  // six-digit draws may meet again; longer ones do not
  }
}

// Ten draws of 256 digits give 2560 characters. A digit is missed with chance (9/10)^2560, so all
// 10 must show up unless some digit is never produced.
TEST(PasswordGeneratorTest, EveryCharacterOfTheSetIsDrawn) {
  GeneratorSettings digits{.length = 256, .lowerCase = false, .upperCase = false, .symbols = false};
  QSet<QChar> drawn;
  for (int draw = 0; draw < 10; ++draw) {
    for (const QChar character : GeneratePassword(digits)) {
      drawn.insert(character);
    }
  }
  EXPECT_EQ(drawn.size(), 10);
}

TEST(PasswordStrengthTest, KnownPasswordsGetTheirScores) {
  const struct {
    const char* password;
    Strength strength;
  } cases[] = {
      {"", Strength::VeryWeak},
      {"password", Strength::VeryWeak},
      {"123456", Strength::VeryWeak},
      {"letmein123", Strength::VeryWeak},
      {"qwertyuiop", Strength::Weak},
      {"Summer2026", Strength::Weak},
      {"correct horse battery staple", Strength::VeryStrong},
  };
  for (const auto& c : cases) {
    // Comparing the texts makes a failure show the strength names rather than bare enum values.
    EXPECT_EQ(StrengthText(EstimateStrength(QString::fromUtf8(c.password))),
              StrengthText(c.strength))
        << c.password;
  }
  // Default settings (20 characters, four classes) must always rate VeryStrong.
  EXPECT_EQ(EstimateStrength(GeneratePassword({})), Strength::VeryStrong);
  // The owner's own name is the first word an attacker tries.
  const QString named = QStringLiteral("zelenkovaradin");
  // The casts rely on the Strength values rising with strength. Giving the password itself as a
  // known word must score strictly lower.
  EXPECT_GT(static_cast<int>(EstimateStrength(named)),
            static_cast<int>(EstimateStrength(named, {QStringLiteral("zelenkovaradin")})));
}

}  // namespace
}  // namespace tresoria
