/*
 * Holds one record list's rows for a view. Column 0 is the record's ID and column n is its text
 * n−1. setContents replaces everything and setCell rewrites one text. Until the first fill, one
 * placeholder row shows with every cell empty. watchExpiry adds tooltips and an expiry role driven
 * by the card validity column, and FindNextMatch walks the cells for the list's search.
 */
#include "client/core/RecordTableModel.h"

#include <QLocale>

namespace tresoria {

// rows_(1) is the empty row shown before the first fill; hasRecords_ stays false, so no accessor
// reads it as a record.
RecordTableModel::RecordTableModel(int columns, int markColumn, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), markColumn_(markColumn), rows_(1) {}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QString RecordTableModel::cell(int row, int column) const {
  if (!hasRecords_ || row < 0 || row >= rowCount() || column < 0) {
    return QString();
  }
  const ListedRecord& record = rows_[row];
  // No upper column bound is needed here, because texts past a record's last come back empty.
  return column == 0 ? QString::number(record.id) : record.text(column - 1).toString();
}

QStringView RecordTableModel::cellView(int row, int column) const {
  if (!hasRecords_ || row < 0 || row >= rowCount() || column < 1) {
    return {};
  }
  return rows_[static_cast<std::size_t>(row)].text(column - 1);
}

std::optional<std::int64_t> RecordTableModel::idAt(int row) const {
  if (!hasRecords_ || row < 0 || row >= rowCount()) {
    return std::nullopt;
  }
  return rows_[row].id;
}

bool RecordTableModel::isMarked(int row) const {
  // With no mark column (-1), no row is marked. Otherwise any text in that column marks the row.
  return markColumn_ >= 0 && !cell(row, markColumn_).isEmpty();
}

void RecordTableModel::watchExpiry(int column, const ExpiryWatch& watch) {
  expiryColumn_ = column;
  watch_ = watch;
  if (rowCount() > 0) {
    // Views may hold tooltip and expiry values they already asked for, so every cell is told to
    // ask again.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1),
                     {Qt::ToolTipRole, kExpiryRole});
  }
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return cell(index.row(), index.column());
  }
  if ((role != Qt::ToolTipRole && role != kExpiryRole) || !watch_ || expiryColumn_ < 0 ||
      (role == kExpiryRole && index.column() != expiryColumn_)) {
    return {};
  }
  const QString cardValid = cell(index.row(), expiryColumn_);
  const ExpiryStatus status = watch_->statusOf(cardValid);
  if (!IsWarned(status)) {
    return {};
  }
  if (role == kExpiryRole) {
    return static_cast<int>(status);
  }
  // The count passed on is the mark column read as a number; an empty or missing mark column gives
  // 0.
  return ExpiryNote(cardValid, status, cell(index.row(), markColumn_).toLongLong());
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
    return {};
  }
  return header_.value(section);
}

void RecordTableModel::setContents(QStringList header, std::vector<ListedRecord> rows) {
  beginResetModel();
  header_ = std::move(header);
  rows_ = std::move(rows);
  // Filling with no rows leaves zero rows, not the placeholder.
  hasRecords_ = !rows_.empty();
  endResetModel();
}

void RecordTableModel::setCell(int row, int column, const QString& text) {
  if (!hasRecords_ || row < 0 || row >= rowCount() || column < 1 || column >= columns_) {
    return;
  }
  rows_[row].setText(column - 1, text);
  // A change of the mark column changes how the whole row is drawn.
  emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

std::optional<TableCell> FindNextMatch(const RecordTableModel& model, const QString& text,
                                       TableCell start) {
  if (text.isEmpty()) {
    return std::nullopt;
  }
  const QLocale locale = QLocale::system();
  const QString needle = locale.toLower(text);
  for (int row = std::max(start.row, 0); row < model.rowCount(); ++row) {
    // Only the start row begins at start.column, and never before column 1. For example, start {2,
    // 3} checks row 2 from column 3 and then row 3 from column 1. A negative start row begins at
    // column 1 of row 0.
    const int first = row == start.row ? std::max(start.column, 1) : 1;
    for (int column = first; column < model.columnCount(); ++column) {
      if (locale.toLower(model.cell(row, column)).contains(needle)) {
        return TableCell{row, column};
      }
    }
  }
  return std::nullopt;
}

}  // namespace tresoria
