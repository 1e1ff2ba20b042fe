/*
 * Keeps a table row as QVariants in the table's column order and moves it to and from the
 * database. Every value passes through AsColumnType when set, so a record read by ReadRecord and
 * one filled by hand hold the same types and compare equal. Inserts and updates bind the table's
 * reference column, if it has one, and then its value columns, each by name.
 */
#include "common/Record.h"

#include "common/Database.h"

#include <stdexcept>

namespace tresoria::db {

namespace {

// The stored form of `value` in `column`, so that a record compares and
// binds the same whether its value was read or set.
QVariant AsColumnType(const Column& column, const QVariant& value) {
  // A null input stays null for every type and never becomes 0, 0.0 or empty text.
  if (value.isNull()) {
    return {};
  }
  switch (column.type) {
    case ColumnType::Key:
    case ColumnType::Reference:
    case ColumnType::Integer:
      // Key, reference and integer columns all hold qint64: text "12" becomes 12, and text that is
      // no number becomes 0.
      return QVariant::fromValue<qint64>(value.toLongLong());
    case ColumnType::Float:
      return value.toDouble();
    case ColumnType::Date: {
      const QDate date = value.toDate();
      // An invalid date is stored as null.
      return date.isValid() ? QVariant(date) : QVariant();
    }
    case ColumnType::Text:
      break;
  }
  // Text columns store the value's toString form.
  return value.toString();
}

// The columns an insert or update writes, with the reference column first when the table has one,
// followed by the value columns.
std::vector<const Column*> StoredColumns(const Table& table) {
  std::vector<const Column*> columns = table.valueColumns();
  if (const Column* owner = table.reference()) {
    columns.insert(columns.begin(), owner);
  }
  return columns;
}

void BindAll(Statement& statement, const Record& record,
             const std::vector<const Column*>& columns) {
  for (const Column* column : columns) {
    BindValue(statement, *column, record.value(column->columnName()));
  }
}

}  // namespace

// One null QVariant per declared column, so indexes into values_ line up with table.columns.
Record::Record(const Table& table) : table_(&table), values_(table.columns.size()) {}

std::size_t Record::indexOf(const QString& column) const {
  const Column& found = table_->column(column);
  // The position is derived from the found column's address within table.columns, so Table::column
  // must return a reference into that vector.
  return static_cast<std::size_t>(&found - table_->columns.data());
}

std::optional<std::int64_t> Record::id() const {
  const QVariant& id = value(QStringLiteral("ID"));
  return id.isNull() ? std::nullopt : std::optional<std::int64_t>(id.toLongLong());
}

void Record::setId(std::optional<std::int64_t> id) {
  set(QStringLiteral("ID"), id ? QVariant::fromValue<qint64>(*id) : QVariant());
}

const QVariant& Record::value(const QString& column) const {
  return values_[indexOf(column)];
}

QString Record::text(const QString& column) const {
  return value(column).toString();
}

void Record::set(const QString& column, const QVariant& value) {
  const std::size_t at = indexOf(column);
  // The column at the same index decides the stored type.
  values_[at] = AsColumnType(table_->columns[at], value);
}

Record ReadRecord(const Statement& row, const Table& table) {
  Record record(table);
  for (const Column& column : table.columns) {
    record.set(column.columnName(), ReadValue(row, column));
  }
  return record;
}

std::optional<Record> LoadRecord(Connection& connection, const Table& table, std::int64_t id) {
  // The table name is put into the SQL text and the ID is bound; only the first row returned is
  // read.
  Statement query(connection,
                  QStringLiteral("select * from %1 where ID = :ID").arg(table.tableName()));
  query.bind(QStringLiteral("ID"), id);
  if (!query.next()) {
    return std::nullopt;
  }
  return ReadRecord(query, table);
}

std::vector<Record> LoadChildren(Connection& connection, const Table& child, std::int64_t ownerId) {
  Statement query(connection, QStringLiteral("select * from %1 where %2 = :OWNER")
                                  .arg(child.tableName(), child.reference()->columnName()));
  query.bind(QStringLiteral("OWNER"), ownerId);
  std::vector<Record> rows;
  while (query.next()) {
    rows.push_back(ReadRecord(query, child));
  }
  return rows;
}

std::int64_t InsertRecord(Connection& connection, const Record& record) {
  const std::vector<const Column*> columns = StoredColumns(record.table());
  Statement insert(connection, record.table().insertStatement(columns));
  BindAll(insert, record, columns);
  insert.exec();
  // The ID is read from the connection after exec, so no other insert may run on this connection
  // in between.
  return connection.lastInsertRowId();
}

bool UpdateRecord(Connection& connection, const Record& record) {
  if (!record.id()) {
    // A record without an ID throws std::logic_error, not DatabaseError.
    throw std::logic_error("update of a record that was never stored");
  }
  const std::vector<const Column*> columns = StoredColumns(record.table());
  Statement update(connection, record.table().updateStatement(columns));
  BindAll(update, record, columns);
  // The ID is bound after the written columns, to the statement's ID parameter.
  update.bind(QStringLiteral("ID"), *record.id());
  update.exec();
  // Zero changed rows means no row had that ID.
  return connection.changes() > 0;
}

bool operator==(const Record& a, const Record& b) {
  // Tables compare by address, so two records are equal only when both were built on the same
  // Table object.
  return &a.table() == &b.table() && a.values() == b.values();
}

}  // namespace tresoria::db
