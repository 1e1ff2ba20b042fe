#pragma once

// The rows of a child table that an editor keeps until its Save, shown in a
// read-only grid; rows keep the order in which they were added.

#include "common/Record.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace tresoria {

class RecordRowsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The grid shows the table's value columns in declared order, under `header`.
  RecordRowsModel(const db::Table& table, QStringList header, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const db::Table& table() const { return table_; }
  const std::vector<db::Record>& rows() const { return rows_; }
  void setRows(std::vector<db::Record> rows);
  void append(db::Record row);
  void replace(int row, db::Record values);
  void remove(int row);

 private:
  const db::Table& table_;
  std::vector<const db::Column*> shown_;
  QStringList header_;
  std::vector<db::Record> rows_;
};

}  // namespace tresoria
