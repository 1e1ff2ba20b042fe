#include "common/Schema.h"

#include "common/Database.h"
#include "common/Tables.h"

#include <QStringList>

#include <variant>
#include <vector>

namespace tresoria::db {

namespace {

// An upgrade step: adds each of `columns` that `table` lacks, in order. A file
// that an interrupted upgrade left with only some of them gets the rest.
struct ColumnUpgrade {
  const Table& table;
  std::vector<const char*> columns;
};

using SchemaStep = std::variant<const Table*, const char*, ColumnUpgrade>;

// Tables, their indexes, and the columns that files of older versions lack.
const std::vector<SchemaStep>& Steps() {
  static const std::vector<SchemaStep> steps{
      &MasterPasswordTable(),
      ColumnUpgrade{MasterPasswordTable(), {"HOST", "PORT", "USERNAME", "PASSWORD"}},

      &WebTable(),
      "CREATE INDEX IF NOT EXISTS INDURL ON WEB (URL, USER, PASS)",

      &CardTable(),
      "CREATE UNIQUE INDEX IF NOT EXISTS INDCARDNUMBER ON CREDITCARD (CARDTYPE, CARDNUMBER)",
      // The card sheet joins every subscription to its card in name order: read
      // through this index, it needs no sort, which the engine would hold whole
      // in memory (it keeps temporary data there, never in a file in the clear).
      "CREATE INDEX IF NOT EXISTS INDCARDNAME ON CREDITCARD (NAME)",
      ColumnUpgrade{CardTable(), {"CARDHOLDER"}},

      &CardSubscriptionTable(),
      "CREATE INDEX IF NOT EXISTS INDCARDID ON CARDSUBSCRIPTION (CARDID)",
      ColumnUpgrade{CardSubscriptionTable(), {"SUBDATE"}},
      ColumnUpgrade{CardSubscriptionTable(), {"USER", "PASS"}},

      &BankAccountTable(),
      "CREATE UNIQUE INDEX IF NOT EXISTS INDIBAN ON BANKACCOUNT (IBAN)",

      &ComputerTable(),
      ColumnUpgrade{ComputerTable(), {"LAN"}},
      ColumnUpgrade{ComputerTable(), {"WIFI"}},
      "CREATE UNIQUE INDEX IF NOT EXISTS INDPCOMPUTER ON PCOMPUTER (NAME, HOST)",

      &ComputerIpTable(),
      "CREATE UNIQUE INDEX IF NOT EXISTS INDCOMPUTERIP ON COMPUTERIP (ID, RID)",
      "CREATE INDEX IF NOT EXISTS INDCOMPUTERIPRID ON COMPUTERIP (RID)",

      &ComputerAccountTable(),
      "CREATE UNIQUE INDEX IF NOT EXISTS INDCOMPUTERPASSWORD ON COMPUTERPASSWORD (ID, RID)",
      "CREATE INDEX IF NOT EXISTS INDCOMPUTERPASSWORDRID ON COMPUTERPASSWORD (RID)",
      "CREATE INDEX IF NOT EXISTS INDURL1 ON COMPUTERPASSWORD (URL, USER, PASS)",
  };
  return steps;
}

// The names of a table's columns, compared exactly as an SQL "=" on the column
// list would.
QStringList ColumnsOf(Connection& connection, const Table& table) {
  // Table names here are constants of this file, never outside input.
  Statement info(connection, QStringLiteral("PRAGMA table_info(%1)").arg(table.tableName()));
  const int name = info.columnIndex(QStringLiteral("name"));
  QStringList columns;
  while (info.next()) {
    columns << info.text(name);
  }
  return columns;
}

}  // namespace

bool SchemaIsCurrent(Connection& connection) {
  for (const Table* table : AllTables()) {
    const QStringList existing = ColumnsOf(connection, *table);
    for (const Column& column : table->columns) {
      if (!existing.contains(QLatin1String(column.name))) {
        return false;
      }
    }
  }
  return true;
}

// One transaction: a run cut short leaves the file as it was before, never
// with a table that has only some of its new columns. Every open runs it, and
// a current file needs no change: it takes no write lock until it writes.
void RunSchemaStatements(Connection& connection) {
  Transaction transaction(connection, Transaction::Lock::OnFirstWrite);
  for (const SchemaStep& step : Steps()) {
    if (const auto* table = std::get_if<const Table*>(&step)) {
      connection.exec((*table)->createStatement());
    } else if (const auto* sql = std::get_if<const char*>(&step)) {
      connection.exec(QString::fromLatin1(*sql));
    } else {
      const auto& upgrade = std::get<ColumnUpgrade>(step);
      const QStringList existing = ColumnsOf(connection, upgrade.table);
      for (const char* column : upgrade.columns) {
        if (!existing.contains(QLatin1String(column))) {
          connection.exec(upgrade.table.addColumnStatement(QLatin1String(column)));
        }
      }
    }
  }
  transaction.commit();
}

}  // namespace tresoria::db
