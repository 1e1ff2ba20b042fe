#pragma once

// Records of one kind for the figures: values of the columns' widths, amounts
// and dates where the columns take them.

#include "client/core/RecordKind.h"

#include <QString>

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

// Changes 1 % of every table's rows (the IDs ending in `ending` of every
// hundred) in a column no unique index holds, appending `mark`; with
// `everyThousandth`, every thousandth row too, which both sides of a merge
// then change in conflict.
void ChangeOnePercent(db::Connection& connection, int ending, const QString& mark,
                      bool everyThousandth);

}  // namespace tresoria
