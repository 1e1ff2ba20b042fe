/*
 * Holds one card's CARDSUBSCRIPTION rows as an editable Qt table model and writes them back row by
 * row. load reads the card's rows in name order and clears the per-row changed flags and the
 * started new row. setData converts typed text to the column's kind, stores it in the in-memory
 * record and marks the row changed. post then writes each changed row through write, which updates
 * by ID within the card or inserts only while the card still exists. View column 0 is the card's
 * ID; every other view column maps to a form column through ColumnAt, and rows_ and changed_ grow
 * and shrink together.
 */
#include "client/core/SubscriptionTable.h"

#include "client/core/Formats.h"
#include "client/core/ItemText.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <algorithm>

namespace tresoria {

namespace {

using db::Statement;

const db::Table& Table() {
  return db::CardSubscriptionTable();
}

// The form columns, which the view shows after the card's ID.
const std::vector<const db::Column*>& FormColumns() {
  // Built once on first use and shared by every model; view column n reads entry n-1 of this
  // vector.
  static const std::vector<const db::Column*> columns = Table().formColumns();
  return columns;
}

// at() throws std::out_of_range for view column 0 (CardId, which maps to index -1 before the cast)
// or past the end, so data and ConversionError handle CardId before calling this.
const db::Column& ColumnAt(int viewColumn) {
  return *FormColumns().at(static_cast<std::size_t>(viewColumn - 1));
}

}  // namespace

std::int64_t CountSubscriptions(db::Connection& connection, std::int64_t cardId) {
  Statement count(connection, QStringLiteral("select count(ID) as CountSubs from "
                                             "CARDSUBSCRIPTION where CARDID = :CARDID"));
  count.bind(QStringLiteral("CARDID"), cardId);
  // A query that yields no row counts as 0.
  return count.next() ? count.integer(QStringLiteral("CountSubs")) : 0;
}

// A heading, a blank line, the card name, then one labelled line per form column from
// LabelledLines, all joined with "\n".
QString SubscriptionText(const db::Record& subscription, const QString& cardName) {
  const QString b = QStringLiteral("\n");
  return QStringLiteral("Tresoria Subscription Item: ") + b + b + QStringLiteral("Card name: ") +
         cardName + b + LabelledLines(subscription, FormColumns(), b);
}

SubscriptionTable::SubscriptionTable(db::Connection& connection, QObject* parent)
    : QAbstractTableModel(parent), db_(connection) {}

void SubscriptionTable::load(std::int64_t cardId) {
  // The rows are read before beginResetModel, so if the query throws, the model and its view keep
  // the old rows.
  std::vector<db::Record> rows;
  Statement query(db_, QStringLiteral("select * from CARDSUBSCRIPTION \nwhere CARDID = :CARDID "
                                      "\norder by Name"));
  query.bind(QStringLiteral("CARDID"), cardId);
  while (query.next()) {
    rows.push_back(db::ReadRecord(query, Table()));
  }
  beginResetModel();
  cardId_ = cardId;
  rows_ = std::move(rows);
  // Every loaded row starts unchanged and any started row is forgotten, so hasPendingRow is false
  // after a load.
  changed_.assign(rows_.size(), false);
  started_.reset();
  endResetModel();
}

int SubscriptionTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SubscriptionTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count;
}

QString SubscriptionTable::text(int row, Column column) const {
  return data(index(row, column), Qt::EditRole).toString();
}

QVariant SubscriptionTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return {};
  }
  // Every row shows the loaded card's ID in this column, whatever the record holds.
  if (index.column() == CardId) {
    return QString::number(cardId_);
  }
  const QVariant& value = rows_[index.row()].value(ColumnAt(index.column()).columnName());
  if (value.isNull()) {
    return QString();
  }
  // Display and edit text differ only for Float columns; a date shows the same text in both roles.
  switch (ColumnAt(index.column()).type) {
    case db::ColumnType::Float:
      // Edited with two decimals and "." whatever the locale.
      return role == Qt::EditRole ? QString::number(value.toDouble(), 'f', 2)
                                  : formats::FormatNumber(value.toDouble(), 2);
    case db::ColumnType::Date:
      return formats::FormatDate(value.toDate());
    default:
      return value.toString();
  }
}

QVariant SubscriptionTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  static const char* const kTitles[Count] = {"CARDID",   "Name", "Plan", "Url",      "Amount",
                                             "Currency", "Date", "User", "Password", "Notes"};
  // A section outside 0..Count-1 gets an invalid QVariant.
  return section >= 0 && section < Count ? QString::fromLatin1(kTitles[section]) : QVariant();
}

Qt::ItemFlags SubscriptionTable::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() != CardId) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

// Blank text always converts, because setData stores it as NULL; columns outside the form range
// and text columns accept any text; only Float and Date texts are parsed.
std::optional<QString> SubscriptionTable::ConversionError(int column, const QString& text) {
  if (text.trimmed().isEmpty()) {
    return std::nullopt;
  }
  if (column <= CardId || column >= Count) {
    return std::nullopt;
  }
  const db::ColumnType type = ColumnAt(column).type;
  if (type == db::ColumnType::Float && !formats::ParseFloat(text)) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
  }
  if (type == db::ColumnType::Date && !formats::ParseDate(text).isValid()) {
    return QStringLiteral("'%1' is not a valid date").arg(text);
  }
  return std::nullopt;
}

