#include "ComputerRecord.h"

#include "Database.h"
#include "Tables.h"

namespace tresoria {

namespace {

using db::Statement;

std::vector<QStringList> LoadChildren(db::Connection& connection, const db::Table& table,
                                      std::int64_t id) {
  Statement query(connection, QStringLiteral("select * from %1 where %2 = :ID")
                                  .arg(table.tableName(), table.reference()->columnName()));
  query.bind(QStringLiteral("ID"), id);
  const std::vector<const db::Column*> columns = table.valueColumns();
  std::vector<QStringList> rows;
  while (query.next()) {
    QStringList row;
    for (const db::Column* column : columns) {
      row << query.text(column->columnName());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void ReplaceChildren(db::Connection& connection, const db::Table& table, std::int64_t rid,
                     const std::vector<QStringList>& rows) {
  Statement(connection, QStringLiteral("delete from %1 where %2 = :RID")
                            .arg(table.tableName(), table.reference()->columnName()))
      .bind(QStringLiteral("RID"), rid)
      .exec();
  std::vector<const db::Column*> columns = table.valueColumns();
  columns.insert(columns.begin(), table.reference());
  Statement insert(connection, table.insertStatement(columns));
  for (const QStringList& row : rows) {
    insert.bind(QStringLiteral("RID"), rid);
    for (std::size_t i = 1; i < columns.size(); ++i) {
      insert.bind(columns[i]->columnName(), row.value(static_cast<int>(i - 1)));
    }
    insert.exec();
    insert.reset();
  }
}

}  // namespace

ComputerRecord LoadComputer(db::Connection& connection, std::int64_t id) {
  ComputerRecord record;
  Statement computer(connection, QStringLiteral("select * from PCOMPUTER where ID = :ID"));
  computer.bind(QStringLiteral("ID"), id);
  const bool found = computer.next();
  for (const db::Column* column : db::ComputerTable().valueColumns()) {
    record.fields << (found ? computer.text(column->columnName()) : QString());
  }
  record.ips = LoadChildren(connection, db::ComputerIpTable(), id);
  record.accounts = LoadChildren(connection, db::ComputerAccountTable(), id);
  return record;
}

bool ComputerFieldsBlank(const QStringList& fields) {
  return fields.mid(0, 12).join(QString()).trimmed().isEmpty();
}

std::int64_t SaveComputer(db::Connection& connection, const ComputerRecord& record,
                          std::optional<std::int64_t> updateId) {
  const db::Table& table = db::ComputerTable();
  const std::vector<const db::Column*> columns = table.valueColumns();
  db::Transaction transaction(connection);
  Statement computer(connection,
                     updateId ? table.updateStatement(columns) : table.insertStatement(columns));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    computer.bind(columns[i]->columnName(), record.fields.value(static_cast<int>(i)));
  }
  if (updateId) {
    computer.bind(QStringLiteral("ID"), *updateId);
  }
  computer.exec();
  const std::int64_t rid = updateId ? *updateId : connection.lastInsertRowId();
  ReplaceChildren(connection, db::ComputerIpTable(), rid, record.ips);
  ReplaceChildren(connection, db::ComputerAccountTable(), rid, record.accounts);
  transaction.commit();
  return rid;
}

}  // namespace tresoria
