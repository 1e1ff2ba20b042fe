/*
 * Merges three wallet files through a single connection to the result file. The constructor
 * refuses a result that already holds data, opens it as the main schema, attaches the local,
 * server and (when given) base files as schemas, and opens one transaction. It then records which
 * columns each file has, marks in temporary tables the server rows that the local file holds
 * identically, and loads every other row into memory. The caller merges those rows and uses
 * uniqueIndexes, highestId, unchanged and write to build the result, then calls commit, which ends
 * the transaction and detaches the sides.
 */
#include "client/core/WalletMergeFiles.h"

#include "client/core/WalletMerge.h"
#include "common/DerivedKeys.h"
#include "common/Error.h"
#include "common/LocalDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace tresoria::merge {

namespace {

// Schema names under which the sides are attached. Together with a table name they also form the
// keys of columns_, as in "ours.CARDSUBSCRIPTION".
const QString kBase = QStringLiteral("base");
const QString kLocal = QStringLiteral("ours");
const QString kServer = QStringLiteral("theirs");

// Records the position of the Key column as id and of the Reference column as owner. Every other
// column becomes a value, and a value column named NAME in any letter case is also taken as the
// name.
Shape MakeShape(const db::Table& table) {
  Shape shape;
  shape.table = &table;
  for (int at = 0; at < static_cast<int>(table.columns.size()); ++at) {
    const db::Column& column = table.columns[at];
    if (column.type == db::ColumnType::Key) {
      shape.id = at;
    } else if (column.type == db::ColumnType::Reference) {
      shape.owner = at;
    } else {
      shape.values.push_back(at);
      if (QLatin1String(column.name).compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0) {
        shape.name = at;
      }
    }
  }
  return shape;
}

// A table counts as keyed when MakeShape found a Key column, so shape.id is at least 0.
bool Keyed(const db::Table& table) {
  return ShapeOf(table).id >= 0;
}

// The table of the IDs whose rows the engine copies from the server's file.
QString CopiedIds(const db::Table& table) {
  // For CARDSUBSCRIPTION this gives temp.merge_same_CARDSUBSCRIPTION. The table lives in the
  // connection's temp schema, so it is never written to the result file.
  return QStringLiteral("temp.merge_same_") + table.tableName();
}

// As ReadValue types it, by position.
QVariant ReadAt(const db::Statement& row, int at, db::ColumnType type) {
  // A stored NULL stays a null QVariant, and a date that does not read as valid becomes null too.
  // Text columns fall through the switch to the text read below it.
  if (row.isNull(at)) {
    return {};
  }
  switch (type) {
    case db::ColumnType::Key:
    case db::ColumnType::Reference:
    case db::ColumnType::Integer:
      return QVariant::fromValue<qint64>(row.integer(at));
    case db::ColumnType::Float:
      return row.real(at);
    case db::ColumnType::Date: {
      const QDate date = row.date(at);
      return date.isValid() ? QVariant(date) : QVariant();
    }
    case db::ColumnType::Text:
      break;
  }
  return row.text(at);
}

void Attach(db::Connection& connection, const QString& schema, const QString& path,
            const QString& key) {
  // On an engine of major version 4 or later, attached files are opened with the version 3
  // compatibility defaults.
  if (connection.cipherMajorVersion() >= 4) {
    connection.exec(QStringLiteral("PRAGMA cipher_default_compatibility = 3"));
  }
  // Attaching reads the file at once, so a pass phrase's cost must be set
  // before, and only a default of the whole process sets it.
  const bool leastCost = db::KeyIterations() != db::kStandardKeyIterations;
  const auto defaultCost = [&connection](int iterations) {
    connection.exec(QStringLiteral("PRAGMA cipher_default_kdf_iter = %1").arg(iterations));
  };
  if (leastCost) {
    defaultCost(db::KeyIterations());
  }
  // The guard restores the standard cost on every exit, including when ATTACH throws, so later
  // openings in the process do not keep the lowered cost.
  const auto restore = qScopeGuard([&] {
    if (leastCost) {
      defaultCost(db::kStandardKeyIterations);
    }
  });
  // The schema name is spliced into the SQL because it is one of the constants above, while the
  // path and key are bound as parameters.
  db::Statement attach(connection,
                       QStringLiteral("ATTACH DATABASE :file AS %1 KEY :key").arg(schema));
  attach.bind(QStringLiteral("file"), path).bind(QStringLiteral("key"), key).exec();
}

std::vector<const db::Column*> AllColumns(const db::Table& table) {
  std::vector<const db::Column*> columns;
  for (const db::Column& column : table.columns) {
    columns.push_back(&column);
  }
  return columns;
}

// Inserts rows with every column, the ID included, as BindValue binds them.
class RowInserter {
 public:
  // There is one parameter ":<column>" per column, in declared order. A Values passed to insert
  // must therefore hold one entry per column in that same order, the ID included.
  RowInserter(db::Connection& connection, const db::Table& table)
      : columns_(AllColumns(table)), insert_(connection, table.insertStatement(columns_)) {
    for (const db::Column* column : columns_) {
      parameters_.push_back(QLatin1Char(':') + column->columnName());
    }
  }

