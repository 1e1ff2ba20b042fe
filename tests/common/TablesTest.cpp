#include "common/Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tresoria::db {
namespace {

std::vector<std::string> Names(std::vector<const Column*> columns, bool sorted) {
  std::vector<std::string> names;
  for (const Column* column : columns) {
    names.emplace_back(column->name);
  }
  if (sorted) {
    std::sort(names.begin(), names.end());
  }
  return names;
}

// An editor or sheet that reads the form order must see every value column
// once: one left out would be blanked on every save.
TEST(TablesTest, FormOrderHoldsEveryValueColumnOnce) {
  for (const Table* table : AllTables()) {
    SCOPED_TRACE(table->name);
    EXPECT_EQ(Names(table->formColumns(), true), Names(table->valueColumns(), true));
    for (const Column& column : table->columns) {
      EXPECT_EQ(column.type == ColumnType::Text, column.width > 0) << column.name;
    }
  }
}

}  // namespace
}  // namespace tresoria::db
