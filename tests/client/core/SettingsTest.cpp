// The settings file: each key as users and older versions wrote it, its
// default, and what an unreadable value gives.

#include "client/core/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

// Each test points the user-scope native settings path into its own temporary folder, so the
// user's own settings are neither read nor changed.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home_.path());
  }

  // What a user or an older version wrote, in the file itself.
  void writeRaw(Setting setting, const QVariant& value) {
    // Writes through QSettings directly, bypassing Settings::set, so a value of any type or
    // spelling can be put in the file; Settings then reads it from there.
    QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Tresoria"))
        .setValue(Settings::KeyOf(setting), value);
  }

  QTemporaryDir home_;
};

TEST_F(SettingsTest, EachSettingHasItsKeyAndDefault) {
  const struct {
    Setting setting;
    const char* key;
    QVariant fallback;
  } cases[] = {
      {Setting::WindowState, "WindowState", 0},
      {Setting::WindowHeight, "Height", 621},
      {Setting::WindowWidth, "Width", 1125},
      {Setting::Look, "Style", QString()},
      {Setting::ShareRecipient, "Share/Recipient", QStringLiteral("someone@example.com")},
      {Setting::AboutAuthor, "About/Author", QStringLiteral("Made by Velkor Software")},
      {Setting::AboutAuthorBulgarian, "About/AuthorBulgarian",
       QString::fromUtf8("Създадено от Velkor Software")},
      {Setting::AboutEmail, "About/Email", QStringLiteral("tresoria@velkor-software.example")},
      {Setting::AboutUrl, "About/Url", QStringLiteral("https://velkor-software.example/tresoria")},
      {Setting::ClipboardClearSeconds, "Clipboard/ClearSeconds", 20},
      {Setting::LockIdleMinutes, "Lock/IdleMinutes", 5},
      {Setting::GeneratorLength, "Generator/Length", 20},
      {Setting::GeneratorLowerCase, "Generator/LowerCase", true},
      {Setting::GeneratorUpperCase, "Generator/UpperCase", true},
      {Setting::GeneratorDigits, "Generator/Digits", true},
      {Setting::GeneratorSymbols, "Generator/Symbols", true},
      {Setting::GeneratorExcludeLookAlikes, "Generator/ExcludeLookAlikes", false},
      {Setting::CardsExpiryWarningDays, "Cards/ExpiryWarningDays", 60},
  };
  // The folder is new, so nothing is stored and the three readers at the end return the defaults,
  // 20 seconds, true and the default address.
  const Settings settings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Settings::KeyOf(c.setting), QLatin1String(c.key));
    // isStored is false for every key here, which shows the defaults come from DefaultOf and not
    // from the file.
    EXPECT_FALSE(settings.isStored(c.setting));
    EXPECT_EQ(Settings::DefaultOf(c.setting), c.fallback);
  }
  EXPECT_EQ(settings.integer(Setting::ClipboardClearSeconds), 20);
  EXPECT_TRUE(settings.flag(Setting::GeneratorDigits));
  EXPECT_EQ(settings.text(Setting::AboutEmail), QStringLiteral("tresoria@velkor-software.example"));
}

// A value typed into the file by hand that does not read as its type gives the
// default, never 0 or true by accident (0 seconds would keep a secret on the
// clipboard for good).
TEST_F(SettingsTest, WhatIsStoredWinsWhereItReadsAsItsType) {
  // An integer reads only from text that is a whole number: "12 min" gives 5 and an empty string
  // gives 20, while a stored 0 is kept. A flag reads true or false in any case, and 1 or 0. "no"
  // and "yes" give the default, true for symbols and false for look-alikes.
  const struct {
    Setting setting;
    QVariant raw;
    QVariant read;
  } cases[] = {
      {Setting::ClipboardClearSeconds, QStringLiteral("7"), 7},
      {Setting::ClipboardClearSeconds, 0, 0},
      {Setting::ClipboardClearSeconds, QStringLiteral("soon"), 20},
      {Setting::ClipboardClearSeconds, QString(), 20},
      {Setting::LockIdleMinutes, QStringLiteral("12"), 12},
      {Setting::LockIdleMinutes, QStringLiteral("12 min"), 5},
      {Setting::GeneratorSymbols, QStringLiteral("false"), false},
      {Setting::GeneratorSymbols, QStringLiteral("FALSE"), false},
      {Setting::GeneratorSymbols, QStringLiteral("0"), false},
      {Setting::GeneratorSymbols, QStringLiteral("no"), true},
      {Setting::GeneratorExcludeLookAlikes, true, true},
      {Setting::GeneratorExcludeLookAlikes, QStringLiteral("1"), true},
      {Setting::GeneratorExcludeLookAlikes, QStringLiteral("yes"), false},
      {Setting::AboutUrl, QStringLiteral("https://example.org"),
       QStringLiteral("https://example.org")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Settings::KeyOf(c.setting).toStdString() + " = " + c.raw.toString().toStdString());
    writeRaw(c.setting, c.raw);
    // A Settings is made after each write and must report the key as stored whatever its value.
    const Settings settings;
    EXPECT_TRUE(settings.isStored(c.setting));
    // The expected value's type picks the reader: an int goes through integer(), a bool through
    // flag() and anything else through text().
    switch (c.read.typeId()) {
      case QMetaType::Int:
        EXPECT_EQ(settings.integer(c.setting), c.read.toInt());
        break;
      case QMetaType::Bool:
        EXPECT_EQ(settings.flag(c.setting), c.read.toBool());
        break;
      default:
        EXPECT_EQ(settings.text(c.setting), c.read.toString());
        break;
    }
  }
  // clear() removes what is stored, so AboutUrl, the last key written, is no longer stored.
  Settings().clear();
  EXPECT_FALSE(Settings().isStored(Setting::AboutUrl));
}

TEST_F(SettingsTest, WhatIsSetIsReadBack) {
  // Each set goes through its own temporary Settings, and a separate Settings made afterwards
  // reads both values back.
  Settings().set(Setting::Look, QStringLiteral("Obsidian"));
  Settings().set(Setting::WindowWidth, 900);
  const Settings settings;
  EXPECT_EQ(settings.text(Setting::Look), QStringLiteral("Obsidian"));
  EXPECT_EQ(settings.integer(Setting::WindowWidth), 900);
}

}  // namespace
}  // namespace tresoria
