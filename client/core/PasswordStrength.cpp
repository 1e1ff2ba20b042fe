/*
 * Rates a password by passing it to zxcvbn's entropy estimate, with the trimmed, non-empty owner
 * words as an extra dictionary, and then sorts the estimated guesses into five bands that
 * StrengthText names.
 */
#include "client/core/PasswordStrength.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tresoria {

Strength EstimateStrength(const QString& password, const QStringList& userWords) {
  if (password.isEmpty()) {
    return Strength::VeryWeak;
  }
  std::vector<std::string> words;
  for (const QString& word : userWords) {
    if (!word.trimmed().isEmpty()) {
      words.push_back(word.trimmed().toStdString());
    }
  }
  std::vector<const char*> dictionary;
  for (const std::string& word : words) {
    dictionary.push_back(word.c_str());
  }
  // The dictionary is a null-terminated array of pointers into `words`, so `words` must stay alive
  // until the match returns.
  dictionary.push_back(nullptr);
  std::string utf8 = password.toStdString();
  const double bits = ZxcvbnMatch(utf8.c_str(), dictionary.data(), nullptr);
  // Zeroes the UTF-8 copy of the password before its memory is freed.
  std::fill(utf8.begin(), utf8.end(), '\0');
  // The usual score bands, in guesses: under 10^3, 10^6, 10^8 and 10^10.
  const double guessesLog10 = bits * std::log10(2.0);
  // Bits become decimal digits of guesses. For example, 20 bits give 20 × 0.301 ≈ 6.02, which
  // fails this test and the next and lands in Fair.
  if (guessesLog10 < 3) {
    return Strength::VeryWeak;
  }
  if (guessesLog10 < 6) {
    return Strength::Weak;
  }
  if (guessesLog10 < 8) {
    return Strength::Fair;
  }
  if (guessesLog10 < 10) {
    return Strength::Strong;
  }
  return Strength::VeryStrong;
}

QString StrengthText(Strength strength) {
  switch (strength) {
    case Strength::VeryWeak:
      return QStringLiteral("Very weak");
    case Strength::Weak:
      return QStringLiteral("Weak");
    case Strength::Fair:
      return QStringLiteral("Fair");
    case Strength::Strong:
      return QStringLiteral("Strong");
    case Strength::VeryStrong:
      // A value outside the enum also falls through to this last text.
      break;
  }
  return QStringLiteral("Very strong");
}

}  // namespace tresoria
