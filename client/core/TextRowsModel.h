#pragma once

// A small editable list of text rows shown in a read-only grid; rows keep the
// order in which they were added.

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace tresoria {

class TextRowsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TextRowsModel(QStringList header, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const std::vector<QStringList>& rows() const { return rows_; }
  void setRows(std::vector<QStringList> rows);
  void append(QStringList row);
  void replace(int row, QStringList values);
  void remove(int row);

 private:
  QStringList header_;
  std::vector<QStringList> rows_;
};

}  // namespace tresoria
