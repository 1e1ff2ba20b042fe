#include "client/core/WalletMerge.h"

#include "common/Database.h"
#include "common/Error.h"
#include "common/LocalDatabase.h"
#include "common/Tables.h"

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tresoria {

namespace {

using Values = std::vector<QVariant>;  // one per column, in declared order

// Where a table keeps what the merge looks at, by column position.
struct Shape {
  const db::Table* table = nullptr;
  std::vector<int> values;  // the columns compared and merged
  int id = -1;
  int owner = -1;
  int name = -1;
};

Shape ShapeOf(const db::Table& table) {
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

const Shape& ShapeOf(const db::Table* table) {
  static const std::unordered_map<const db::Table*, Shape> shapes = [] {
    std::unordered_map<const db::Table*, Shape> all;
    for (const db::Table* t : db::AllTables()) {
      all.emplace(t, ShapeOf(*t));
    }
    return all;
  }();
  return shapes.at(table);
}

// ---------------------------------------------------------------------------
// Values

// NULL and empty text are one value, as every list and editor shows them.
bool SameValue(const db::Column& column, const QVariant& a, const QVariant& b) {
  if (column.type == db::ColumnType::Text) {
    return a.toString() == b.toString();
  }
  if (a.isNull() || b.isNull()) {
    return a.isNull() == b.isNull();
  }
  switch (column.type) {
    case db::ColumnType::Float:
      return a.toDouble() == b.toDouble();
    case db::ColumnType::Date:
      return a.toDate() == b.toDate();
    default:
      return a.toLongLong() == b.toLongLong();
  }
}

bool SameValues(const Shape& shape, const Values& a, const Values& b) {
  return std::all_of(shape.values.begin(), shape.values.end(),
                     [&](int at) { return SameValue(shape.table->columns[at], a[at], b[at]); });
}

bool SameValues(const Shape& shape, const Values* a, const Values* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return SameValues(shape, *a, *b);
}

// Equal for SameValues gives equal hashes.
std::size_t ContentHash(const Shape& shape, const Values& values) {
  std::size_t seed = 0;
  for (int at : shape.values) {
    const QVariant& value = values[at];
    std::size_t h = 0;
    if (shape.table->columns[at].type == db::ColumnType::Text) {
      h = qHash(value.toString());
    } else if (!value.isNull()) {
      switch (shape.table->columns[at].type) {
        case db::ColumnType::Float:
          h = qHash(value.toDouble());
          break;
        case db::ColumnType::Date:
          h = qHash(value.toDate().toJulianDay());
          break;
        default:
          h = qHash(value.toLongLong());
          break;
      }
    }
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}

// ---------------------------------------------------------------------------
// Reading a wallet

struct Row {
  std::int64_t id = 0;
  std::int64_t owner = 0;
  Values values;
};

struct TableRows {
  std::vector<Row> rows;  // by ID
  std::unordered_map<std::int64_t, const Row*> byId;
  std::unordered_map<std::int64_t, std::vector<const Row*>> byOwner;  // a child table's
  std::int64_t highestId = 0;                                         // of rows and sequence
  QString selectList;  // every column in declared order, NULL for those the file lacks

  const Row* find(std::int64_t id) const {
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
  }
  const std::vector<const Row*>& childrenOf(std::int64_t owner) const {
    static const std::vector<const Row*> none;
    const auto found = byOwner.find(owner);
    return found == byOwner.end() ? none : found->second;
  }
};

struct Wallet {
  std::unordered_map<const db::Table*, TableRows> tables;

  const TableRows& of(const db::Table& table) const { return tables.at(&table); }
};

// As ReadValue types it, by position.
QVariant ReadAt(const db::Statement& row, int at, db::ColumnType type) {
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

// `schema` is "main" or the name a file is attached as.
QStringList ColumnsOf(db::Connection& connection, const QString& schema, const db::Table& table) {
  db::Statement info(connection,
                     QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, table.tableName()));
  QStringList columns;
  while (info.next()) {
    columns << info.text(QStringLiteral("name"));
  }
  return columns;
}

// A file of an older version reads with the columns it lacks as NULL.
TableRows ReadTable(db::Connection& connection, const QString& schema, const db::Table& table) {
  TableRows read;
  const QStringList existing = ColumnsOf(connection, schema, table);
  if (existing.isEmpty()) {
    return read;
  }
  const Shape& shape = ShapeOf(&table);
  QStringList select;
  for (const db::Column& column : table.columns) {
    select << (existing.contains(column.columnName(), Qt::CaseInsensitive)
                   ? column.columnName()
                   : QStringLiteral("NULL"));
  }
  read.selectList = select.join(QStringLiteral(", "));
  db::Statement rows(connection,
                     QStringLiteral("select %1 from %2.%3 order by %4")
                         .arg(read.selectList, schema, table.tableName(),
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
      read.highestId = std::max(read.highestId, row.id);
    }
    if (shape.owner >= 0) {
      row.owner = row.values[shape.owner].toLongLong();
    }
    read.rows.push_back(std::move(row));
  }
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

Wallet ReadWallet(db::Connection& connection, const QString& schema) {
  Wallet wallet;
  for (const db::Table* table : db::AllTables()) {
    wallet.tables.emplace(table, ReadTable(connection, schema, *table));
  }
  db::Statement hasSequences(
      connection,
      QStringLiteral("select count(*) from %1.sqlite_master where name = 'sqlite_sequence'")
          .arg(schema));
  if (hasSequences.next() && hasSequences.integer(0) > 0) {
    db::Statement sequences(connection,
                            QStringLiteral("select name, seq from %1.sqlite_sequence").arg(schema));
    while (sequences.next()) {
      for (auto& [table, rows] : wallet.tables) {
        if (table->tableName().compare(sequences.text(0), Qt::CaseInsensitive) == 0) {
          rows.highestId = std::max(rows.highestId, sequences.integer(1));
        }
      }
    }
  }
  return wallet;
}

Wallet ReadWalletFile(const QString& path, const QString& passphrase) {
  db::Connection connection;
  db::OpenForReading(connection, path, passphrase);
  return ReadWallet(connection, QStringLiteral("main"));
}

// The server's file beside the result, as "theirs", so that the rows taken from
// it as they are can be copied by the engine.
void AttachServer(db::Connection& connection, const QString& path, const QString& passphrase) {
  if (connection.cipherMajorVersion() >= 4) {
    connection.exec(QStringLiteral("PRAGMA cipher_default_compatibility = 3"));
  }
  // Attaching reads the file at once, so the key's cost must be set first, and
  // only a default of the whole process sets it.
  const bool leastCost = db::KeyIterations() != db::kStandardKeyIterations;
  const auto defaultCost = [&connection](int iterations) {
    connection.exec(QStringLiteral("PRAGMA cipher_default_kdf_iter = %1").arg(iterations));
  };
  if (leastCost) {
    defaultCost(db::KeyIterations());
  }
  const auto restore = qScopeGuard([&] {
    if (leastCost) {
      defaultCost(db::kStandardKeyIterations);
    }
  });
  db::Statement attach(connection, QStringLiteral("ATTACH DATABASE :file AS theirs KEY :key"));
  attach.bind(QStringLiteral("file"), path).bind(QStringLiteral("key"), passphrase).exec();
}

// ---------------------------------------------------------------------------
// Records with their children

struct Tree {
  const Row* record = nullptr;
  std::vector<std::vector<const Row*>> children;  // per child table of the kind
};

Tree TreeOf(const Wallet& wallet, const KindTables& tables, const Row* record) {
  Tree tree{record, {}};
  for (const db::Table* child : tables.children) {
    tree.children.push_back(wallet.of(*child).childrenOf(record->id));
  }
  return tree;
}

// Pairs rows of two lists that are equal in every field but the ID, each at
// most once: rows under one ID first, then any. For each row of `a`, the
// index of its partner in `b`, or -1.
std::vector<int> PairEqual(const Shape& shape, const std::vector<const Row*>& a,
                           const std::vector<const Row*>& b) {
  std::vector<int> partner(a.size(), -1);
  std::vector<bool> taken(b.size(), false);
  std::unordered_map<std::int64_t, int> bById;
  for (int j = 0; j < static_cast<int>(b.size()); ++j) {
    bById.emplace(b[j]->id, j);
  }
  for (int i = 0; i < static_cast<int>(a.size()); ++i) {
    const auto same = bById.find(a[i]->id);
    if (same != bById.end() && !taken[same->second] &&
        SameValues(shape, a[i]->values, b[same->second]->values)) {
      partner[i] = same->second;
      taken[same->second] = true;
    }
  }
  std::unordered_multimap<std::size_t, int> bByContent;
  for (int j = static_cast<int>(b.size()) - 1; j >= 0; --j) {
    if (!taken[j]) {
      bByContent.emplace(ContentHash(shape, b[j]->values), j);
    }
  }
  for (int i = 0; i < static_cast<int>(a.size()); ++i) {
    if (partner[i] >= 0) {
      continue;
    }
    auto [from, to] = bByContent.equal_range(ContentHash(shape, a[i]->values));
    int best = -1;
    for (auto it = from; it != to; ++it) {
      if (!taken[it->second] && (best < 0 || it->second < best) &&
          SameValues(shape, a[i]->values, b[it->second]->values)) {
        best = it->second;
      }
    }
    if (best >= 0) {
      partner[i] = best;
      taken[best] = true;
    }
  }
  return partner;
}

bool SameRows(const Shape& shape, const std::vector<const Row*>& a,
              const std::vector<const Row*>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  const std::vector<int> partner = PairEqual(shape, a, b);
  return std::find(partner.begin(), partner.end(), -1) == partner.end();
}

// A record unchanged with its children, whatever IDs the children have now.
bool SameTree(const KindTables& tables, const Tree& a, const Tree& b) {
  if (!SameValues(ShapeOf(&tables.table), a.record->values, b.record->values)) {
    return false;
  }
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    if (!SameRows(ShapeOf(tables.children[c]), a.children[c], b.children[c])) {
      return false;
    }
  }
  return true;
}

struct FieldMerge {
  Values values;
  bool conflict = false;
  bool tookLocal = false;  // any value of the local row
};

FieldMerge MergeFields(const Shape& shape, const Row& base, const Row& local, const Row& server) {
  FieldMerge merged{server.values, false};
  for (int at : shape.values) {
    const db::Column& column = shape.table->columns[at];
    if (SameValue(column, local.values[at], base.values[at])) {
      continue;
    }
    if (SameValue(column, server.values[at], base.values[at])) {
      merged.values[at] = local.values[at];
      merged.tookLocal = true;
    } else if (!SameValue(column, local.values[at], server.values[at])) {
      merged.conflict = true;
    }
  }
  return merged;
}

// ---------------------------------------------------------------------------
// The result

// Which row keeps its ID and its values on a unique index, first to last.
enum class Rank { AsServer, MergedHere, OnlyHere, Copy };

struct OutRow {
  OutRow(Values v, std::int64_t wanted, Rank r, bool renamedCopy = false)
      : values(std::move(v)), wantedId(wanted), rank(r), copy(renamedCopy) {}

  Values values;
  std::int64_t wantedId = 0;  // 0: a new ID
  Rank rank = Rank::AsServer;
  bool copy = false;          // the local version beside a conflict, renamed
  std::vector<int> suffixed;  // columns that carry the conflict suffix
  std::int64_t id = 0;        // as written
  bool clashed = false;       // renamed to clear a unique index
  QString nameBefore;
  const Row* server = nullptr;  // the server's row, when the values are exactly its
};

struct OutTree {
  OutRow record;
  std::vector<std::vector<OutRow>> children;
};

// A side's row as it is: rows ranked as the server's are the server's own.
OutRow Taken(const Row& row, Rank rank) {
  OutRow out(row.values, row.id, rank);
  if (rank == Rank::AsServer) {
    out.server = &row;
  }
  return out;
}

OutRow Merged(const Shape& shape, FieldMerge&& merged, const Row& server) {
  const Rank rank =
      SameValues(shape, merged.values, server.values) ? Rank::AsServer : Rank::MergedHere;
  OutRow out(std::move(merged.values), server.id, rank);
  if (!merged.tookLocal) {
    out.server = &server;
  }
  return out;
}

OutRow CopyOf(const Shape& shape, const Row& row, bool renamed) {
  OutRow copy(row.values, 0, Rank::Copy, renamed);
  if (renamed && shape.name >= 0) {
    copy.suffixed.push_back(shape.name);
  }
  return copy;
}

struct UniqueIndex {
  std::vector<int> columns;
};

// The unique indexes the schema declares on the table, but those that hold
// the ID and so never clash here.
std::vector<UniqueIndex> UniqueIndexes(db::Connection& connection, const db::Table& table) {
  QStringList names;
  {
    db::Statement list(connection, QStringLiteral("PRAGMA index_list(%1)").arg(table.tableName()));
    while (list.next()) {
      if (list.integer(QStringLiteral("unique")) != 0) {
        names << list.text(QStringLiteral("name"));
      }
    }
  }
  std::vector<UniqueIndex> indexes;
  for (const QString& name : names) {
    db::Statement info(connection, QStringLiteral("PRAGMA index_info(%1)").arg(name));
    UniqueIndex index;
    bool holdsId = false;
    while (info.next()) {
      const db::Column& column = table.column(info.text(QStringLiteral("name")));
      holdsId = holdsId || column.type == db::ColumnType::Key;
      index.columns.push_back(static_cast<int>(&column - table.columns.data()));
    }
    if (!holdsId && !index.columns.empty()) {
      indexes.push_back(std::move(index));
    }
  }
  return indexes;
}

// The row's entry in the index as the engine compares it; none where a
// column is NULL, which never clashes.
std::optional<QString> IndexKey(const UniqueIndex& index, const Values& values) {
  QString key;
  for (int at : index.columns) {
    if (values[at].isNull()) {
      return std::nullopt;
    }
    const QString text = values[at].toString();
    key += QString::number(text.size()) + QLatin1Char(':') + text;
  }
  return key;
}

// The column that the suffix changes to clear `index`: its first text column.
int SuffixColumn(const db::Table& table, const UniqueIndex& index) {
  for (int at : index.columns) {
    if (table.columns[at].type == db::ColumnType::Text) {
      return at;
    }
  }
  throw std::logic_error("a unique index without a text column cannot be cleared");
}

QString WithSuffix(const QString& text, const QString& suffix) {
  return text.isEmpty() ? suffix : text + QLatin1Char(' ') + suffix;
}

class Merger {
 public:
  Merger(const Wallet* base, const Wallet& local, const Wallet& server)
      : base_(base), local_(local), server_(server) {}

  // Every record of the kind, with its children, as the result holds them.
  std::vector<OutTree> merge(const KindTables& tables);

  MergeReport& report() { return report_; }

 private:
  const TableRows& baseOf(const db::Table& table) const {
    static const TableRows none;
    return base_ != nullptr ? base_->of(table) : none;
  }

  void count(const Shape& shape, const Row* local, const Row* server, const Values* result);
  void countTree(const KindTables& tables, const Tree& tree, bool local, bool kept);
  OutTree keep(const KindTables& tables, const Tree& tree, bool local);
  OutTree copyOf(const KindTables& tables, const Tree& local);
  void mergeThree(const KindTables& tables, const Tree& base, const Tree& local, const Tree& server,
                  std::vector<OutTree>& out);
  void mergeChildren(const Shape& shape, const std::vector<const Row*>& base,
                     const std::vector<const Row*>& local, const std::vector<const Row*>& server,
                     bool recordCopied, std::vector<OutRow>& out);
  void uniteRows(const Shape& shape, const std::vector<const Row*>& local,
                 const std::vector<const Row*>& server, std::vector<OutRow>& out);
  void uniteTrees(const KindTables& tables, const std::vector<Tree>& local,
                  const std::vector<Tree>& server, std::vector<OutTree>& out);

  const Wallet* base_;
  const Wallet& local_;
  const Wallet& server_;
  MergeReport report_;
};

// A row of the result (or its absence) compared with the same row of each
// side: what differs from the local one came from the server, and the other way.
void Merger::count(const Shape& shape, const Row* local, const Row* server, const Values* result) {
  if (!SameValues(shape, local != nullptr ? &local->values : nullptr, result)) {
    ++report_.fromServer;
  }
  if (!SameValues(shape, server != nullptr ? &server->values : nullptr, result)) {
    ++report_.fromHere;
  }
}

// A tree only one side has, kept or dropped whole.
void Merger::countTree(const KindTables& tables, const Tree& tree, bool local, bool kept) {
  const auto one = [&](const Shape& shape, const Row* row) {
    count(shape, local ? row : nullptr, local ? nullptr : row, kept ? &row->values : nullptr);
  };
  one(ShapeOf(&tables.table), tree.record);
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    for (const Row* child : tree.children[c]) {
      one(ShapeOf(tables.children[c]), child);
    }
  }
}

OutTree Merger::keep(const KindTables& tables, const Tree& tree, bool local) {
  countTree(tables, tree, local, true);
  const Rank rank = local ? Rank::OnlyHere : Rank::AsServer;
  OutTree out{Taken(*tree.record, rank), {}};
  for (const auto& children : tree.children) {
    std::vector<OutRow>& rows = out.children.emplace_back();
    for (const Row* child : children) {
      rows.push_back(Taken(*child, rank));
    }
  }
  return out;
}

// The local version of a record whose fields conflict, with its children.
OutTree Merger::copyOf(const KindTables& tables, const Tree& local) {
  OutTree out{CopyOf(ShapeOf(&tables.table), *local.record, true), {}};
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    std::vector<OutRow>& rows = out.children.emplace_back();
    for (const Row* child : local.children[c]) {
      rows.push_back(CopyOf(ShapeOf(tables.children[c]), *child, false));
    }
  }
  return out;
}

void Merger::mergeThree(const KindTables& tables, const Tree& base, const Tree& local,
                        const Tree& server, std::vector<OutTree>& out) {
  const Shape& shape = ShapeOf(&tables.table);
  FieldMerge merged = MergeFields(shape, *base.record, *local.record, *server.record);
  count(shape, local.record, server.record, &merged.values);
  const bool conflict = merged.conflict;
  OutTree tree{Merged(shape, std::move(merged), *server.record), {}};
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    mergeChildren(ShapeOf(tables.children[c]), base.children[c], local.children[c],
                  server.children[c], conflict, tree.children.emplace_back());
  }
  out.push_back(std::move(tree));
  if (conflict) {
    out.push_back(copyOf(tables, local));
  }
}

void Merger::mergeChildren(const Shape& shape, const std::vector<const Row*>& base,
                           const std::vector<const Row*>& local,
                           const std::vector<const Row*>& server, bool recordCopied,
                           std::vector<OutRow>& out) {
  std::unordered_map<std::int64_t, const Row*> localById;
  std::unordered_map<std::int64_t, const Row*> serverById;
  for (const Row* row : local) {
    localById.emplace(row->id, row);
  }
  for (const Row* row : server) {
    serverById.emplace(row->id, row);
  }
  std::unordered_set<std::int64_t> inBase;
  for (const Row* b : base) {
    inBase.insert(b->id);
    const auto l = localById.find(b->id);
    const auto s = serverById.find(b->id);
    const Row* localRow = l == localById.end() ? nullptr : l->second;
    const Row* serverRow = s == serverById.end() ? nullptr : s->second;
    if (localRow != nullptr && serverRow != nullptr) {
      FieldMerge merged = MergeFields(shape, *b, *localRow, *serverRow);
      count(shape, localRow, serverRow, &merged.values);
      const bool conflict = merged.conflict;
      out.push_back(Merged(shape, std::move(merged), *serverRow));
      if (conflict && !recordCopied) {
        out.push_back(CopyOf(shape, *localRow, true));
      }
    } else if (localRow != nullptr || serverRow != nullptr) {
      const Row* kept = localRow != nullptr ? localRow : serverRow;
      const bool changed = !SameValues(shape, kept->values, b->values);
      count(shape, localRow, serverRow, changed ? &kept->values : nullptr);
      if (changed) {
        out.push_back(Taken(*kept, localRow != nullptr ? Rank::OnlyHere : Rank::AsServer));
      }
    }
  }
  std::vector<const Row*> localNew;
  std::vector<const Row*> serverNew;
  for (const Row* row : local) {
    if (!inBase.contains(row->id)) {
      localNew.push_back(row);
    }
  }
  for (const Row* row : server) {
    if (!inBase.contains(row->id)) {
      serverNew.push_back(row);
    }
  }
  uniteRows(shape, localNew, serverNew, out);
}

// Rows new on both sides, or all rows without a base: equal ones once, under
// the server's ID, the others all.
void Merger::uniteRows(const Shape& shape, const std::vector<const Row*>& local,
                       const std::vector<const Row*>& server, std::vector<OutRow>& out) {
  const std::vector<int> partner = PairEqual(shape, server, local);
  std::vector<bool> paired(local.size(), false);
  for (std::size_t s = 0; s < server.size(); ++s) {
    const Row* localRow = partner[s] >= 0 ? local[partner[s]] : nullptr;
    if (localRow != nullptr) {
      paired[partner[s]] = true;
    }
    count(shape, localRow, server[s], &server[s]->values);
    out.push_back(Taken(*server[s], Rank::AsServer));
  }
  for (std::size_t l = 0; l < local.size(); ++l) {
    if (!paired[l]) {
      count(shape, local[l], nullptr, &local[l]->values);
      out.push_back(Taken(*local[l], Rank::OnlyHere));
    }
  }
}

// Records new on both sides, or all records without a base: a pair equal in
// every field is one record with the union of their children.
void Merger::uniteTrees(const KindTables& tables, const std::vector<Tree>& local,
                        const std::vector<Tree>& server, std::vector<OutTree>& out) {
  const Shape& shape = ShapeOf(&tables.table);
  std::vector<const Row*> localRecords;
  std::vector<const Row*> serverRecords;
  for (const Tree& tree : local) {
    localRecords.push_back(tree.record);
  }
  for (const Tree& tree : server) {
    serverRecords.push_back(tree.record);
  }
  const std::vector<int> partner = PairEqual(shape, serverRecords, localRecords);
  std::vector<bool> paired(local.size(), false);
  for (std::size_t s = 0; s < server.size(); ++s) {
    if (partner[s] < 0) {
      out.push_back(keep(tables, server[s], false));
      continue;
    }
    const Tree& localTree = local[partner[s]];
    paired[partner[s]] = true;
    count(shape, localTree.record, server[s].record, &server[s].record->values);
    OutTree tree{Taken(*server[s].record, Rank::AsServer), {}};
    for (std::size_t c = 0; c < tables.children.size(); ++c) {
      uniteRows(ShapeOf(tables.children[c]), localTree.children[c], server[s].children[c],
                tree.children.emplace_back());
    }
    out.push_back(std::move(tree));
  }
  for (std::size_t l = 0; l < local.size(); ++l) {
    if (!paired[l]) {
      out.push_back(keep(tables, local[l], true));
    }
  }
}

std::vector<OutTree> Merger::merge(const KindTables& tables) {
  const TableRows& base = baseOf(tables.table);
  const TableRows& local = local_.of(tables.table);
  const TableRows& server = server_.of(tables.table);
  const auto treeOf = [&](const Wallet& wallet, const Row* row) {
    return TreeOf(wallet, tables, row);
  };
  std::vector<OutTree> out;
  for (const Row& b : base.rows) {
    const Row* l = local.find(b.id);
    const Row* s = server.find(b.id);
    if (l != nullptr && s != nullptr) {
      mergeThree(tables, treeOf(*base_, &b), treeOf(local_, l), treeOf(server_, s), out);
    } else if (l != nullptr || s != nullptr) {
      const Wallet& side = l != nullptr ? local_ : server_;
      const Tree tree = treeOf(side, l != nullptr ? l : s);
      if (SameTree(tables, tree, treeOf(*base_, &b))) {
        countTree(tables, tree, l != nullptr, false);
      } else {
        out.push_back(keep(tables, tree, l != nullptr));
      }
    }
  }
  std::vector<Tree> localNew;
  std::vector<Tree> serverNew;
  for (const Row& row : local.rows) {
    if (base.find(row.id) == nullptr) {
      localNew.push_back(treeOf(local_, &row));
    }
  }
  for (const Row& row : server.rows) {
    if (base.find(row.id) == nullptr) {
      serverNew.push_back(treeOf(server_, &row));
    }
  }
  uniteTrees(tables, localNew, serverNew, out);
  return out;
}

// ---------------------------------------------------------------------------
// IDs, unique indexes, and the file

std::int64_t HighestId(const db::Table& table, const Wallet* base, const Wallet& local,
                       const Wallet& server) {
  std::int64_t highest = std::max(local.of(table).highestId, server.of(table).highestId);
  return base != nullptr ? std::max(highest, base->of(table).highestId) : highest;
}

// The rows of one table in the order they claim IDs and index entries.
std::vector<OutRow*> InRankOrder(std::vector<OutRow*> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const OutRow* a, const OutRow* b) { return a->rank < b->rank; });
  return rows;
}

