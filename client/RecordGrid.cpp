#include "RecordGrid.h"

#include <QHeaderView>

namespace tresoria {

RecordGridModel::RecordGridModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns), rows_(1) {}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QString RecordGridModel::cell(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0) {
    return QString();
  }
  return rows_[row].value(column);
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) {
    return {};
  }
  return cell(index.row(), index.column());
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
    return {};
  }
  return header_.value(section);
}

void RecordGridModel::setContents(QStringList header, std::vector<QStringList> rows) {
  beginResetModel();
  header_ = std::move(header);
  hasRecords_ = !rows.empty();
  rows_ = hasRecords_ ? std::move(rows) : std::vector<QStringList>(1);
  endResetModel();
}

RecordGrid::RecordGrid(std::initializer_list<int> designWidths, QWidget* parent)
    : QTableView(parent), model_(static_cast<int>(designWidths.size())) {
  setModel(&model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setContextMenuPolicy(Qt::CustomContextMenu);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setHighlightSections(false);
  int column = 0;
  for (const int width : designWidths) {
    setColumnWidth(column++, width);
  }
}

std::optional<std::int64_t> RecordGrid::selectedId() const {
  if (!model_.hasRecords() || !currentIndex().isValid()) {
    return std::nullopt;
  }
  bool ok = false;
  const std::int64_t id = model_.cell(currentIndex().row(), 0).toLongLong(&ok);
  return ok ? std::optional<std::int64_t>(id) : std::nullopt;
}

}  // namespace tresoria
