#include "client/RecordGrid.h"

#include "client/ExpiryMark.h"
#include "looks/Styles.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace tresoria {

namespace {

constexpr int kFitLimit = 200;
constexpr int kFitMargin = 15;
constexpr int kWideColumn = 445;

// Well above the 3:1 a mark needs to be seen; normal-sized text reads at 4.5:1.
constexpr double kMarkContrast = 4.5;

// Cards with subscriptions in blue on white, and the mark of an expiring card
// on every row.
class MarkedRowDelegate final : public ExpiryMarkDelegate {
 public:
  MarkedRowDelegate(const RecordTableModel& model, QObject* parent)
      : ExpiryMarkDelegate(parent), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    ExpiryMarkDelegate::paint(painter, option, index);
    if (!model_.isMarked(index.row())) {
      return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const MarkedCellColors colors =
        MarkedCellColorsFor(option.palette, option.state & QStyle::State_Selected);
    painter->save();
    painter->fillRect(option.rect, colors.background);
    if (colors.frame.isValid()) {
      painter->setPen(colors.frame);
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    QRect text = option.rect.adjusted(2, 2, -2, -2);
    if (item.features & QStyleOptionViewItem::HasDecoration) {
      const QRect mark(text.topLeft(), item.decorationSize);
      item.icon.paint(painter, mark);
      text.setLeft(mark.right() + 4);
    }
    painter->setClipRect(text);
    painter->setFont(option.font);
    painter->setPen(colors.text);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, model_.cell(index.row(), index.column()));
    painter->restore();
  }

 private:
  const RecordTableModel& model_;
};

// The width of the widest text. Shaping a text is slow, so texts are ranked by
// the sum of their characters' advances, and only the leading ones are shaped
// exactly: kerning moves a width from that sum by a pixel or two at most, so
// the widest text is among them. Stops early once a text is wider than `limit`.
// `textAt(i)` for i below `count` gives the texts, read in place.
template <typename TextAt>
int WidestText(const QFontMetrics& metrics, std::size_t count, const TextAt& textAt, int limit) {
  constexpr std::size_t kShaped = 32;
  std::array<int, 256> latin{};
  latin.fill(-1);
  QHash<char16_t, int> others;
  const auto advance = [&](QChar c) {
    if (c.unicode() < latin.size()) {
      int& cached = latin[c.unicode()];
      return cached >= 0 ? cached : (cached = metrics.horizontalAdvance(c));
    }
    const auto found = others.constFind(c.unicode());
    return found != others.cend() ? *found
                                  : *others.insert(c.unicode(), metrics.horizontalAdvance(c));
  };
  struct Ranked {
    int estimate;
    std::size_t index;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    int estimate = 0;
    for (const QChar c : textAt(i)) {
      estimate += advance(c);
    }
    ranked.push_back({estimate, i});
  }
  const std::size_t shaped = std::min(kShaped, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(shaped),
                    ranked.end(),
                    [](const Ranked& a, const Ranked& b) { return a.estimate > b.estimate; });
  int widest = 0;
  for (std::size_t i = 0; i < shaped && widest <= limit; ++i) {
    widest = std::max(widest, metrics.horizontalAdvance(textAt(ranked[i].index).toString()));
  }
  return widest;
}

}  // namespace

MarkedCellColors MarkedCellColorsFor(const QPalette& palette, bool selected) {
  const QColor cell = styles::IsDark(palette) ? palette.color(QPalette::Base) : QColor(Qt::white);
  MarkedCellColors colors{cell, QColor(Qt::blue), QColor()};
  if (selected) {
    // Enough of the selection colour to show it, little enough to keep the
    // cell's own light or dark.
    constexpr int kPercent = 30;
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const auto mix = [](int from, int to) { return from + (to - from) * kPercent / 100; };
    colors.background =
        QColor(mix(cell.red(), highlight.red()), mix(cell.green(), highlight.green()),
               mix(cell.blue(), highlight.blue()));
    colors.frame = highlight;
  }
  colors.text = styles::ReadableOn(colors.text, colors.background, kMarkContrast);
  return colors;
}

