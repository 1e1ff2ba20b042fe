/*
 * Fills a wallet database with generated records of one kind, and changes a share of rows so that
 * two copies differ. Seed takes the first export table of the kind as the parent and each later
 * one as a child. For every parent row it inserts the given number of rows into each child table,
 * linked to the parent by its row id. All of this happens in one transaction. ChangeOnePercent
 * appends a mark to one column of a fixed list of tables, for the rows picked by their ID.
 */
#include "BenchSeed.h"

#include "client/core/XmlExchange.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <QDate>

namespace tresoria {

using db::Statement;

void Seed(db::Connection& connection, const Shape& shape) {
  // files.front() is the parent and files[1..] are its children; childrenPerParent is read at c -
  // 1, so it needs an entry for each child table.
  const std::vector<XmlExportFile>& files = XmlExportFiles(shape.kind);
  db::Transaction transaction(connection);
  const db::Table& parent = files.front().table;
  Statement insertParent(connection, parent.insertStatement(parent.valueColumns()));
  for (int i = 0; i < shape.parents; ++i) {
    for (const db::Column* column : parent.valueColumns()) {
      QString text = QStringLiteral("%1 %2 value").arg(QLatin1String(column->name)).arg(i);
      // Text too wide for the column is replaced by the last digits of a number that grows with i,
      // so rows still differ: width 4 and i = 7 give "0007".
      if (column->width > 0 && text.size() > column->width) {
        text = QString::number(4000000000000000LL + i).right(column->width);
      }
      db::BindValue(insertParent, *column,
                    column->type == db::ColumnType::Float ? QVariant(i * 0.25) : QVariant(text));
    }
    insertParent.exec();
    insertParent.reset();
    // Read right after the parent's exec and before any child insert, so it is that parent's row
    // id.
    const std::int64_t id = connection.lastInsertRowId();
    for (size_t c = 1; c < files.size(); ++c) {
      const db::Table& child = files[c].table;
      std::vector<const db::Column*> columns = child.valueColumns();
      // The reference column goes first so one statement binds it along with the value columns.
      columns.insert(columns.begin(), child.reference());
      Statement insertChild(connection, child.insertStatement(columns));
      for (int k = 0; k < shape.childrenPerParent[c - 1]; ++k) {
        db::BindValue(insertChild, *child.reference(), QVariant::fromValue<qint64>(id));
        for (const db::Column* column : child.valueColumns()) {
          QVariant value =
              QStringLiteral("%1 %2/%3").arg(QLatin1String(column->name)).arg(i).arg(k);
          if (column->type == db::ColumnType::Float) {
            // Amounts become 9.99 + k and dates a fixed day plus i % 365 days, so i = 400 gives 35
            // days on; every other column keeps its text.
            value = 9.99 + k;
          } else if (column->type == db::ColumnType::Date) {
            value = QDate(2024, 1, 1).addDays(i % 365);
          }
          db::BindValue(insertChild, *column, value);
        }
        insertChild.exec();
        insertChild.reset();
      }
    }
  }
  // Nothing is kept until this commit, so a failure partway leaves no seeded rows.
  transaction.commit();
}

void ChangeOnePercent(db::Connection& connection, int ending, const QString& mark,
                      bool everyThousandth) {
  static constexpr const char* kChanged[][2] = {
      {"WEB", "PASS"},
      {"CREDITCARD", "Name"},
      {"CARDSUBSCRIPTION", "Plan"},
      {"BANKACCOUNT", "NAME"},
      {"PCOMPUTER", "OS"},
      {"COMPUTERIP", "IP"},
      {"COMPUTERPASSWORD", "pass"},
  };
  db::Transaction transaction(connection);
  for (const auto& [table, column] : kChanged) {
    // With ending 1 this changes IDs 1, 101, 201 and so on; everyThousandth adds 500, 1500 and so
    // on. Those end in 00, so a side using ending 51 changes them too and the two sides conflict
    // there.
    connection.exec(QStringLiteral("update %1 set %2 = %2 || ' %3' where ID % 100 = %4%5")
                        .arg(QLatin1String(table), QLatin1String(column), mark)
                        .arg(ending)
                        .arg(everyThousandth ? QStringLiteral(" or ID % 1000 = 500") : QString()));
  }
  transaction.commit();
}

}  // namespace tresoria
