/*
 * Declares each table of the database as a static Table built from small column helpers, and turns
 * those declarations into SQL text. It builds create, add-column, insert, conditional-insert and
 * update statements, plus select lists. ReadValue and BindValue move a column's value between a
 * Statement and a QVariant by the column's type. Statements name every parameter after its column,
 * so a value bound with BindValue lands in the matching placeholder. AllTables collects the tables
 * in the order the schema creates them.
 */
#include "common/Tables.h"

#include "common/Database.h"

#include <algorithm>
#include <stdexcept>

namespace tresoria::db {

namespace {

using T = ColumnType;

// Every key column is named ID, which updateStatement's "where ID = :ID" depends on.
Column Key() {
  return {.name = "ID", .type = T::Key};
}

// DeclaredType gives a Reference "INTEGER NOT NULL" by its type alone; required is set so the flag
// agrees with that.
Column Reference(const char* name) {
  return {.name = name, .type = T::Reference, .required = true};
}

// The type stays the default Text, so `width` becomes the declared Char(width).
Column Text(const char* name, int width, const char* label) {
  return {.name = name, .width = width, .label = label};
}

// The column is taken by value and returned changed, so wrappers nest, e.g.
// Secret(Required(Text(...))).
Column Secret(Column column) {
  column.secret = true;
  return column;
}

Column Required(Column column) {
  column.required = true;
  return column;
}

Column BlankIsNull(Column column) {
  column.blankIsNull = true;
  return column;
}

// The caption of the column's field in an editor, and how many characters
// the field takes where that differs from the declared width.
Column Field(Column column, const char* caption, int inputLimit = 0) {
  column.caption = caption;
  column.inputLimit = inputLimit;
  return column;
}

// A name field takes any length: the engine does not enforce declared widths.
constexpr int kAnyLength = 32767;

Column Notes() {
  // The free-text column is always named COMMENT with 500 characters; formOrder lists refer to it
  // by that name.
  Column notes = Field(Text("COMMENT", 500, "Notes"), "Notes:");
  notes.notes = true;
  return notes;
}

QString DeclaredType(const Column& column) {
  // Only a Text column takes `required` into account; Key and Reference carry NOT NULL in their
  // own text, and other types declare none. For example, the required "pass" of width 256 gives
  // "Char(256) Not Null".
  switch (column.type) {
    case T::Key:
      return QStringLiteral("INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT");
    case T::Reference:
      return QStringLiteral("INTEGER NOT NULL");
    case T::Integer:
      return QStringLiteral("Integer");
    case T::Float:
      return QStringLiteral("DOUBLE PRECISION");
    case T::Date:
      return QStringLiteral("DATE");
    case T::Text:
      break;
  }
  return QStringLiteral("Char(%1)").arg(column.width) +
         (column.required ? QStringLiteral(" Not Null") : QString());
}

QString Definition(const Column& column) {
  // For example, WebTable's NAME gives "NAME Char(200)".
  return column.columnName() + QLatin1Char(' ') + DeclaredType(column);
}

}  // namespace

const Column& Table::column(const QString& columnName) const {
  // The match ignores case and the first match wins, so "name" finds BankAccountTable's "NAME".
  const auto found = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
    return columnName.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0;
  });
  if (found == columns.end()) {
    throw std::out_of_range("no such column");
  }
  return *found;
}

// The pointers point into `columns`, so they stay valid as long as the Table does; for the static
// tables below, that is the whole run.
std::vector<const Column*> Table::valueColumns() const {
  std::vector<const Column*> values;
  for (const Column& c : columns) {
    if (c.type != T::Key && c.type != T::Reference) {
      values.push_back(&c);
    }
  }
  return values;
}

std::vector<const Column*> Table::formColumns() const {
  if (formOrder.empty()) {
    return valueColumns();
  }
  // Only the names in formOrder are returned, so key and reference columns stay out if unlisted. A
  // name the table lacks throws std::out_of_range from column().
  std::vector<const Column*> values;
  for (const char* name : formOrder) {
    values.push_back(&column(QString::fromLatin1(name)));
  }
  return values;
}

const Column* Table::reference() const {
  // The first Reference column, or nullptr for a table without one, such as WebTable;
  // ComputerIpTable gives RID.
  const auto found = std::find_if(columns.begin(), columns.end(),
                                  [](const Column& c) { return c.type == T::Reference; });
  return found == columns.end() ? nullptr : &*found;
}

QString Table::createStatement() const {
  QStringList definitions;
  for (const Column& c : columns) {
    definitions << Definition(c);
  }
  // IF NOT EXISTS leaves an existing table untouched, so columns an older file lacks have to come
  // from addColumnStatement.
  return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
      .arg(tableName(), definitions.join(QStringLiteral(", ")));
}