  void insert(const Values& values) {
    for (std::size_t at = 0; at < columns_.size(); ++at) {
      const QVariant& value = values[at];
      const QString& parameter = parameters_[at];
      // A null is bound as a text NULL whatever the column's type. The default branch covers Key,
      // Reference and Integer columns as 64-bit integers.
      if (value.isNull()) {
        insert_.bindNull(parameter, db::ValueType::Text);
        continue;
      }
      switch (columns_[at]->type) {
        case db::ColumnType::Text:
          insert_.bind(parameter, value.toString());
          break;
        case db::ColumnType::Float:
          insert_.bind(parameter, value.toDouble());
          break;
        case db::ColumnType::Date:
          insert_.bind(parameter, value.toDate());
          break;
        default:
          insert_.bind(parameter, value.toLongLong());
          break;
      }
    }
    insert_.exec();
    // Resetting lets the same prepared statement be bound and run again for the next row.
    insert_.reset();
  }

 private:
  std::vector<const db::Column*> columns_;
  std::vector<QString> parameters_;
  db::Statement insert_;
};

std::int64_t SingleInteger(db::Connection& connection, const QString& sql) {
  db::Statement query(connection, sql);
  // Gives 0 when the query returns no row.
  return query.next() ? query.integer(0) : 0;
}

}  // namespace

const Shape& ShapeOf(const db::Table& table) {
  // The map is built once, on the first call, for every table in AllTables. at() throws for a
  // table outside that list.
  static const std::unordered_map<const db::Table*, Shape> shapes = [] {
    std::unordered_map<const db::Table*, Shape> all;
    for (const db::Table* t : db::AllTables()) {
      all.emplace(t, MakeShape(*t));
    }
    return all;
  }();
  return shapes.at(&table);
}

const Row* TableRows::find(std::int64_t id) const {
  const auto found = byId.find(id);
  return found == byId.end() ? nullptr : found->second;
}

const std::vector<const Row*>& TableRows::childrenOf(std::int64_t owner) const {
  // A static empty list lets a reference be returned for an owner that has no children.
  static const std::vector<const Row*> none;
  const auto found = byOwner.find(owner);
  return found == byOwner.end() ? none : found->second;
}

MergeFiles::MergeFiles(const MergeSides& sides, const QString& result, const QString& passphrase) {
  // QFileInfo reports size 0 for a missing file, so both a missing and an empty result pass this
  // check.
  if (QFileInfo(result).size() > 0) {
    throw Error(
        QStringLiteral("The merged wallet is not written to %1: the file already holds data.")
            .arg(result));
  }
  // The copies of one wallet share their salt: its key is derived once.
  db::DerivedKeys keys(passphrase);
  // The result becomes the main schema of the connection, and the sides are attached beside it.
  db::OpenLocalDatabase(connection_, result, passphrase);
  hasBase_ = !sides.base.isEmpty();
  QStringList schemas{kLocal, kServer};
  if (hasBase_) {
    schemas << kBase;
  }
  Attach(connection_, kLocal, sides.local, keys.of(sides.local));
  Attach(connection_, kServer, sides.server, keys.of(sides.server));
  if (hasBase_) {
    Attach(connection_, kBase, sides.base, keys.of(sides.base));
  }
  // One snapshot of every file, and the result written in the same transaction.
  transaction_.emplace(connection_, db::Transaction::Lock::OnFirstWrite);
  // table_info returns no rows for a table the file lacks, so an empty list marks the table as
  // absent. Later steps use this to skip absent tables and to select NULL in place of missing
  // columns.
  for (const QString& schema : schemas) {
    for (const db::Table* table : db::AllTables()) {
      // Table names here are constants of the program, never outside input.
      db::Statement info(
          connection_, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table->tableName()));
      QStringList& existing = columns_[schema + QLatin1Char('.') + table->tableName()];
      while (info.next()) {
        existing << info.text(QStringLiteral("name"));
      }
    }
  }
  // Only keyed tables get a set of copied IDs, because the copy below works by ID.
  for (const db::Table* table : db::AllTables()) {
    if (Keyed(*table)) {
      connection_.exec(
          QStringLiteral("CREATE TEMP TABLE %1 (ID INTEGER PRIMARY KEY)").arg(CopiedIds(*table)));
    }
  }
  // findUnchanged must run before read, because read skips every ID in the copied sets. Rows the
  // two sides hold alike are therefore never loaded into memory, from the base either.
  findUnchanged();
  if (hasBase_) {
    base_ = read(kBase);
  }
  local_ = read(kLocal);
  server_ = read(kServer);
}

