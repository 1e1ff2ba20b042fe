#pragma once

// New passwords from the system's random source, and how hard a password is
// to guess.

#include <QString>
#include <QStringList>

namespace tresoria {

struct GeneratorSettings {
  int length = 20;
  bool lowerCase = true;
  bool upperCase = true;
  bool digits = true;
  bool symbols = true;
  bool excludeLookAlikes = false;  // none of 0 O o 1 l I |

  // From the settings ("Generator/..."), the defaults above where missing.
  static GeneratorSettings FromSettings();
};

// A password of `settings.length` characters (4 to 256), each drawn uniformly
// from the chosen classes, with at least one of each chosen class. With no
// class chosen, letters and digits are used.
QString GeneratePassword(const GeneratorSettings& settings);

enum class Strength { VeryWeak, Weak, Fair, Strong, VeryStrong };

// The strength of `password` from the guesses an attacker needs (patterns,
// dictionaries, dates, keyboard walks), also counting `userWords` (the
// owner's name, e-mail) as known.
Strength EstimateStrength(const QString& password, const QStringList& userWords = {});

// "Very weak" .. "Very strong".
QString StrengthText(Strength strength);

}  // namespace tresoria
