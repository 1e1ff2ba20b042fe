#pragma once

#include <QStringList>

namespace tresoria {

// The countries the owner's record offers, in the order shown (not sorted).
const QStringList& CountryList();

}  // namespace tresoria