RecordGrid::RecordGrid(RecordKind kind, std::initializer_list<int> designWidths, QWidget* parent)
    : QTableView(parent),
      kind_(kind),
      designWidths_(designWidths),
      model_(static_cast<int>(designWidths.size()), ListLayoutFor(kind).markColumn) {
  setModel(&model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setWordWrap(false);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(0);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  int column = 0;
  for (const int width : designWidths) {
    setColumnWidth(column++, width);
  }
  if (ListLayoutFor(kind).markColumn >= 0) {
    setItemDelegate(std::make_unique<MarkedRowDelegate>(model_, this).release());  // owned by this
  }
}

RecordGrid::~RecordGrid() = default;

void RecordGrid::setRecords(RecordList list) {
  const QModelIndex current = currentIndex();
  model_.setContents(std::move(list.header), std::move(list.rows));
  // Like the grid it shows, a list with records always has a current row: the
  // same position as before, within the new row count, or else the first.
  if (model_.rowCount() > 0) {
    setCurrentIndex(current.isValid() ? model_.index(std::min(current.row(), model_.rowCount() - 1),
                                                     current.column())
                                      : model_.index(0, 0));
  }
  const std::vector<int>& fittedColumns = ListLayoutFor(kind_).fittedColumns;
  for (const int fitted : fittedColumns) {
    AutoSizeCol(fitted);
  }
  for (int column = 1; column < static_cast<int>(designWidths_.size()); ++column) {
    if (std::find(fittedColumns.begin(), fittedColumns.end(), column) == fittedColumns.end()) {
      FitHeader(column);
    }
  }
}

void RecordGrid::watchExpiry(const ExpiryWatch& watch) {
  if (const int column = ListLayoutFor(kind_).expiryColumn; column >= 0) {
    model_.watchExpiry(column, watch);
  }
}

void RecordGrid::selectId(std::int64_t id) {
  if (const int row = rowOfId(id); row >= 0) {
    setCurrentIndex(model_.index(row, 1));
  }
}

int RecordGrid::rowOfId(std::int64_t id) const {
  for (int row = 0; row < model_.rowCount(); ++row) {
    if (model_.idAt(row) == id) {
      return row;
    }
  }
  return -1;
}

int RecordGrid::selectedRow() const {
  if (!model_.hasRecords()) {
    return -1;
  }
  // Without a current cell the first record counts as selected, as the first
  // data row is current in a freshly filled list.
  return currentIndex().isValid() ? currentIndex().row() : 0;
}

std::optional<std::int64_t> RecordGrid::selectedId() const {
  return model_.idAt(selectedRow());
}

void RecordGrid::AutoSizeCol(int column) {
  const QString header = model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  // Row 0 is the header; the records' cells are read where they are held.
  const auto textAt = [&](std::size_t i) {
    return i == 0 ? QStringView(header) : model_.cellView(static_cast<int>(i) - 1, column);
  };
  const int widest = WidestText(QFontMetrics(font()),
                                static_cast<std::size_t>(model_.rowCount()) + 1, textAt, kFitLimit);
  setColumnWidth(column, widest <= kFitLimit ? widest + kFitMargin : kWideColumn);
}

void RecordGrid::FitHeader(int column) {
  const QString header = model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  const int needed = QFontMetrics(font()).horizontalAdvance(header) + kFitMargin;
  setColumnWidth(column, std::max(designWidths_[static_cast<std::size_t>(column)], needed));
}

void RecordGrid::find(const QString& text) {
  // The search starts after the selection's top left cell.
  TableCell start{0, 1};
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (!selected.isEmpty()) {
    start = {selected.first().row(), selected.first().column()};
    for (const QModelIndex& index : selected) {
      start.row = std::min(start.row, index.row());
      start.column = std::min(start.column, index.column());
    }
    ++start.column;
  } else if (currentIndex().isValid()) {
    start = {currentIndex().row(), currentIndex().column() + 1};
  }

  const std::optional<TableCell> match = FindNextMatch(model_, text, start);
  if (!match) {
    setCurrentIndex(model_.index(0, 0));
    scrollToTop();
    return;
  }
  if (match->row != start.row) {
    scrollToTop();  // rows were passed without a match
  }
  const QModelIndex found = model_.index(match->row, match->column);
  selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
  const int visibleRows = viewport()->height() / std::max(rowHeight(0), 1);
  if (visibleRows < match->row + 1) {
    scrollTo(found, QAbstractItemView::PositionAtTop);
  }
}

}  // namespace tresoria
