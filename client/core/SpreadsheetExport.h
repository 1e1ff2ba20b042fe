#pragma once

// A page's records as a spreadsheet workbook (.xlsx): the headers in row 1,
// row 2 left empty, one row of the page's query per sheet row from row 3 on.

#include "client/core/RecordKind.h"

#include <QString>

#include <vector>

namespace tresoria {

namespace db {
class Connection;
struct Column;
}  // namespace db

// How a sheet cell shows its value.
enum class CellKind {
  Text,    // text format, so digit strings keep their leading zeros
  Amount,  // a number with three decimals
  Date,    // a date shown dd.mm.yyyy
};

struct SheetColumn {
  const char* header;
  const char* field;  // in the page's query, matched without regard to case
  const db::Column* column;

  CellKind kind() const;
};

// The page's columns, left to right.
const std::vector<SheetColumn>& SheetColumns(RecordKind kind);

// A card gives one row per subscription, a computer one per IP address and
// account pair; a missing side leaves its columns empty.
QString SheetQuery(RecordKind kind);

// The page's export prefix + stamp + ".xlsx", e.g. "ACCOUNT_2026_12_16_10_00_00.xlsx".
QString SpreadsheetFileName(RecordKind kind, const QString& stamp);

// Writes the workbook of the page into `path` at once, readable by its owner
// only; the name holds a whole workbook or the file it held before. Throws
// tresoria::Error.
void ExportSpreadsheet(db::Connection& connection, RecordKind kind, const QString& path);

}  // namespace tresoria