// Gives each row its wanted ID where no row before it took it, and the rest
// new IDs above `highest`; returns the highest ID given.
std::int64_t AssignIds(const std::vector<OutRow*>& ranked, std::int64_t highest) {
  std::unordered_set<std::int64_t> used;
  std::vector<OutRow*> waiting;
  for (OutRow* row : ranked) {
    if (row->wantedId > 0 && used.insert(row->wantedId).second) {
      row->id = row->wantedId;
    } else {
      waiting.push_back(row);
    }
  }
  for (OutRow* row : waiting) {
    row->id = ++highest;
  }
  return highest;
}

class UniqueEntries {
 public:
  UniqueEntries(const db::Table& table, std::vector<UniqueIndex> indexes, QString host, QDate date)
      : table_(table),
        indexes_(std::move(indexes)),
        host_(std::move(host)),
        date_(date),
        taken_(indexes_.size()) {}

  // Writes the conflict suffix into the row's suffixed columns, and into more
  // until no index of the table has its entries already.
  void place(OutRow& row) {
    const Values original = row.values;
    const Shape& shape = ShapeOf(&table_);
    if (shape.name >= 0) {
      row.nameBefore = original[shape.name].toString();
    }
    const std::size_t asked = row.suffixed.size();
    int number = 1;
    for (;;) {
      for (int at : row.suffixed) {
        row.values[at] = WithSuffix(original[at].toString(), ConflictSuffix(host_, date_, number));
      }
      const std::optional<std::size_t> clash = firstClash(row.values);
      if (!clash) {
        break;
      }
      const std::size_t before = row.suffixed.size();
      for (int at : {shape.name, SuffixColumn(table_, indexes_[*clash])}) {
        if (at >= 0 &&
            std::find(row.suffixed.begin(), row.suffixed.end(), at) == row.suffixed.end()) {
          row.suffixed.push_back(at);
        }
      }
      if (row.suffixed.size() == before) {
        ++number;
      }
    }
    row.clashed = row.suffixed.size() > asked || number > 1;
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      if (const auto key = IndexKey(indexes_[i], row.values)) {
        taken_[i].insert(*key);
      }
    }
  }

 private:
  std::optional<std::size_t> firstClash(const Values& values) const {
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      const auto key = IndexKey(indexes_[i], values);
      if (key && taken_[i].contains(*key)) {
        return i;
      }
    }
    return std::nullopt;
  }

  const db::Table& table_;
  std::vector<UniqueIndex> indexes_;
  QString host_;
  QDate date_;
  std::vector<std::unordered_set<QString>> taken_;
};

