#pragma once

// A record list: a table view over a plain model of text rows. The header row
// is fixed; column 0 holds each record's ID as decimal text and is hidden.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tresoria {

class RecordGridModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RecordGridModel(int columns, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Replaces header and rows at once. No rows leaves one empty row, as the
  // grid always shows a data row under its header.
  void setContents(QStringList header, std::vector<QStringList> rows);
  bool hasRecords() const { return hasRecords_; }
  QString cell(int row, int column) const;

 private:
  int columns_;
  QStringList header_;
  std::vector<QStringList> rows_;
  bool hasRecords_ = false;
};

class RecordGrid final : public QTableView {
  Q_OBJECT

 public:
  RecordGrid(std::initializer_list<int> designWidths, QWidget* parent = nullptr);

  RecordGridModel& records() { return model_; }
  const RecordGridModel& records() const { return model_; }

  bool hasRecords() const { return model_.hasRecords(); }
  // The ID of the record in the current row; nothing when the grid is empty.
  std::optional<std::int64_t> selectedId() const;

 private:
  RecordGridModel model_;
};

}  // namespace tresoria