QString Table::addColumnStatement(const QString& columnName) const {
  // Throws std::out_of_range for an unknown name; the statement uses the declared spelling, not
  // the caller's.
  return QStringLiteral("alter table %1 add column %2")
      .arg(tableName(), Definition(column(columnName)));
}

QString Table::insertStatement(const std::vector<const Column*>& insertColumns) const {
  QStringList parameters;
  for (const Column* c : insertColumns) {
    parameters << QLatin1Char(':') + c->columnName();
  }
  // For example, with NAME and URL of WEB the result is "insert into WEB (NAME, URL) values
  // (:NAME, :URL)".
  return QStringLiteral("insert into %1 (%2) values (%3)")
      .arg(tableName(), ColumnList(insertColumns), parameters.join(QStringLiteral(", ")));
}

QString Table::insertWhereStatement(const std::vector<const Column*>& insertColumns,
                                    const QString& condition) const {
  QStringList parameters;
  for (const Column* c : insertColumns) {
    parameters << QLatin1Char(':') + c->columnName();
  }
  // `condition` goes into the SQL as given; any parameters it names must be bound alongside the
  // columns'.
  return QStringLiteral("insert into %1 (%2) select %3 where %4")
      .arg(tableName(), ColumnList(insertColumns), parameters.join(QStringLiteral(", ")),
           condition);
}

QString Table::updateStatement(const std::vector<const Column*>& updateColumns) const {
  QStringList assignments;
  for (const Column* c : updateColumns) {
    assignments << c->columnName() + QStringLiteral(" = :") + c->columnName();
  }
  // Besides each listed column, the caller must bind :ID for the row to update.
  return QStringLiteral("update %1 set %2 where ID = :ID")
      .arg(tableName(), assignments.join(QStringLiteral(", ")));
}

QVariant ReadValue(const Statement& row, const Column& column) {
  // Finds the column's position by its declared name, then reads as the positional overload does.
  return ReadValue(row, row.columnIndex(column.columnName()), column);
}

QVariant ReadValue(const Statement& row, int at, const Column& column) {
  // NULL is checked before the type, so every type gives a null QVariant for it.
  if (row.isNull(at)) {
    return {};
  }
  switch (column.type) {
    case T::Key:
    case T::Reference:
    case T::Integer:
      // fromValue<qint64> makes the variant's type qint64 for all three integer kinds.
      return QVariant::fromValue<qint64>(row.integer(at));
    case T::Float:
      return row.real(at);
    case T::Date: {
      const QDate date = row.date(at);
      // A stored date that does not parse reads as NULL rather than as an invalid QDate.
      return date.isValid() ? QVariant(date) : QVariant();
    }
    case T::Text:
      break;
  }
  return row.text(at);
}

void BindValue(Statement& statement, const Column& column, const QVariant& value) {
  const QString name = column.columnName();
  switch (column.type) {
    case T::Key:
    case T::Reference:
    case T::Integer:
      // A null value binds a NULL of the column's own type instead of converting the empty variant
      // to 0.
      if (value.isNull()) {
        statement.bindNull(name, ValueType::Integer);
      } else {
        statement.bind(name, value.toLongLong());
      }
      return;
    case T::Float:
      if (value.isNull()) {
        statement.bindNull(name, ValueType::Float);
      } else {
        statement.bind(name, value.toDouble());
      }
      return;
    case T::Date:
      statement.bind(name, value.toDate());  // an invalid date binds NULL
      return;
    case T::Text:
      break;
  }
  if (value.isNull()) {
    statement.bindNull(name, ValueType::Text);
  } else {
    statement.bind(name, value.toString());
  }
}

// An empty list gives an empty string.
QString ColumnList(const std::vector<const Column*>& columns) {
  QStringList names;
  for (const Column* c : columns) {
    names << c->columnName();
  }
  return names.join(QStringLiteral(", "));
}

const Table& MasterPasswordTable() {
  // A function-local static, built on the first call; its columns declare no Key, so the table has
  // no ID column.
  static const Table table{"MASTERPASSWORD",
                           {Secret(Required(Text("pass", 256, "Password"))),
                            Text("Name", 200, "Name"),
                            Text("Phone", 100, "Phone"),
                            Text("EMAIL", 400, "Email"),
                            Text("Country", 100, "Country"),
                            Text("State", 100, "State"),
                            Text("Province", 100, "Province"),
                            Text("City", 200, "City"),
                            Text("Address", 400, "Address"),
                            Notes(),
                            Text("HOST", 300, "Host"),
                            {.name = "PORT", .type = T::Integer, .label = "Port"},
                            Text("USERNAME", 256, "User"),
                            Secret(Text("PASSWORD", 256, "Password"))},
                           {}};
  return table;
}

