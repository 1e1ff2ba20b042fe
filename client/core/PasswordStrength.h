#pragma once

// How hard a password is to guess. A library of its own: only the windows that
// rate what is typed link the estimator.

#include <QString>
#include <QStringList>

namespace tresoria {

enum class Strength { VeryWeak, Weak, Fair, Strong, VeryStrong };

// The strength of `password` from the guesses an attacker needs (patterns,
// dictionaries, dates, keyboard walks), also counting `userWords` (the
// owner's name, e-mail) as known.
Strength EstimateStrength(const QString& password, const QStringList& userWords = {});

// "Very weak" .. "Very strong".
QString StrengthText(Strength strength);

}  // namespace tresoria
