/*
 * Keeps an editor's child-table rows as a flat table model whose cells show the table's value
 * columns by position. setRows resets the whole model, while append, replace and remove each wrap
 * their change in the matching notifications, so attached views follow one row at a time.
 */
#include "client/core/RecordRowsModel.h"

namespace tresoria {

RecordRowsModel::RecordRowsModel(const db::Table& table, QStringList header, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      shown_(table.valueColumns()),
      header_(std::move(header)) {}

int RecordRowsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent gets no rows, which keeps the model a flat table.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

// A column past the table's value columns stays blank even when the header names it. Any other
// cell is the record's text under that value column's name.
QVariant RecordRowsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() ||
      index.column() >= static_cast<int>(shown_.size())) {
    return {};
  }
  return rows_[index.row()].text(shown_[index.column()]->columnName());
}

QVariant RecordRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) {
    return {};
  }
  return orientation == Qt::Horizontal ? QVariant(header_.value(section)) : QVariant();
}

void RecordRowsModel::setRows(std::vector<db::Record> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void RecordRowsModel::append(db::Record row) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

void RecordRowsModel::replace(int row, db::Record values) {
  if (row < 0 || row >= rowCount()) {
    return;
  }
  rows_[row] = std::move(values);
  // Only values change, so one dataChanged over the whole row is enough; the row count and order
  // stay as they were.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecordRowsModel::remove(int row) {
  if (row < 0 || row >= rowCount()) {
    return;
  }
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

}  // namespace tresoria