struct KindResult {
  RecordKind kind;
  const KindTables* tables;
  std::vector<OutTree> trees;
};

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
    insert_.reset();
  }

 private:
  std::vector<const db::Column*> columns_;
  std::vector<QString> parameters_;
  db::Statement insert_;
};

// Copies the server's rows with the IDs in `ids` as the server's file stores
// them, by the engine: most of a merge is rows that did not change.
void CopyServerRows(db::Connection& connection, const db::Table& table, const TableRows& server,
                    const std::unordered_set<std::int64_t>& ids) {
  if (ids.empty()) {
    return;
  }
  // The shorter list of the two: the rows copied, or the rows left.
  const bool listCopied = ids.size() <= server.rows.size() / 2;
  connection.exec(QStringLiteral("DELETE FROM temp.merge_ids"));
  db::Statement list(connection, QStringLiteral("INSERT INTO temp.merge_ids (ID) VALUES (:ID)"));
  for (const Row& row : server.rows) {
    if (ids.contains(row.id) == listCopied) {
      list.bind(QStringLiteral("ID"), row.id).exec();
      list.reset();
    }
  }
  connection.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM theirs.%1 "
                                 "WHERE ID %4 IN (SELECT ID FROM temp.merge_ids)")
                      .arg(table.tableName(), db::ColumnList(AllColumns(table)), server.selectList,
                           listCopied ? QString() : QStringLiteral("NOT")));
}