MergeFiles::~MergeFiles() = default;

// Every column of the table as the file has it, in declared order: its name or NULL.
QStringList MergeFiles::selectColumns(const QString& schema, const db::Table& table) const {
  // A column the file lacks appears as "NULL" at its position, so results still line up with
  // table.columns, the positions by which ReadAt reads.
  const QStringList& existing = columns_.at(schema + QLatin1Char('.') + table.tableName());
  QStringList select;
  for (const db::Column& column : table.columns) {
    select << (existing.contains(column.columnName(), Qt::CaseInsensitive)
                   ? column.columnName()
                   : QStringLiteral("NULL"));
  }
  return select;
}

QString MergeFiles::selectList(const QString& schema, const db::Table& table) const {
  return selectColumns(schema, table).join(QStringLiteral(", "));
}

// Marks the records that the local and the server's file hold alike, with all
// their children alike, and those children: whatever the base holds, the
// result holds them as they are.
void MergeFiles::findUnchanged() {
  // True when the file has the table, that is, when at least one of its columns was recorded.
  const auto has = [this](const QString& schema, const db::Table& table) {
    return !columns_.at(schema + QLatin1Char('.') + table.tableName()).isEmpty();
  };
  const auto column = [this](const QString& schema, const QString& alias, const db::Table& table,
                             const db::Column& c) {
    const QStringList& existing = columns_.at(schema + QLatin1Char('.') + table.tableName());
    return existing.contains(c.columnName(), Qt::CaseInsensitive)
               ? alias + QLatin1Char('.') + c.columnName()
               : QStringLiteral("NULL");
  };
  for (const db::Table* table : db::AllTables()) {
    if (!Keyed(*table) || !has(kLocal, *table) || !has(kServer, *table)) {
      continue;
    }
    // The leading "1" keeps the condition valid for a table with no non-key columns. For NAME and
    // NOTE it builds "1 AND s.NAME IS l.NAME AND s.NOTE IS l.NOTE". IS counts two NULLs as equal,
    // and Reference columns are compared too, so a child matches only under the same owner ID.
    QStringList alike{QStringLiteral("1")};
    for (const db::Column& c : table->columns) {
      if (c.type != db::ColumnType::Key) {
        alike << column(kServer, QStringLiteral("s"), *table, c) + QStringLiteral(" IS ") +
                     column(kLocal, QStringLiteral("l"), *table, c);
      }
    }
    connection_.exec(QStringLiteral("INSERT INTO %1 SELECT s.ID FROM %2.%4 s "
                                    "JOIN %3.%4 l ON l.ID = s.ID WHERE %5")
                         .arg(CopiedIds(*table), kServer, kLocal, table->tableName(),
                              alike.join(QStringLiteral(" AND "))));
  }
  // The first pass drops from a record's copied set every owner that has, in either file, a child
  // outside that child's copied set, meaning a child that differs or exists on one side only. The
  // second pass then drops children whose owner was dropped. Because all first passes finish
  // before any second pass, a changed COMPUTERIP row also removes that computer's COMPUTERPASSWORD
  // rows from the copy.
  for (RecordKind kind : {RecordKind::Card, RecordKind::Computer}) {
    const KindTables& tables = TablesOf(kind);
    // A record whose children differ anywhere is read, with all of them.
    for (const db::Table* child : tables.children) {
      const QString owner = child->reference()->columnName();
      for (const QString& schema : {kLocal, kServer}) {
        if (has(schema, *child)) {
          connection_.exec(QStringLiteral("DELETE FROM %1 WHERE ID IN (SELECT %2 FROM %3.%4 "
                                          "WHERE ID NOT IN (SELECT ID FROM %5))")
                               .arg(CopiedIds(tables.table), owner, schema, child->tableName(),
                                    CopiedIds(*child)));
        }
      }
    }
    for (const db::Table* child : tables.children) {
      connection_.exec(QStringLiteral("DELETE FROM %1 WHERE ID NOT IN (SELECT c.ID FROM %2.%3 c "
                                      "JOIN %4 p ON p.ID = c.%5)")
                           .arg(CopiedIds(*child), kServer, child->tableName(),
                                CopiedIds(tables.table), child->reference()->columnName()));
    }
  }
}

