/*
 * Merges three wallet files (an optional base, the local file and the server's file) record kind
 * by record kind, into a result file. Merger matches each kind's records and child rows by ID
 * against the base. It merges them field by field, keeps edits over deletions, unites rows new on
 * both sides, and adds the local version beside a conflict as a renamed copy. MergeWallets then
 * writes the owner table. For each kind and table, it ranks the rows, gives them IDs, adds a
 * conflict suffix until no unique index clashes, writes the rows with their final IDs and owners,
 * and commits at the end. Without a base, every record counts as new on both sides.
 */
#include "client/core/WalletMerge.h"

#include "client/core/WalletMergeFiles.h"
#include "common/Tables.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tresoria {

namespace {

using merge::Row;
using merge::Shape;
using merge::ShapeOf;
using merge::TableRows;
using merge::UniqueIndex;
using merge::Values;
using merge::Wallet;

// ---------------------------------------------------------------------------
// Values

// NULL and empty text are one value, as every list and editor shows them.
bool SameValue(const db::Column& column, const QVariant& a, const QVariant& b) {
  // toString of a NULL QVariant is empty, so for text columns NULL equals "".
  if (column.type == db::ColumnType::Text) {
    return a.toString() == b.toString();
  }
  // For any other type, NULL equals only NULL.
  if (a.isNull() || b.isNull()) {
    return a.isNull() == b.isNull();
  }
  switch (column.type) {
    case db::ColumnType::Float:
      // Exact comparison: amounts equal only if the doubles are identical.
      return a.toDouble() == b.toDouble();
    case db::ColumnType::Date:
      return a.toDate() == b.toDate();
    default:
      // Any other column type is compared as a 64-bit integer.
      return a.toLongLong() == b.toLongLong();
  }
}

bool SameValues(const Shape& shape, const Values& a, const Values& b) {
  // Only the columns listed in shape.values are compared; all other columns may differ.
  return std::all_of(shape.values.begin(), shape.values.end(),
                     [&](int at) { return SameValue(shape.table->columns[at], a[at], b[at]); });
}

bool SameValues(const Shape& shape, const Values* a, const Values* b) {
  // A null pointer stands for an absent row: two absent rows are equal, and an absent row never
  // equals a present one.
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return SameValues(shape, *a, *b);
}

// Equal for SameValues gives equal hashes.
std::size_t ContentHash(const Shape& shape, const Values& values) {
  // Follows SameValue: text is hashed as a string, so NULL and "" hash alike, and a NULL of any
  // other type adds 0. The per-column hashes are mixed in shape order.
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
// Records with their children

struct Tree {
  const Row* record = nullptr;
  // One list per entry of tables.children, in the same order, which SameTree and the merges index
  // by c.
  std::vector<std::vector<const Row*>> children;  // per child table of the kind
};

Tree TreeOf(const Wallet& wallet, const KindTables& tables, const Row* record) {
  Tree tree{record, {}};
  for (const db::Table* child : tables.children) {
    // Children are found by the parent's ID within the same wallet.
    tree.children.push_back(wallet.of(*child).childrenOf(record->id));
  }
  return tree;
}

// Pairs rows of two lists that are equal in every field but the ID, each at
// most once: rows under one ID first, then any. For each row of `a`, the
// index of its partner in `b`, or -1.
std::vector<int> PairEqual(const Shape& shape, const std::vector<const Row*>& a,
                           const std::vector<const Row*>& b) {
  // Example: a = [id 3 "x", id 7 "y"] and b = [id 7 "y", id 9 "x"]. The ID pass pairs a[1] with
  // b[0]; the content pass finds b[1] in a[0]'s bucket, so partner = [1, 0].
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
  // Candidates by content, each in order; an equal one is nearly always the
  // first left, so that many equal rows cost no more than as many others.
  std::unordered_map<std::size_t, std::deque<int>> bByContent;
  for (int j = 0; j < static_cast<int>(b.size()); ++j) {
    if (!taken[j]) {
      bByContent[ContentHash(shape, b[j]->values)].push_back(j);
    }
  }
  for (int i = 0; i < static_cast<int>(a.size()); ++i) {
    if (partner[i] >= 0) {
      continue;
    }
    const auto found = bByContent.find(ContentHash(shape, a[i]->values));
    if (found == bByContent.end()) {
      continue;
    }
    std::deque<int>& candidates = found->second;
    // Candidates paired earlier in this pass are dropped from the front, so each later search
    // starts at the first free one.
    while (!candidates.empty() && taken[candidates.front()]) {
      candidates.pop_front();
    }
    // Rows that only share a hash are skipped by SameValues, and the next candidate is tried.
    for (int j : candidates) {
      if (!taken[j] && SameValues(shape, a[i]->values, b[j]->values)) {
        partner[i] = j;
        taken[j] = true;
        break;
      }
    }
  }
  return partner;
}

bool SameRows(const Shape& shape, const std::vector<const Row*>& a,
              const std::vector<const Row*>& b) {
  // With equal sizes and every row of a paired, each row of b is taken exactly once, so the lists
  // match as multisets of values.
  if (a.size() != b.size()) {
    return false;
  }
  const std::vector<int> partner = PairEqual(shape, a, b);
  return std::find(partner.begin(), partner.end(), -1) == partner.end();
}

// A record unchanged with its children, whatever IDs the children have now.
bool SameTree(const KindTables& tables, const Tree& a, const Tree& b) {
  if (!SameValues(ShapeOf(tables.table), a.record->values, b.record->values)) {
    return false;
  }
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    if (!SameRows(ShapeOf(*tables.children[c]), a.children[c], b.children[c])) {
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
  // Starts from the server's values, so columns outside shape.values keep the server's. Where only
  // one side changed a column from the base, that side wins: with base "a", local "b" and server
  // "a", the result is "b" and tookLocal is set. Where both sides changed it differently, the
  // server's value stays and a conflict is marked.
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
  // Set by AssignIds; Written then puts it into the ID column.
  std::int64_t id = 0;        // as written
  bool clashed = false;       // renamed to clear a unique index
  QString nameBefore;
  // Lets Written copy the row as the server's file stores it when nothing has moved it.
  const Row* server = nullptr;  // the server's row, when the values are exactly its
};

struct OutTree {
  OutRow record;
  std::vector<std::vector<OutRow>> children;
};

// A side's row as it is: rows ranked as the server's are the server's own.
OutRow Taken(const Row& row, Rank rank) {
  OutRow out(row.values, row.id, rank);
  // Only server-ranked rows point at their source, so a local row is never marked as stored in the
  // server's file.
  if (rank == Rank::AsServer) {
    out.server = &row;
  }
  return out;
}

OutRow Merged(const Shape& shape, FieldMerge&& merged, const Row& server) {
  // The result ranks as the server's when it equals the server's row in every compared column,
  // even if local changes were applied.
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
  // Only a renamed record copy gets its name column suffixed; child copies keep their values, but
  // still get new IDs.
  if (renamed && shape.name >= 0) {
    copy.suffixed.push_back(shape.name);
  }
  return copy;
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
  // The suffix can only be written into text, so an index made only of other types cannot be
  // cleared by renaming.
  throw std::logic_error("a unique index without a text column cannot be cleared");
}

QString NameOf(const db::Table& table, const Values& values) {
  const int name = ShapeOf(table).name;
  return name >= 0 ? values[name].toString() : QString();
}

QString WithSuffix(const QString& text, const QString& suffix) {
  // Empty text becomes the suffix alone, with no leading space.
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
    // Without a base file, every table is empty here, so merge treats every record as new on both
    // sides.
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
  // A result that differs from the local row, including a row added or removed, counts as taken
  // from the server; one that differs from the server's row counts as taken from here.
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
    // For a dropped tree the result is absent, so a tree only the local side has counts as from
    // the server: the deletion came from there.
    count(shape, local ? row : nullptr, local ? nullptr : row, kept ? &row->values : nullptr);
  };
  one(ShapeOf(tables.table), tree.record);
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    for (const Row* child : tree.children[c]) {
      one(ShapeOf(*tables.children[c]), child);
    }
  }
}

OutTree Merger::keep(const KindTables& tables, const Tree& tree, bool local) {
  countTree(tables, tree, local, true);
  // A local-only tree ranks after merged rows; a server-only tree ranks as the server's and keeps
  // its ID first.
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
  // The whole local subtree is duplicated beside the merged record; every row gets a new ID, and
  // only the record is renamed.
  OutTree out{CopyOf(ShapeOf(tables.table), *local.record, true), {}};
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    std::vector<OutRow>& rows = out.children.emplace_back();
    for (const Row* child : local.children[c]) {
      rows.push_back(CopyOf(ShapeOf(*tables.children[c]), *child, false));
    }
  }
  return out;
}

