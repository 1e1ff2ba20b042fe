#pragma once

// Test processes derive their files' keys at the least cost. A file that the
// real programs open must be written at theirs, since a file opens only at the
// cost it was written with.

#include "common/Database.h"

namespace tresoria::test {

// The programs' own key cost while it lives.
class StandardKeyCost {
 public:
  StandardKeyCost() { db::SetKeyCost(db::KeyCost::Standard); }
  ~StandardKeyCost() { db::SetKeyCost(previous_); }
  StandardKeyCost(const StandardKeyCost&) = delete;
  StandardKeyCost& operator=(const StandardKeyCost&) = delete;

 private:
  db::KeyCost previous_ = db::KeyIterations() == db::kStandardKeyIterations
                              ? db::KeyCost::Standard
                              : db::KeyCost::LeastForTests;
};

}  // namespace tresoria::test