// An absent table yields empty rows. Keyed rows come in ID order without their copied IDs, and
// unkeyed rows come in rowid order.
TableRows MergeFiles::read(const QString& schema, const db::Table& table) {
  TableRows read;
  if (columns_.at(schema + QLatin1Char('.') + table.tableName()).isEmpty()) {
    return read;
  }
  const Shape& shape = ShapeOf(table);
  db::Statement rows(
      connection_,
      QStringLiteral("SELECT %1 FROM %2.%3 %4 ORDER BY %5")
          .arg(selectList(schema, table), schema, table.tableName(),
               shape.id >= 0
                   ? QStringLiteral("WHERE ID NOT IN (SELECT ID FROM %1)").arg(CopiedIds(table))
                   : QString(),
               shape.id >= 0 ? QStringLiteral("ID") : QStringLiteral("rowid")));
  const int count = static_cast<int>(table.columns.size());
  while (rows.next()) {
    Row row;
    row.values.reserve(count);
    for (int at = 0; at < count; ++at) {
      row.values.push_back(ReadAt(rows, at, table.columns[at].type));
    }
    if (shape.id >= 0) {
      row.id = row.values[shape.id].toLongLong();
    }
    if (shape.owner >= 0) {
      row.owner = row.values[shape.owner].toLongLong();
    }
    read.rows.push_back(std::move(row));
  }
  // The byId and byOwner pointers are taken only after every push_back, since growing the vector
  // may move the rows it already holds.
  for (const Row& row : read.rows) {
    if (shape.id >= 0) {
      read.byId.emplace(row.id, &row);
    }
    if (shape.owner >= 0) {
      read.byOwner[row.owner].push_back(&row);
    }
  }
  return read;
}

Wallet MergeFiles::read(const QString& schema) {
  Wallet wallet;
  for (const db::Table* table : db::AllTables()) {
    wallet.tables.emplace(table, read(schema, *table));
  }
  return wallet;
}

