#pragma once

// A record list on screen: a table view over a RecordTableModel. The header is
// the fixed row 0; column 0 holds each record's ID and is hidden.

#include "client/core/RecordKind.h"
#include "client/core/RecordLists.h"
#include "client/core/RecordTableModel.h"

#include <QColor>
#include <QTableView>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

class QPalette;

namespace tresoria {

// How a cell of a marked record (a card with subscriptions) is painted.
struct MarkedCellColors {
  QColor background;
  QColor text;
  QColor frame;  // around a selected cell; invalid for others
};

// Blue on white in a light look. A dark look keeps its own base, and its blue
// is lightened until it reads well. A selected cell lies on a tint of the
// selection colour inside a frame of that colour, so the selection still shows.
MarkedCellColors MarkedCellColorsFor(const QPalette& palette, bool selected);

class RecordGrid final : public QTableView {
  Q_OBJECT

 public:
  RecordGrid(RecordKind kind, std::initializer_list<int> designWidths, QWidget* parent = nullptr);
  ~RecordGrid() override;

  RecordKind kind() const { return kind_; }
  const RecordTableModel& records() const { return model_; }
  void setCell(int row, int column, const QString& text) { model_.setCell(row, column, text); }

  // Shows a fresh list; the current row position stays (within the new row
  // count), and the content-fitted columns are measured again.
  void setRecords(RecordList list);

  bool hasRecords() const { return model_.hasRecords(); }
  // Marks the cards that expire by `watch` (see RecordTableModel::watchExpiry);
  // nothing for lists without a CARDVALID.
  void watchExpiry(const ExpiryWatch& watch);
  // The ID of the record in the current row (the first row when no cell is
  // current); nothing when the grid is empty.
  std::optional<std::int64_t> selectedId() const;
  // Makes the record with this ID the current row, when the list holds it.
  void selectId(std::int64_t id);
  // The row of the record `id`; -1 when the list has none.
  int rowOfId(std::int64_t id) const;
  // The row of that record, or -1 when the grid is empty.
  int selectedRow() const;

  // Fits one column to its widest text, header included: that width + 15
  // pixels, or 445 pixels when the text is wider than 200.
  void AutoSizeCol(int column);

  // One step of the search: selects the next matching cell after the
  // selection, or goes back to the top when there is none.
  void find(const QString& text);

 private:
  // A column not fitted to its content keeps its design width, widened where
  // its header text + 15 pixels needs more.
  void FitHeader(int column);

  RecordKind kind_;
  std::vector<int> designWidths_;
  RecordTableModel model_;
};

}  // namespace tresoria
