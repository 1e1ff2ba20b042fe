#pragma once

// What the four record lists show: header texts, rows in name order with the
// record's ID in column 0, and the page caption with the record count.

#include "client/core/RecordKind.h"

#include <QStringList>

#include <cstdint>

#include <vector>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// One record as its list shows it.
struct ListedRecord {
  std::int64_t id = 0;
  QStringList texts;  // the layout's columns, after the ID column

  // Every layout shows the name first.
  QString name() const { return texts.value(0); }
};

struct RecordList {
  QStringList header;
  std::vector<ListedRecord> rows;
  QString caption;  // prefix and record count, "Account - 3"
};

// A column of a list: the table's column it shows, under its own header.
struct ListColumn {
  const char* column;
  const char* header;
};

// How a kind's list looks: after the ID, the columns of the kind's table it
// shows (cards add their subscription count).
struct RecordListLayout {
  std::vector<ListColumn> columns;
  const char* captionPrefix;
  std::vector<int> fittedColumns;  // columns whose width follows the content
  int markColumn;                  // a row with text here is drawn marked; -1: none
  int expiryColumn = -1;           // a card's CARDVALID, watched for its expiry; -1: none
};

const RecordListLayout& ListLayoutFor(RecordKind kind);

// "ID", then the headers of the layout's columns.
QStringList ListHeader(RecordKind kind);

// Reads the kind's whole table in name order. Cards get their subscription
// count in the last column (empty when they have none).
RecordList LoadRecordList(db::Connection& connection, RecordKind kind);

}  // namespace tresoria