// Writes one table's rows of the result: those that are exactly the server's
// row under its ID (and owner) by copy, the others one by one.
void WriteRows(db::Connection& connection, const db::Table& table, const TableRows& server,
               const std::vector<const OutRow*>& rows) {
  const Shape& shape = ShapeOf(&table);
  std::unordered_set<std::int64_t> copied;
  std::vector<const OutRow*> inserted;
  for (const OutRow* row : rows) {
    const bool asStored =
        row->server != nullptr && row->server->id == row->id && row->suffixed.empty() &&
        (shape.owner < 0 || row->values[shape.owner].toLongLong() == row->server->owner);
    if (asStored) {
      copied.insert(row->id);
    } else {
      inserted.push_back(row);
    }
  }
  CopyServerRows(connection, table, server, copied);
  if (!inserted.empty()) {
    RowInserter inserter(connection, table);
    for (const OutRow* row : inserted) {
      inserter.insert(row->values);
    }
  }
}

void SetSequence(db::Connection& connection, const db::Table& table, std::int64_t highest) {
  if (highest <= 0) {
    return;
  }
  db::Statement update(connection,
                       QStringLiteral("update sqlite_sequence set seq = :SEQ where name = :NAME"));
  update.bind(QStringLiteral("SEQ"), highest).bind(QStringLiteral("NAME"), table.tableName());
  update.exec();
  if (connection.changes() == 0) {
    db::Statement insert(
        connection, QStringLiteral("insert into sqlite_sequence (name, seq) values (:NAME, :SEQ)"));
    insert.bind(QStringLiteral("SEQ"), highest).bind(QStringLiteral("NAME"), table.tableName());
    insert.exec();
  }
}

