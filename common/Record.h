#pragma once

// One row of a table as a typed value: its values by column name, as the
// table's columns type them. Lists, editors, item texts and the exchange
// formats take records from here rather than rows of text by position.

#include "common/Tables.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace tresoria::db {

class Connection;
class Statement;

class Record {
 public:
  // Every value null: a record not yet stored.
  explicit Record(const Table& table);

  const Table& table() const { return *table_; }

  // The ID the database gave the record; none before it is stored.
  std::optional<std::int64_t> id() const;
  void setId(std::optional<std::int64_t> id);

  // A column's value as ReadValue gives it: QString, qint64, double, QDate, or
  // a null QVariant. Throws std::out_of_range for a column the table lacks.
  const QVariant& value(const QString& column) const;
  // The value as text: empty for NULL.
  QString text(const QString& column) const;
  // Sets a column's value; a value of another type is stored as the column's type.
  void set(const QString& column, const QVariant& value);

  // Values in the table's declared order, one per column.
  const std::vector<QVariant>& values() const { return values_; }

 private:
  std::size_t indexOf(const QString& column) const;

  const Table* table_;
  std::vector<QVariant> values_;
};

// Same table, same values.
bool operator==(const Record& a, const Record& b);

// The statement's current row, which must select every column of `table`.
Record ReadRecord(const Statement& row, const Table& table);

// The record with this ID, or nothing.
std::optional<Record> LoadRecord(Connection& connection, const Table& table, std::int64_t id);

// The rows of a child table that belong to `ownerId`, in the order the
// database returns them.
std::vector<Record> LoadChildren(Connection& connection, const Table& child, std::int64_t ownerId);

// Stores a new record with every column but its ID; returns the ID given.
// Throws DatabaseError.
std::int64_t InsertRecord(Connection& connection, const Record& record);

// Writes every value column of the stored record `record.id()`; false when no
// row has that ID (deleted or replaced meanwhile). Throws DatabaseError.
bool UpdateRecord(Connection& connection, const Record& record);

}  // namespace tresoria::db