// Returns the copied server rows with their ID and only the requested columns filled. Every other
// value stays null, though values is sized to all columns, and a column the server file lacks
// reads as NULL.
std::vector<Row> MergeFiles::unchanged(const db::Table& table, const std::vector<int>& columns) {
  std::vector<Row> rows;
  if (!Keyed(table) || columns_.at(kServer + QLatin1Char('.') + table.tableName()).isEmpty()) {
    return rows;
  }
  const QStringList existing = selectColumns(kServer, table);
  QStringList select{QStringLiteral("ID")};
  for (int at : columns) {
    select << existing.at(at);
  }
  db::Statement query(connection_, QStringLiteral("SELECT %1 FROM %2.%3 WHERE ID IN (SELECT ID "
                                                  "FROM %4)")
                                       .arg(select.join(QStringLiteral(", ")), kServer,
                                            table.tableName(), CopiedIds(table)));
  while (query.next()) {
    Row row;
    row.id = query.integer(0);
    row.values.resize(table.columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      row.values[columns[i]] =
          ReadAt(query, static_cast<int>(i) + 1, table.columns[columns[i]].type);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::int64_t MergeFiles::highestId(const db::Table& table) {
  std::int64_t highest = 0;
  // The contains check is needed for the base, whose columns are never recorded when no base was
  // given. Tables absent from a file are skipped.
  for (const QString& schema : {kBase, kLocal, kServer}) {
    if (!columns_.contains(schema + QLatin1Char('.') + table.tableName()) ||
        columns_.at(schema + QLatin1Char('.') + table.tableName()).isEmpty()) {
      continue;
    }
    highest = std::max(
        highest,
        SingleInteger(connection_,
                      QStringLiteral("SELECT max(ID) FROM %1.%2").arg(schema, table.tableName())));
    // sqlite_sequence exists only once the file has an AUTOINCREMENT table, so its presence is
    // checked before querying it.
    if (SingleInteger(connection_, QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE "
                                                  "name = 'sqlite_sequence'")
                                       .arg(schema)) > 0) {
      db::Statement sequence(
          connection_,
          QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name = :NAME").arg(schema));
      sequence.bind(QStringLiteral("NAME"), table.tableName());
      if (sequence.next()) {
        highest = std::max(highest, sequence.integer(0));
      }
    }
  }
  return highest;
}

std::vector<UniqueIndex> MergeFiles::uniqueIndexes(const db::Table& table) {
  QStringList names;
  {
    db::Statement list(connection_,
                       QStringLiteral("PRAGMA main.index_list(%1)").arg(table.tableName()));
    while (list.next()) {
      if (list.integer(QStringLiteral("unique")) != 0) {
        names << list.text(QStringLiteral("name"));
      }
    }
  }
  std::vector<UniqueIndex> indexes;
  for (const QString& name : names) {
    db::Statement info(connection_, QStringLiteral("PRAGMA main.index_info(%1)").arg(name));
    UniqueIndex index;
    bool holdsId = false;
    while (info.next()) {
      const db::Column& column = table.column(info.text(QStringLiteral("name")));
      holdsId = holdsId || column.type == db::ColumnType::Key;
      index.columns.push_back(static_cast<int>(&column - table.columns.data()));
    }
    // An index that includes the ID column is left out, as is one that names no column. Each kept
    // index holds column positions within table.columns.
    if (!holdsId && !index.columns.empty()) {
      indexes.push_back(std::move(index));
    }
  }
  return indexes;
}

// IDs of rows flagged asStored go into the copied set, and those rows are then copied in one
// statement with the server file's stored values, not with row.values. Every other row, or every
// row of an unkeyed table, is inserted from *row.values, which must then be set. For a keyed
// table, rows flagged asStored are neither copied nor inserted when the server's file lacks the
// table.
void MergeFiles::write(const db::Table& table, const std::vector<ResultRow>& rows,
                       std::int64_t sequence) {
  const bool keyed = Keyed(table);
  if (keyed && !columns_.at(kServer + QLatin1Char('.') + table.tableName()).isEmpty()) {
    db::Statement copied(connection_,
                         QStringLiteral("INSERT INTO %1 (ID) VALUES (:ID)").arg(CopiedIds(table)));
    for (const ResultRow& row : rows) {
      if (row.asStored) {
        copied.bind(QStringLiteral("ID"), row.id).exec();
        copied.reset();
      }
    }
    connection_.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4.%1 "
                                    "WHERE ID IN (SELECT ID FROM %5)")
                         .arg(table.tableName(), db::ColumnList(AllColumns(table)),
                              selectList(kServer, table), kServer, CopiedIds(table)));
  }
  RowInserter inserter(connection_, table);
  for (const ResultRow& row : rows) {
    if (!row.asStored || !keyed) {
      inserter.insert(*row.values);
    }
  }
  // With a sequence of 57, the table's sequence is set to 57, so the result's next AUTOINCREMENT
  // ID is 58. The row is inserted only when the UPDATE changed nothing because the table had no
  // sequence entry yet.
  if (keyed && sequence > 0) {
    db::Statement update(
        connection_,
        QStringLiteral("UPDATE main.sqlite_sequence SET seq = :SEQ WHERE name = :NAME"));
    update.bind(QStringLiteral("SEQ"), sequence).bind(QStringLiteral("NAME"), table.tableName());
    update.exec();
    if (connection_.changes() == 0) {
      db::Statement insert(connection_, QStringLiteral("INSERT INTO main.sqlite_sequence (name, "
                                                       "seq) VALUES (:NAME, :SEQ)"));
      insert.bind(QStringLiteral("SEQ"), sequence).bind(QStringLiteral("NAME"), table.tableName());
      insert.exec();
    }
  }
}

// The transaction is committed before the DETACH statements, which SQLite refuses while a
// transaction is open. The base is detached only when it was attached.
void MergeFiles::commit() {
  transaction_->commit();
  transaction_.reset();
  for (const QString& schema : {kLocal, kServer, kBase}) {
    if (schema != kBase || hasBase_) {
      connection_.exec(QStringLiteral("DETACH DATABASE %1").arg(schema));
    }
  }
  connection_.close();
}

}  // namespace tresoria::merge
