#pragma once

// What each table of the database holds: its columns in the order the table
// declares them, with type, declared width, which must have a value and which
// are secret. The schema, every query, the editors, item texts and the
// exchange formats read their columns from here.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tresoria::db {

enum class ColumnType {
  Key,        // the record's ID, given by the database
  Reference,  // the ID of the record this row belongs to
  Text,
  Integer,
  Float,
  Date,
};

struct Column {
  const char* name;  // spelled as the table declares it
  ColumnType type = ColumnType::Text;
  int width = 0;             // declared characters of a text column
  bool required = false;     // declared NOT NULL
  bool secret = false;       // a password, PIN or card secret
  bool blankIsNull = false;  // the editors store a blank entry as NULL
  bool notes = false;        // the record's free text, edited in a memo
  const char* label = "";    // the caption of the value in an item's text
  const char* caption = "";  // the caption of its field in an editor, as the editor spells it
  int inputLimit = 0;        // characters an editor takes; 0: the declared width

  int editorLimit() const { return inputLimit > 0 ? inputLimit : width; }

  QString columnName() const { return QString::fromLatin1(name); }
};

struct Table {
  const char* name;
  std::vector<Column> columns;  // in declared order
  // The order in which editors and sheets take the record's values, when it
  // is not the declared one (columns added later are declared last).
  std::vector<const char*> formOrder;

  QString tableName() const { return QString::fromLatin1(name); }
  // Throws std::out_of_range for a name the table does not have.
  const Column& column(const QString& columnName) const;
  // The columns that hold the record's values (neither its ID nor its
  // owner's), in declared order.
  std::vector<const Column*> valueColumns() const;
  // The same in form order.
  std::vector<const Column*> formColumns() const;
  const Column* reference() const;  // the owner's ID, for child tables

  QString createStatement() const;
  QString addColumnStatement(const QString& columnName) const;
  // "insert into T (A, B) values (:A, :B)": each column's parameter is its name.
  QString insertStatement(const std::vector<const Column*>& columns) const;
  // "insert into T (A, B) select :A, :B where <condition>": nothing is inserted
  // unless the condition holds when the statement runs.
  QString insertWhereStatement(const std::vector<const Column*>& columns,
                               const QString& condition) const;
  // "update T set A = :A, B = :B where ID = :ID".
  QString updateStatement(const std::vector<const Column*>& columns) const;
};

const Table& MasterPasswordTable();
const Table& WebTable();
const Table& CardTable();
const Table& CardSubscriptionTable();
const Table& BankAccountTable();
const Table& ComputerTable();
const Table& ComputerIpTable();
const Table& ComputerAccountTable();

// Every table, in the order the schema creates them.
const std::vector<const Table*>& AllTables();

class Statement;

// The column's value in the statement's current row as its type gives it: a
// QString, qint64, double or QDate; a null QVariant for NULL (and for a date
// that does not read).
QVariant ReadValue(const Statement& row, const Column& column);
// The same from the statement's column `at`, for a select list that names
// its columns in a known order.
QVariant ReadValue(const Statement& row, int at, const Column& column);
// Binds the column's parameter (its name) to `value`; a null QVariant binds
// NULL of the column's type.
void BindValue(Statement& statement, const Column& column, const QVariant& value);

// "a, b, c" of the columns' names, for a select list.
QString ColumnList(const std::vector<const Column*>& columns);

}  // namespace tresoria::db
