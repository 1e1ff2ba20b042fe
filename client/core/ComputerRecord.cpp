/*
 * Loads and saves a computer row together with its IP and account child rows. LoadComputer reads
 * all three. SaveComputer works inside one transaction: for an edit it first reloads the stored
 * rows and compares them with what the editor loaded. It then inserts or updates the computer and
 * rewrites both child tables for it, committing only when every step has passed.
 */
#include "client/core/ComputerRecord.h"

#include "common/Database.h"

namespace tresoria {

namespace {

// Deletes every child row of the owner, then inserts copies of the given rows with their owner
// column set to it. Row order follows `rows`.
void ReplaceChildren(db::Connection& connection, const db::Table& table, std::int64_t owner,
                     const std::vector<db::Record>& rows) {
  const QString ownerColumn = table.reference()->columnName();
  db::Statement(
      connection,
      QStringLiteral("delete from %1 where %2 = :OWNER").arg(table.tableName(), ownerColumn))
      .bind(QStringLiteral("OWNER"), owner)
      .exec();
  for (db::Record row : rows) {
    row.set(ownerColumn, QVariant::fromValue<qint64>(owner));
    db::InsertRecord(connection, row);
  }
}

}  // namespace

ComputerRecord LoadComputer(db::Connection& connection, std::int64_t id) {
  ComputerRecord record;
  // A computer that is not found leaves the empty record, whose id() is then what SaveComputer
  // checks.
  if (std::optional<db::Record> computer = db::LoadRecord(connection, db::ComputerTable(), id)) {
    record.computer = std::move(*computer);
  }
  record.ips = db::LoadChildren(connection, db::ComputerIpTable(), id);
  record.accounts = db::LoadChildren(connection, db::ComputerAccountTable(), id);
  return record;
}

bool ComputerFieldsBlank(const db::Record& computer) {
  for (const db::Column* column : computer.table().valueColumns()) {
    // Columns marked as notes are skipped, so a computer with only notes counts as blank.
    if (!column->notes && !computer.text(column->columnName()).trimmed().isEmpty()) {
      return false;
    }
  }
  return true;
}

bool operator==(const ComputerRecord& a, const ComputerRecord& b) {
  return a.computer == b.computer && a.ips == b.ips && a.accounts == b.accounts;
}

std::optional<std::int64_t> SaveComputer(db::Connection& connection, const ComputerRecord& record,
                                         const std::optional<EditedComputer>& edited) {
  db::Transaction transaction(connection);
  std::int64_t id = 0;
  if (edited) {
    // Reloading inside the transaction and comparing all three parts detects any change since the
    // editor loaded the record. Returning here skips the commit.
    const ComputerRecord stored = LoadComputer(connection, edited->id);
    if (!stored.computer.id() || !(stored == edited->loaded)) {
      return std::nullopt;
    }
    db::Record computer = record.computer;
    computer.setId(edited->id);
    db::UpdateRecord(connection, computer);
    id = edited->id;
  } else {
    id = db::InsertRecord(connection, record.computer);
  }
  // Children are rewritten on insert and on update alike, with the final ID.
  ReplaceChildren(connection, db::ComputerIpTable(), id, record.ips);
  ReplaceChildren(connection, db::ComputerAccountTable(), id, record.accounts);
  transaction.commit();
  return id;
}

}  // namespace tresoria
