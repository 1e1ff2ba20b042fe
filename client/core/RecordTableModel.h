#pragma once

// The rows of one record list as a table model, and the list's search.

#include "client/core/CardExpiry.h"
#include "client/core/RecordLists.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace tresoria {

// A cell by model coordinates: row 0 is the first record (the header is not a row).
struct TableCell {
  int row = 0;
  int column = 0;
  friend bool operator==(const TableCell&, const TableCell&) = default;
};

class RecordTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Starts with one empty row under the header, as a list shows before its first fill.
  RecordTableModel(int columns, int markColumn, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void setContents(QStringList header, std::vector<ListedRecord> rows);
  // Rewrites one cell of a record row after its ID.
  void setCell(int row, int column, const QString& text);
  bool hasRecords() const { return hasRecords_; }
  // The text a cell shows: column 0 the record's ID.
  QString cell(int row, int column) const;
  // A record's text cell (column 1 on) where it is held; empty when there is none.
  QStringView cellView(int row, int column) const;
  std::optional<std::int64_t> idAt(int row) const;
  // A row with text in the mark column (a card with subscriptions).
  bool isMarked(int row) const;
  // Cards whose `column` (CARDVALID) expires by `watch` are marked there
  // (kExpiryRole) and say so in every cell's tooltip, with the count of the
  // mark column as it stands.
  void watchExpiry(int column, const ExpiryWatch& watch);

 private:
  int columns_;
  int markColumn_;
  int expiryColumn_ = -1;
  std::optional<ExpiryWatch> watch_;
  QStringList header_;
  std::vector<ListedRecord> rows_;
  bool hasRecords_ = false;
};

// The next cell at or after `start` whose text contains `text` without regard to
// case, walking left to right, top to bottom; later rows are searched from
// column 1, so the ID column is never searched. Empty text finds nothing.
std::optional<TableCell> FindNextMatch(const RecordTableModel& model, const QString& text,
                                       TableCell start);

}  // namespace tresoria
