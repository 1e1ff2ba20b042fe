#include "Schema.h"

#include "Database.h"

#include <QStringList>

#include <variant>
#include <vector>

namespace tresoria::db {

namespace {

// A column that older files lack, and the statement that adds it.
struct AddedColumn {
  const char* name;
  const char* alter;
};

// An upgrade step: adds each of `columns` that `table` lacks, in order. A file
// that an interrupted upgrade left with only some of them gets the rest.
struct ColumnUpgrade {
  const char* table;
  std::vector<AddedColumn> columns;
};

using SchemaStep = std::variant<const char*, ColumnUpgrade>;

// clang-format off
const SchemaStep kSchema[] = {
    "CREATE TABLE IF NOT EXISTS MASTERPASSWORD (pass Char(256) Not null, Name Char(200), "
    "Phone Char(100), EMAIL Char(400), Country Char(100), State Char(100), Province Char(100), "
    "City Char(200), Address Char(400), COMMENT CHAR(500), HOST Char(300), PORT Integer, "
    "USERNAME Char(256), PASSWORD Char(256))",
    ColumnUpgrade{"MASTERPASSWORD",
                  {{"HOST", "alter table MASTERPASSWORD add column HOST Char(300)"},
                   {"PORT", "alter table MASTERPASSWORD add column PORT Integer"},
                   {"USERNAME", "alter table MASTERPASSWORD add column USERNAME Char(256)"},
                   {"PASSWORD", "alter table MASTERPASSWORD add column PASSWORD Char(256)"}}},

    "CREATE TABLE IF NOT EXISTS WEB (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "NAME Char(200), URL char(700), EMAIL Char(400), USER Char(256), PASS Char(256), "
    "COMMENT CHAR(500))",
    "CREATE INDEX IF NOT EXISTS INDURL ON WEB (URL, USER, PASS)",

    "CREATE TABLE IF NOT EXISTS CREDITCARD (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "Name Char(200), CARDTYPE char(100) Not Null, CARDNUMBER char(16) Not Null, "
    "CARDVALID CHAR(5), CVC CHAR(3), PIN CHAR(4), CARDHOLDER CHAR(300), COMMENT CHAR(500))",
    "CREATE UNIQUE INDEX IF NOT EXISTS INDCARDNUMBER ON CREDITCARD (CARDTYPE, CARDNUMBER)",
    ColumnUpgrade{"CREDITCARD",
                  {{"CARDHOLDER", "alter table CREDITCARD add column CARDHOLDER CHAR(300)"}}},

    "CREATE TABLE IF NOT EXISTS CARDSUBSCRIPTION (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "CARDID INTEGER NOT NULL, Name Char(200), Plan Char(100), URL char(700), "
    "AMOUNT DOUBLE PRECISION, CURRENCY CHAR(3), COMMENT CHAR(500), SUBDATE DATE, "
    "USER Char(256), PASS Char(256))",
    "CREATE INDEX IF NOT EXISTS INDCARDID ON CARDSUBSCRIPTION (CARDID)",
    ColumnUpgrade{"CARDSUBSCRIPTION",
                  {{"SUBDATE", "alter table CARDSUBSCRIPTION add column SUBDATE DATE"}}},
    ColumnUpgrade{"CARDSUBSCRIPTION",
                  {{"USER", "alter table CARDSUBSCRIPTION add column USER Char(256)"},
                   {"PASS", "alter table CARDSUBSCRIPTION add column PASS Char(256)"}}},

    "CREATE TABLE IF NOT EXISTS BANKACCOUNT (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "NAME Char(200) Not Null, BANKTYPE char(100), IBAN Char(27), BIG CHAR(8), CURRENCY CHAR(3), "
    "AMOUNT DOUBLE PRECISION, COMMENT CHAR(500))",
    "CREATE UNIQUE INDEX IF NOT EXISTS INDIBAN ON BANKACCOUNT (IBAN)",

    "CREATE TABLE IF NOT EXISTS PCOMPUTER (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "NAME Char(200), HOST CHAR(400), MB Char(500), CPU Char(500), RAM Char(500), VGA Char(500), "
    "VGA2 Char(500), SSD Char(500), HDD Char(500), LAN Char(500), WIFI Char(500), OS Char(254), "
    "COMMENT CHAR(500))",
    ColumnUpgrade{"PCOMPUTER",
                  {{"LAN", "alter table PCOMPUTER add column LAN CHAR(500)"}}},
    ColumnUpgrade{"PCOMPUTER",
                  {{"WIFI", "alter table PCOMPUTER add column WIFI CHAR(500)"}}},
    "CREATE UNIQUE INDEX IF NOT EXISTS INDPCOMPUTER ON PCOMPUTER (NAME, HOST)",

    "CREATE TABLE IF NOT EXISTS COMPUTERIP (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "RID INTEGER NOT NULL, NAME Char(200), IP char(15), MAC char(17), COMMENT CHAR(500))",
    "CREATE UNIQUE INDEX IF NOT EXISTS INDCOMPUTERIP ON COMPUTERIP (ID, RID)",
    "CREATE INDEX IF NOT EXISTS INDCOMPUTERIPRID ON COMPUTERIP (RID)",

    "CREATE TABLE IF NOT EXISTS COMPUTERPASSWORD (ID INTEGER NOT NULL  PRIMARY KEY AUTOINCREMENT, "
    "RID Integer not null, NAME Char(200), URL char(700), user Char(256), pass Char(256), "
    "COMMENT CHAR(500))",
    "CREATE UNIQUE INDEX IF NOT EXISTS INDCOMPUTERPASSWORD ON COMPUTERPASSWORD (ID, RID)",
    "CREATE INDEX IF NOT EXISTS INDCOMPUTERPASSWORDRID ON COMPUTERPASSWORD (RID)",
    "CREATE INDEX IF NOT EXISTS INDURL1 ON COMPUTERPASSWORD (URL, USER, PASS)",
};
// clang-format on

// The names of a table's columns, compared exactly as an SQL "=" on the column
// list would.
QStringList ColumnsOf(Connection& connection, const char* table) {
  // Table names here are constants of this file, never outside input.
  Statement info(connection, QStringLiteral("PRAGMA table_info(%1)").arg(table));
  const int name = info.columnIndex(QStringLiteral("name"));
  QStringList columns;
  while (info.next()) {
    columns << info.text(name);
  }
  return columns;
}

}  // namespace

// One transaction: a run cut short leaves the file as it was before, never
// with a table that has only some of its new columns.
void RunSchemaStatements(Connection& connection) {
  Transaction transaction(connection);
  for (const SchemaStep& step : kSchema) {
    if (const auto* sql = std::get_if<const char*>(&step)) {
      connection.exec(QString::fromLatin1(*sql));
      continue;
    }
    const auto& upgrade = std::get<ColumnUpgrade>(step);
    const QStringList existing = ColumnsOf(connection, upgrade.table);
    for (const AddedColumn& column : upgrade.columns) {
      if (!existing.contains(QLatin1String(column.name))) {
        connection.exec(QString::fromLatin1(column.alter));
      }
    }
  }
  transaction.commit();
}

}  // namespace tresoria::db