void Merger::mergeThree(const KindTables& tables, const Tree& base, const Tree& local,
                        const Tree& server, std::vector<OutTree>& out) {
  const Shape& shape = ShapeOf(tables.table);
  FieldMerge merged = MergeFields(shape, *base.record, *local.record, *server.record);
  count(shape, local.record, server.record, &merged.values);
  const bool conflict = merged.conflict;
  OutTree tree{Merged(shape, std::move(merged), *server.record), {}};
  // conflict is passed as recordCopied, so child conflicts add no child copies of their own: the
  // local children already come with the record copy.
  for (std::size_t c = 0; c < tables.children.size(); ++c) {
    mergeChildren(ShapeOf(*tables.children[c]), base.children[c], local.children[c],
                  server.children[c], conflict, tree.children.emplace_back());
  }
  out.push_back(std::move(tree));
  if (conflict) {
    // The copy follows the merged record in the output.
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
    // Present on both sides: merged field by field, and the local version is added as a renamed
    // copy on conflict unless the whole record was copied.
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
  // Rows whose IDs are not in the base are new on either side, and are united by content.
  uniteRows(shape, localNew, serverNew, out);
}

// Rows new on both sides, or all rows without a base: equal ones once, under
// the server's ID, the others all.
void Merger::uniteRows(const Shape& shape, const std::vector<const Row*>& local,
                       const std::vector<const Row*>& server, std::vector<OutRow>& out) {
  // Every server row is kept under its own ID. A local row equal to one of them is dropped as the
  // same addition, and the unpaired local rows are added as this side's.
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
  const Shape& shape = ShapeOf(tables.table);
  std::vector<const Row*> localRecords;
  std::vector<const Row*> serverRecords;
  for (const Tree& tree : local) {
    localRecords.push_back(tree.record);
  }
  for (const Tree& tree : server) {
    serverRecords.push_back(tree.record);
  }
  // Records are paired only by their own values; the children of a paired pair are united with
  // uniteRows, and unpaired trees are kept whole.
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
      uniteRows(ShapeOf(*tables.children[c]), localTree.children[c], server[s].children[c],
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
  // Each base record falls into one case: on both sides it is merged three-way; on one side only
  // it was deleted on the other and is dropped if unchanged with its children, else kept whole; on
  // neither side it is dropped. The base rows are empty when base_ is null, so *base_ is read only
  // when a base exists.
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
  // Records whose IDs are not in the base, from each side, are united by content after the base
  // records.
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

// The rows of one table in the order they claim IDs and index entries.
std::vector<OutRow*> InRankOrder(std::vector<OutRow*> rows) {
  // A stable sort, so rows of one rank keep the order the merge produced.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const OutRow* a, const OutRow* b) { return a->rank < b->rank; });
  return rows;
}

// Gives each row its wanted ID where neither an unchanged row nor a row before
// it has it, and the rest new IDs above `highest`; returns the highest ID given.
std::int64_t AssignIds(const std::vector<Row>& unchanged, const std::vector<OutRow*>& ranked,
                       std::int64_t highest) {
  std::unordered_set<std::int64_t> used;
  for (const Row& row : unchanged) {
    used.insert(row.id);
  }
  std::vector<OutRow*> waiting;
  for (OutRow* row : ranked) {
    // A wanted ID of 0, or one already used, waits for a new ID given after all wanted ones are
    // settled.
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

  // A row that keeps its values: an unchanged one, placed before all others.
  void reserve(const Values& values) {
    // An entry with a NULL column is never reserved, matching IndexKey.
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      if (const auto key = IndexKey(indexes_[i], values)) {
        taken_[i].insert(*key);
      }
    }
  }

  // Writes the conflict suffix into the row's suffixed columns, and into more
  // until no index of the table has its entries already.
  void place(OutRow& row) {
    // Each round writes the suffix with the current number into the suffixed columns, starting
    // from the original values. On a clash, it adds the name column and the clashing index's first
    // text column. When neither is new, it raises the number instead. For a name "Mail": "Mail
    // (conflict H D)", then "Mail (conflict H D 2)" and so on. A row with no suffixed columns and
    // no clash is left as it is.
    const Values original = row.values;
    const Shape& shape = ShapeOf(table_);
    row.nameBefore = NameOf(table_, original);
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
      // shape.name is -1 when the table has no name column, and is then skipped.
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
    // A row counts as clashed when it was renamed beyond what was asked, so a copy renamed only as
    // asked reports as a conflict and not as a clash.
    row.clashed = row.suffixed.size() > asked || number > 1;
    reserve(row.values);
  }

 private:
  std::optional<std::size_t> firstClash(const Values& values) const {
    // Returns the first index, in table order, whose entry is already taken.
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

// Gives one table's rows their IDs and clears its unique indexes, in rank
// order after the unchanged rows; adds the renamed rows to `conflicts`.
// Returns the table's sequence.
std::int64_t Settle(merge::MergeFiles& files, RecordKind kind, const db::Table& table,
                    const std::vector<OutRow*>& ranked, const QString& host, const QDate& date,
                    std::vector<MergeConflict>& conflicts) {
  const std::vector<merge::UniqueIndex> indexes = files.uniqueIndexes(table);
  std::vector<int> indexed;
  for (const merge::UniqueIndex& index : indexes) {
    indexed.insert(indexed.end(), index.columns.begin(), index.columns.end());
  }
  // Rows that files.unchanged reports for these indexed columns reserve their IDs and index
  // entries before any ranked row claims one.
  const std::vector<Row> unchanged = files.unchanged(table, indexed);
  const std::int64_t sequence = AssignIds(unchanged, ranked, files.highestId(table));
  UniqueEntries entries(table, indexes, host, date);
  for (const Row& row : unchanged) {
    entries.reserve(row.values);
  }
  for (OutRow* row : ranked) {
    entries.place(*row);
  }
  std::vector<const OutRow*> renamed;
  // Record copies report BothChanged, and any row renamed to clear an index reports UniqueClash;
  // conflicts are listed in ID order within the table.
  std::copy_if(ranked.begin(), ranked.end(), std::back_inserter(renamed),
               [](const OutRow* row) { return row->copy || row->clashed; });
  std::sort(renamed.begin(), renamed.end(),
            [](const OutRow* a, const OutRow* b) { return a->id < b->id; });
  for (const OutRow* row : renamed) {
    conflicts.push_back(
        {kind, table.tableName(),
         row->copy ? MergeConflict::Cause::BothChanged : MergeConflict::Cause::UniqueClash,
         row->nameBefore, NameOf(table, row->values)});
  }
  return sequence;
}

// The row with its final ID and owner; one exactly as the server's file has it
// under that ID is copied from there.
merge::ResultRow Written(const db::Table& table, OutRow& row, std::int64_t owner) {
  const Shape& shape = ShapeOf(table);
  // The final ID, and the owner where the table has an owner column, are written into the values
  // before the stored check.
  row.values[shape.id] = QVariant::fromValue<qint64>(row.id);
  if (shape.owner >= 0) {
    row.values[shape.owner] = QVariant::fromValue<qint64>(owner);
  }
  // Copied as stored only when the row is the server's own, under the same ID, with no suffix and
  // the same owner.
  const bool asStored = row.server != nullptr && row.server->id == row.id && row.suffixed.empty() &&
                        (shape.owner < 0 || row.server->owner == owner);
  return {row.id, &row.values, asStored};
}

struct KindResult {
  RecordKind kind;
  const KindTables* tables;
  std::vector<OutTree> trees;
};

std::vector<const Row*> Pointers(const TableRows& rows) {
  std::vector<const Row*> all;
  for (const Row& row : rows.rows) {
    all.push_back(&row);
  }
  return all;
}

// The order in which kinds are merged, settled and written.
constexpr RecordKind kKinds[] = {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount,
                                 RecordKind::Computer};

}  // namespace

QString MergeReport::summary() const {
  return QStringLiteral("merged: %1 from the server, %2 from here, %3 conflicts")
      .arg(fromServer)
      .arg(fromHere)
      .arg(conflicts.size());
}

// Number 1 adds nothing: for host "pc" and number 3, the suffix is "(conflict pc <yyyy-MM-dd> 3)".
QString ConflictSuffix(const QString& localHostName, const QDate& date, int number) {
  const QString when = date.toString(QStringLiteral("yyyy-MM-dd"));
  return number > 1 ? QStringLiteral("(conflict %1 %2 %3)").arg(localHostName, when).arg(number)
                    : QStringLiteral("(conflict %1 %2)").arg(localHostName, when);
}

MergeReport MergeWallets(const MergeSides& sides, const QString& result, const QString& passphrase,
                         const QString& localHostName, const QDate& date) {
  merge::MergeFiles files(sides, result, passphrase);
  Merger merger(files.base(), files.local(), files.server());
  std::vector<KindResult> kinds;
  // Every kind is merged before anything is written, so the report counts are complete.
  for (RecordKind kind : kKinds) {
    kinds.push_back({kind, &TablesOf(kind), merger.merge(TablesOf(kind))});
  }
  MergeReport report = merger.report();

  // The owner: the local row, or the server's where the local file has none.
  const db::Table& ownerTable = db::MasterPasswordTable();
  const std::vector<const Row*> localOwner = Pointers(files.local().of(ownerTable));
  const std::vector<const Row*> serverOwner = Pointers(files.server().of(ownerTable));
  // The local owner rows are preferred; the server's are used only when the local file has none.
  const std::vector<const Row*>& owner = localOwner.empty() ? serverOwner : localOwner;
  report.ownerDiffered = !SameRows(ShapeOf(ownerTable), owner, serverOwner);
  std::vector<merge::ResultRow> ownerRows;
  for (const Row* row : owner) {
    // Owner rows carry ID 0 and are not marked as stored, and the table is written with sequence
    // 0.
    ownerRows.push_back({0, &row->values, false});
  }
  files.write(ownerTable, ownerRows, 0);

  for (KindResult& kind : kinds) {
    const KindTables& tables = *kind.tables;
    std::vector<const db::Table*> all{&tables.table};
    all.insert(all.end(), tables.children.begin(), tables.children.end());
    std::vector<std::int64_t> sequences;
    // Table 0 is the kind's record table, and table t > 0 is child table t-1. Every table is
    // settled before any is written.
    for (std::size_t t = 0; t < all.size(); ++t) {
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
      sequences.push_back(Settle(files, kind.kind, *all[t], InRankOrder(std::move(rows)),
                                 localHostName, date, report.conflicts));
    }
    // The final IDs in the values, each child under its record's.
    std::vector<std::vector<merge::ResultRow>> written(all.size());
    // Written after all tables are settled, so each child gets its record's final ID as its owner.
    for (OutTree& tree : kind.trees) {
      written[0].push_back(Written(tables.table, tree.record, tree.record.id));
      for (std::size_t c = 0; c < tables.children.size(); ++c) {
        for (OutRow& child : tree.children[c]) {
          written[c + 1].push_back(Written(*tables.children[c], child, tree.record.id));
        }
      }
    }
    for (std::size_t t = 0; t < all.size(); ++t) {
      files.write(*all[t], written[t], sequences[t]);
    }
  }
  // Committed only after every table of every kind is written.
  files.commit();
  return report;
}

}  // namespace tresoria
