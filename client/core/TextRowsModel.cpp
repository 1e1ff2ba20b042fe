/*
 * Serves a vector of QStringList rows as a flat Qt table whose column count is the header's
 * length. setRows replaces everything with a model reset, and append, replace and remove report
 * only the affected row to the view.
 */
#include "TextRowsModel.h"

namespace tresoria {

TextRowsModel::TextRowsModel(QStringList header, QObject* parent)
    : QAbstractTableModel(parent), header_(std::move(header)) {}

int TextRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TextRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
  // Only the display role is served; in a row shorter than the header, the missing columns give an
  // empty QVariant from value().
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  return rows_[index.row()].value(index.column());
}

QVariant TextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) {
    return {};
  }
  return orientation == Qt::Horizontal ? QVariant(header_.value(section)) : QVariant();
}

void TextRowsModel::setRows(std::vector<QStringList> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TextRowsModel::append(QStringList row) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

// An index outside the rows is ignored; otherwise the whole row from column 0 to the last header
// column is reported as changed.
void TextRowsModel::replace(int row, QStringList values) {
  if (row < 0 || row >= rowCount()) {
    return;
  }
  rows_[row] = std::move(values);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TextRowsModel::remove(int row) {
  if (row < 0 || row >= rowCount()) {
    return;
  }
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

}  // namespace tresoria