bool SubscriptionTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.column() == CardId) {
    return false;
  }
  const QString text = value.toString();
  // Checked before the comparison below, so text that cannot be converted is refused even when it
  // equals the edit text.
  if (ConversionError(index.column(), text)) {
    return false;
  }
  // Opening a cell and leaving it as it was must not rewrite it (an amount
  // shown with two decimals would be rounded).
  if (text == data(index, Qt::EditRole).toString()) {
    return true;
  }
  const db::Column& column = ColumnAt(index.column());
  const bool blank = text.trimmed().isEmpty();
  // Text and other non-Float, non-Date columns store the string as typed, so blanking such a cell
  // stores an empty string, not NULL.
  QVariant cell = text;
  switch (column.type) {
    case db::ColumnType::Float:
      cell = blank ? QVariant() : QVariant(*formats::ParseFloat(text));
      break;
    case db::ColumnType::Date:
      cell = blank ? QVariant() : QVariant(formats::ParseDate(text));
      break;
    default:
      break;
  }
  rows_[index.row()].set(column.columnName(), cell);
  changed_[static_cast<std::size_t>(index.row())] = true;
  emit dataChanged(index, index);
  return true;
}

bool SubscriptionTable::hasPendingRow() const {
  // A started row counts as pending even before it is typed into.
  return started_.has_value() ||
         std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

int SubscriptionTable::startNewRow() {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  // The new record has no ID and its changed flag is false, so post or dropUnchangedNewRow removes
  // it unless something is typed into it.
  rows_.emplace_back(Table());
  changed_.push_back(false);
  endInsertRows();
  started_ = at;
  return at;
}

void SubscriptionTable::dropUnchangedNewRow() {
  // Once typed into, the started row is kept until post writes it.
  if (!started_ || changed_[static_cast<std::size_t>(*started_)]) {
    return;
  }
  const int row = *started_;
  started_.reset();
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  changed_.erase(changed_.begin() + row);
  endRemoveRows();
}

void SubscriptionTable::post() {
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (changed_[row]) {
      // A throw from write leaves this row's flag and the flags of all later rows set, so they
      // stay pending for the next post.
      write(rows_[row]);
      changed_[row] = false;
      if (started_ == static_cast<int>(row)) {
        started_.reset();
      }
    }
  }
  // A started row that was never typed into is written by nothing above and is removed here.
  dropUnchangedNewRow();
}

// Updates by ID when the record has one. If that update changes no row, the ID is cleared and the
// record is inserted as new. The insert binds CARDID first, then the form columns, and is
// conditioned on the card still existing. When it changes no row, CardDeleted is thrown and the
// record keeps no ID. On success, the record takes its new ID from lastInsertRowId.
void SubscriptionTable::write(db::Record& s) {
  const auto bindValues = [&s](Statement& statement) {
    for (const db::Column* column : FormColumns()) {
      db::BindValue(statement, *column, s.value(column->columnName()));
    }
  };
  if (const std::optional<std::int64_t> id = s.id()) {
    // Only this card's row: an ID that another path removed or reused for
    // another card is never written through.
    static const QString update =
        Table().updateStatement(FormColumns()) + QStringLiteral(" and CARDID = :CARDID");
    Statement statement(db_, update);
    bindValues(statement);
    statement.bind(QStringLiteral("ID"), *id).bind(QStringLiteral("CARDID"), cardId_).exec();
    // Zero changes means that no row has this ID within this card.
    if (db_.changes() > 0) {
      return;
    }
    s.setId(std::nullopt);  // removed meanwhile: the typed row is kept as a new one
  }
  // Only while the card is there, in the same statement: a card deleted
  // meanwhile must not be given rows that nothing shows or removes.
  static const QString insert = [] {
    // The reference column, bound to :CARDID below, comes first, then the form columns in the
    // order bindValues binds them.
    std::vector<const db::Column*> columns{Table().reference()};
    columns.insert(columns.end(), FormColumns().begin(), FormColumns().end());
    return Table().insertWhereStatement(
        columns, QStringLiteral("exists (select 1 from %1 where ID = :CARDID)")
                     .arg(db::CardTable().tableName()));
  }();
  Statement statement(db_, insert);
  bindValues(statement);
  statement.bind(QStringLiteral("CARDID"), cardId_).exec();
  if (db_.changes() == 0) {
    throw CardDeleted(
        QStringLiteral("This card was deleted meanwhile: its subscriptions cannot be saved."));
  }
  s.setId(db_.lastInsertRowId());
}

void SubscriptionTable::deleteRow(int index) {
  if (index < 0 || index >= rowCount()) {
    return;
  }
  // A row never written has no ID, so it is only removed from the list.
  if (const auto id = rows_[index].id()) {
    Statement remove(
        db_, QStringLiteral("delete from CARDSUBSCRIPTION where ID = :ID and CARDID = :CARDID"));
    remove.bind(QStringLiteral("ID"), *id).bind(QStringLiteral("CARDID"), cardId_).exec();
  }
  if (started_ == index) {
    started_.reset();
  } else if (started_ && *started_ > index) {
    --*started_;
  }
  beginRemoveRows({}, index, index);
  rows_.erase(rows_.begin() + index);
  changed_.erase(changed_.begin() + index);
  endRemoveRows();
}

void SubscriptionTable::deleteAll() {
  Statement remove(db_, QStringLiteral("delete from CARDSUBSCRIPTION where CARDID = :CARDID"));
  remove.bind(QStringLiteral("CARDID"), cardId_).exec();
  // Reloading, rather than clearing in memory, also resets every pending flag, so typed rows that
  // were not posted are discarded.
  load(cardId_);
}

}  // namespace tresoria
