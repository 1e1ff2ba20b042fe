/*
 * Makes random passwords from the character classes chosen in GeneratorSettings, using libsodium's
 * uniform random numbers. Classes turns the flags into one string per chosen class, removing
 * look-alike characters when asked, and falls back to letters and digits when no class is chosen.
 * GeneratePassword joins the classes into one alphabet, draws every character from it, and draws
 * the whole password again until every class appears.
 */
#include "client/core/PasswordGenerator.h"
#include "client/core/Settings.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tresoria {

namespace {

// The pipe is also removed from the symbols when look-alikes are excluded.
constexpr auto kLookAlikes = "0Oo1lI|";

QString WithoutLookAlikes(QString characters) {
  for (const char* c = kLookAlikes; *c != '\0'; ++c) {
    characters.remove(QLatin1Char(*c));
  }
  return characters;
}

std::vector<QString> Classes(const GeneratorSettings& settings) {
  const std::array<std::pair<bool, const char*>, 4> all{{
      {settings.lowerCase, "abcdefghijklmnopqrstuvwxyz"},
      {settings.upperCase, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {settings.digits, "0123456789"},
      {settings.symbols, "!#$%&()*+,-./:;<=>?@[]^_{|}~"},
  }};
  std::vector<QString> classes;
  for (const auto& [chosen, characters] : all) {
    if (chosen) {
      QString set = QString::fromLatin1(characters);
      classes.push_back(settings.excludeLookAlikes ? WithoutLookAlikes(set) : set);
    }
  }
  // The defaults turn on lower case, upper case and digits, so with symbols switched off the
  // fallback gives letters and digits, and the recursion ends after one call.
  if (classes.empty()) {
    GeneratorSettings fallback;
    fallback.symbols = false;
    fallback.excludeLookAlikes = settings.excludeLookAlikes;
    return Classes(fallback);
  }
  return classes;
}

}  // namespace

GeneratorSettings GeneratorSettings::FromSettings() {
  const Settings stored;
  GeneratorSettings settings;
  settings.length = stored.integer(Setting::GeneratorLength);
  settings.lowerCase = stored.flag(Setting::GeneratorLowerCase);
  settings.upperCase = stored.flag(Setting::GeneratorUpperCase);
  settings.digits = stored.flag(Setting::GeneratorDigits);
  settings.symbols = stored.flag(Setting::GeneratorSymbols);
  settings.excludeLookAlikes = stored.flag(Setting::GeneratorExcludeLookAlikes);
  return settings;
}

QString GeneratePassword(const GeneratorSettings& settings) {
  static const bool ready = sodium_init() >= 0;  // seeds the random source once
  Q_UNUSED(ready);
  const std::vector<QString> classes = Classes(settings);
  // At least 4 and at least one character per class, at most 256: a length of 2 becomes 4, 500
  // becomes 256.
  const int length =
      std::clamp(settings.length, std::max(4, static_cast<int>(classes.size())), 256);
  QString all;
  for (const QString& set : classes) {
    all += set;
  }
  // Drawn whole and drawn again until every class is in: each password that
  // has them all is equally likely.
  for (;;) {
    QString password(length, QChar());
    for (QChar& character : password) {
      character =
          all[static_cast<qsizetype>(randombytes_uniform(static_cast<uint32_t>(all.size())))];
    }
    const bool complete =
        std::all_of(classes.begin(), classes.end(), [&password](const QString& set) {
          return std::any_of(password.begin(), password.end(),
                             [&set](QChar character) { return set.contains(character); });
        });
    if (complete) {
      return password;
    }
    // The rejected draw is blanked before it is dropped.
    password.fill(QChar());
  }
}

}  // namespace tresoria
