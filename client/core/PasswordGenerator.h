#pragma once

// New passwords from the system's random source.

#include <QString>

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

}  // namespace tresoria
