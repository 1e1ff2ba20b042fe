#include "client/core/PasswordHash.h"
#include "common/Database.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Most tests open a wallet or save an owner several times; the real costs
  // are proven in PasswordHashTest and the common suite's KeyCostTest.
  tresoria::db::SetKeyCost(tresoria::db::KeyCost::LeastForTests);
  tresoria::SetHashCost(tresoria::HashCost::LeastForTests);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
