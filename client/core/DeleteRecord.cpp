/*
 * Deletes a record and then, in the same transaction, every row of the kind's child tables whose
 * reference column holds its ID; commit is reached only after every delete has run.
 */
#include "client/core/DeleteRecord.h"

#include "common/Database.h"
#include "common/Tables.h"

namespace tresoria {

void DeleteRecord(db::Connection& connection, RecordKind kind, std::int64_t id) {
  const KindTables& tables = TablesOf(kind);
  db::Transaction transaction(connection);
  db::Statement(connection,
                QStringLiteral("delete from %1 where ID = :ID").arg(tables.table.tableName()))
      .bind(QStringLiteral("ID"), id)
      .exec();
  // Each child is matched by its reference column, bound as a parameter of the same name.
  for (const db::Table* child : tables.children) {
    const QString reference = child->reference()->columnName();
    db::Statement(
        connection,
        QStringLiteral("delete from %1 where %2 = :%2").arg(child->tableName(), reference))
        .bind(reference, id)
        .exec();
  }
  transaction.commit();
}

}  // namespace tresoria