std::vector<const Row*> Pointers(const TableRows& rows) {
  std::vector<const Row*> all;
  for (const Row& row : rows.rows) {
    all.push_back(&row);
  }
  return all;
}

constexpr RecordKind kKinds[] = {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount,
                                 RecordKind::Computer};

}  // namespace

QString MergeReport::summary() const {
  return QStringLiteral("merged: %1 from the server, %2 from here, %3 conflicts")
      .arg(fromServer)
      .arg(fromHere)
      .arg(conflicts.size());
}

QString ConflictSuffix(const QString& localHostName, const QDate& date, int number) {
  const QString when = date.toString(QStringLiteral("yyyy-MM-dd"));
  return number > 1 ? QStringLiteral("(conflict %1 %2 %3)").arg(localHostName, when).arg(number)
                    : QStringLiteral("(conflict %1 %2)").arg(localHostName, when);
}

MergeReport MergeWallets(const MergeSides& sides, const QString& result, const QString& passphrase,
                         const QString& localHostName, const QDate& date) {
  if (QFileInfo(result).size() > 0) {
    throw Error(
        QStringLiteral("The merged wallet is not written to %1: the file already holds data.")
            .arg(result));
  }
  std::optional<Wallet> base;
  if (!sides.base.isEmpty()) {
    base = ReadWalletFile(sides.base, passphrase);
  }
  const Wallet local = ReadWalletFile(sides.local, passphrase);
  db::Connection out;
  db::OpenLocalDatabase(out, result, passphrase);
  AttachServer(out, sides.server, passphrase);
  const Wallet server = ReadWallet(out, QStringLiteral("theirs"));
  const Wallet* basePointer = base ? &*base : nullptr;

  Merger merger(basePointer, local, server);
  std::vector<KindResult> kinds;
  for (RecordKind kind : kKinds) {
    kinds.push_back({kind, &TablesOf(kind), merger.merge(TablesOf(kind))});
  }
  MergeReport report = merger.report();

  // The owner: the local row, or the server's where the local file has none.
  const Shape& ownerShape = ShapeOf(&db::MasterPasswordTable());
  const std::vector<const Row*> localOwner = Pointers(local.of(db::MasterPasswordTable()));
  const std::vector<const Row*> serverOwner = Pointers(server.of(db::MasterPasswordTable()));
  const std::vector<const Row*>& owner = localOwner.empty() ? serverOwner : localOwner;
  report.ownerDiffered = !SameRows(ownerShape, owner, serverOwner);

  // The whole result in memory until it is committed: it is written once.
  out.exec(QStringLiteral("PRAGMA main.cache_size = -65536"));
  db::Transaction transaction(out, db::Transaction::Lock::OnFirstWrite);
  out.exec(QStringLiteral("CREATE TEMP TABLE merge_ids (ID INTEGER PRIMARY KEY)"));
  {
    RowInserter inserter(out, db::MasterPasswordTable());
    for (const Row* row : owner) {
      inserter.insert(row->values);
    }
  }
  for (KindResult& kind : kinds) {
    const KindTables& tables = *kind.tables;
    std::vector<const db::Table*> all{&tables.table};
    all.insert(all.end(), tables.children.begin(), tables.children.end());
    for (std::size_t t = 0; t < all.size(); ++t) {
      const db::Table& table = *all[t];
      std::vector<OutRow*> rows;
      for (OutTree& tree : kind.trees) {
        if (t == 0) {
          rows.push_back(&tree.record);
        } else {
          for (OutRow& child : tree.children[t - 1]) {
            rows.push_back(&child);
          }
        }
      }
      rows = InRankOrder(std::move(rows));
      SetSequence(out, table, AssignIds(rows, HighestId(table, basePointer, local, server)));
      UniqueEntries entries(table, UniqueIndexes(out, table), localHostName, date);
      for (OutRow* row : rows) {
        entries.place(*row);
      }
      std::vector<const OutRow*> renamed;
      std::copy_if(rows.begin(), rows.end(), std::back_inserter(renamed),
                   [](const OutRow* row) { return row->copy || row->clashed; });
      std::sort(renamed.begin(), renamed.end(),
                [](const OutRow* a, const OutRow* b) { return a->id < b->id; });
      for (const OutRow* row : renamed) {
        report.conflicts.push_back(
            {kind.kind, table.tableName(),
             row->copy ? MergeConflict::Cause::BothChanged : MergeConflict::Cause::UniqueClash,
             row->nameBefore, row->values[ShapeOf(&table).name].toString()});
      }
    }
    const Shape& shape = ShapeOf(&tables.table);
    std::vector<const OutRow*> records;
    std::vector<std::vector<const OutRow*>> children(tables.children.size());
    for (OutTree& tree : kind.trees) {
      tree.record.values[shape.id] = QVariant::fromValue<qint64>(tree.record.id);
      records.push_back(&tree.record);
      for (std::size_t c = 0; c < tables.children.size(); ++c) {
        const Shape& childShape = ShapeOf(tables.children[c]);
        for (OutRow& child : tree.children[c]) {
          child.values[childShape.id] = QVariant::fromValue<qint64>(child.id);
          child.values[childShape.owner] = QVariant::fromValue<qint64>(tree.record.id);
          children[c].push_back(&child);
        }
      }
    }
    WriteRows(out, tables.table, server.of(tables.table), records);
    for (std::size_t c = 0; c < tables.children.size(); ++c) {
      WriteRows(out, *tables.children[c], server.of(*tables.children[c]), children[c]);
    }
  }
  transaction.commit();
  out.exec(QStringLiteral("DETACH DATABASE theirs"));
  out.close();

  return report;
}

}  // namespace tresoria
