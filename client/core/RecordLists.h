#pragma once

// What the four record lists show: header texts, rows in name order with the
// record's ID in column 0, and the page caption with the record count.

#include "client/core/RecordKind.h"

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>

#include <vector>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// One record as its list shows it: its ID and the texts of the layout's
// columns after the ID column. The texts are held end to end in one string, so
// that a list of many records takes few allocations to build, walk and free.
class ListedRecord {
 public:
  // The most texts a record holds: the widest layout and its count column.
  static constexpr int kMaxTexts = 8;

  ListedRecord() = default;
  ListedRecord(std::int64_t id, const QStringList& texts);

  std::int64_t id = 0;

  int textCount() const { return count_; }
  // Empty past the last text.
  QStringView text(int index) const;
  QStringList texts() const;
  // Every layout shows the name first.
  QString name() const { return text(0).toString(); }

  // Room for `units` more UTF-16 units, so that the appends that follow take
  // no further allocation.
  void reserve(qsizetype units) { joined_.reserve(joined_.size() + units); }
  void append(QStringView text);
  // Text as the database engine holds it.
  void appendUtf8(QByteArrayView utf8);
  // Texts missing before `index` are added empty.
  void setText(int index, QStringView text);

 private:
  QString joined_;
  std::array<qsizetype, kMaxTexts> ends_{};
  int count_ = 0;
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