const Table& WebTable() {
  static const Table table{
      "WEB",
      {Key(), Field(Text("NAME", 200, "Name"), "Name:", kAnyLength),
       Field(Text("URL", 700, "Url"), "URL:"), Field(Text("EMAIL", 400, "Email"), "Email:"),
       Field(Text("USER", 256, "User"), "User:"),
       Field(Secret(Text("PASS", 256, "Password")), "Password:"), Notes()},
      {}};
  return table;
}

// CVC and PIN are blankIsNull, so editors store an empty entry as NULL instead of an empty text.
const Table& CardTable() {
  static const Table table{
      "CREDITCARD",
      {Key(), Field(Text("Name", 200, "Name"), "Name:", kAnyLength),
       Field(Required(Text("CARDTYPE", 100, "Card type")), "Card type"),
       Field(Secret(Required(Text("CARDNUMBER", 16, "Card number"))), "Card number:"),
       Field(Text("CARDVALID", 5, "Card valid"), "Card valid:"),
       Field(BlankIsNull(Secret(Text("CVC", 3, "Cvc"))), "CVC:"),
       Field(BlankIsNull(Secret(Text("PIN", 4, "Pin"))), "PIN:"),
       Field(Text("CARDHOLDER", 300, "Card Holder"), "Card Holder:"), Notes()},
      {}};
  return table;
}

const Table& CardSubscriptionTable() {
  static const Table table{
      "CARDSUBSCRIPTION",
      {Key(), Reference("CARDID"), Text("Name", 200, "Name"), Text("Plan", 100, "Plan"),
       Text("URL", 700, "Url"), Column{.name = "AMOUNT", .type = T::Float, .label = "AMOUNT"},
       Text("CURRENCY", 3, "Currency"), Notes(),
       Column{.name = "SUBDATE", .type = T::Date, .label = "Date"}, Text("USER", 256, "User"),
       Secret(Text("PASS", 256, "Password"))},
      {"Name", "Plan", "URL", "AMOUNT", "CURRENCY", "SUBDATE", "USER", "PASS", "COMMENT"}};
  return table;
}

const Table& BankAccountTable() {
  static const Table table{
      "BANKACCOUNT",
      {Key(), Field(Required(Text("NAME", 200, "Name")), "Name:", kAnyLength),
       Field(Text("BANKTYPE", 100, "Type"), "Type"), Field(Text("IBAN", 27, "IBAN"), "IBAN:"),
       Field(Text("BIG", 8, "BIG"), "BIG:"), Field(Text("CURRENCY", 3, "Currency"), "Currency"),
       Field(Column{.name = "AMOUNT", .type = T::Float, .label = "Amount"}, "Amount", 30), Notes()},
      {"NAME", "IBAN", "BIG", "CURRENCY", "AMOUNT", "BANKTYPE", "COMMENT"}};
  return table;
}

const Table& ComputerTable() {
  static const Table table{
      "PCOMPUTER",
      {Key(), Field(Text("NAME", 200, "Name"), "Name:"), Field(Text("HOST", 400, "Host"), "Host:"),
       Field(Text("MB", 500, "MB"), "M. Board:"), Field(Text("CPU", 500, "CPU"), "CPU:"),
       Field(Text("RAM", 500, "RAM"), "Ram:"), Field(Text("VGA", 500, "VGA"), "Vga:"),
       Field(Text("VGA2", 500, "VGA2"), "Vga2:"), Field(Text("SSD", 500, "SSD"), "SSD:"),
       Field(Text("HDD", 500, "HDD"), "HDD:"), Field(Text("LAN", 500, "LAN"), "LAN:"),
       Field(Text("WIFI", 500, "WiFi"), "WiFi:"),
       // The editor takes more than the declared 254; the engine keeps it all.
       Field(Text("OS", 254, "OS"), "OS:", 500), Notes()},
      {}};
  return table;
}

const Table& ComputerIpTable() {
  static const Table table{"COMPUTERIP",
                           {Key(), Reference("RID"), Field(Text("NAME", 200, "Name"), "Name:"),
                            Field(Text("IP", 15, "IP"), "IP Address:"),
                            Field(Text("MAC", 17, "MAC"), "MAC Address:"), Notes()},
                           {}};
  return table;
}

const Table& ComputerAccountTable() {
  static const Table table{
      "COMPUTERPASSWORD",
      {Key(), Reference("RID"), Field(Text("NAME", 200, "Name"), "Name:"),
       Field(Text("URL", 700, "Url"), "URL:"), Field(Text("user", 256, "User"), "User:"),
       Field(Secret(Text("pass", 256, "Password")), "Password:"), Notes()},
      {}};
  return table;
}

const std::vector<const Table*>& AllTables() {
  static const std::vector<const Table*> tables{
      &MasterPasswordTable(), &WebTable(),      &CardTable(),       &CardSubscriptionTable(),
      &BankAccountTable(),    &ComputerTable(), &ComputerIpTable(), &ComputerAccountTable()};
  return tables;
}

}  // namespace tresoria::db
