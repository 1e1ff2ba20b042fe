#pragma once

// Records of one kind for the figures: values of the columns' widths, amounts
// and dates where the columns take them.

#include "client/core/RecordKind.h"

#include <vector>

namespace tresoria {

namespace db {
class Connection;
}

struct Shape {
  RecordKind kind;
  int parents;
  std::vector<int> childrenPerParent;  // per child table, in export order
};

void Seed(db::Connection& connection, const Shape& shape);

}  // namespace tresoria
