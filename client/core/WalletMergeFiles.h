#pragma once

// The files of a wallet merge, for WalletMerge alone: the base, the local and
// the server's file attached to the new result file under one transaction, the
// rows read out of them, and the result written.
//
// A record that the local and the server's file hold alike, with all its
// children alike (same IDs, same values), is the result's as it is, whatever
// the base holds: it is not read but copied into the result by the engine, as
// are the other rows the result takes as the server's file stores them.
// Everything else is read whole, a record always with all its children.

#include "client/core/RecordKind.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tresoria {

struct MergeSides;

namespace merge {

using Values = std::vector<QVariant>;  // one per column of the table, in declared order

// Where a table keeps what the merge looks at, by column position.
struct Shape {
  const db::Table* table = nullptr;
  std::vector<int> values;  // the columns compared and merged: all but ID and owner
  int id = -1;
  int owner = -1;
  int name = -1;
};

const Shape& ShapeOf(const db::Table& table);

struct Row {
  std::int64_t id = 0;
  std::int64_t owner = 0;
  Values values;
};

// The rows read of one table of one file.
struct TableRows {
  std::vector<Row> rows;  // by ID (the owner table: as stored)
  std::unordered_map<std::int64_t, const Row*> byId;
  std::unordered_map<std::int64_t, std::vector<const Row*>> byOwner;  // a child table's

  const Row* find(std::int64_t id) const;
  const std::vector<const Row*>& childrenOf(std::int64_t owner) const;
};

struct Wallet {
  std::unordered_map<const db::Table*, TableRows> tables;

  const TableRows& of(const db::Table& table) const { return tables.at(&table); }
};

struct UniqueIndex {
  std::vector<int> columns;  // positions in the table
};

// A row of the result as it is to be written.
struct ResultRow {
  std::int64_t id = 0;
  const Values* values = nullptr;  // its ID and owner already the final ones
  // The server's file holds exactly this row under this ID: the engine copies it.
  bool asStored = false;
};

class MergeFiles {
 public:
  // Creates the result (missing or empty, else Error) with the full schema,
  // attaches the three files and reads them. Throws DatabaseError.
  MergeFiles(const MergeSides& sides, const QString& result, const QString& passphrase);
  ~MergeFiles();
  MergeFiles(const MergeFiles&) = delete;
  MergeFiles& operator=(const MergeFiles&) = delete;

  const Wallet* base() const { return base_ ? &*base_ : nullptr; }
  const Wallet& local() const { return local_; }
  const Wallet& server() const { return server_; }

  // The rows left unread because both sides hold them alike, with their ID and
  // the values of `columns` (the others NULL).
  std::vector<Row> unchanged(const db::Table& table, const std::vector<int>& columns);
  // The highest ID the table has had in any of the three files.
  std::int64_t highestId(const db::Table& table);
  // The unique indexes the schema declares, but those that hold the ID.
  std::vector<UniqueIndex> uniqueIndexes(const db::Table& table);

  // Writes the table's rows, with the unchanged ones, and its sequence.
  void write(const db::Table& table, const std::vector<ResultRow>& rows, std::int64_t sequence);
  void commit();

 private:
  QStringList selectColumns(const QString& schema, const db::Table& table) const;
  QString selectList(const QString& schema, const db::Table& table) const;
  void findUnchanged();
  TableRows read(const QString& schema, const db::Table& table);
  Wallet read(const QString& schema);

  db::Connection connection_;
  std::optional<db::Transaction> transaction_;
  bool hasBase_ = false;
  // Each table's columns as each file has them: "c" or NULL, in declared order.
  std::unordered_map<QString, QStringList> columns_;
  std::optional<Wallet> base_;
  Wallet local_;
  Wallet server_;
};

}  // namespace merge
}  // namespace tresoria
