/*
 * A dialog that shows, for the open wallet, the cards that have expired or expire soon, every
 * subscription behind a search filter, the totals per currency, and a bar chart of the totals per
 * card. refill() loads a fresh SubscriptionOverview from the session, and present() hands that one
 * shared snapshot to the three list models, fits their columns, updates the counts and redraws the
 * chart; present(nullptr) empties all of it. Showing the window refills it and hiding it empties
 * it, and while it is shown it also refills when the session reports the wallet replaced or
 * changed elsewhere. Return or a double-click on a row opens that card's subscriptions and refills
 * afterwards.
 */
#include "client/SubscriptionsOverviewWindow.h"

#include "client/ExpiryMark.h"
#include "client/FormHelpers.h"
#include "client/Icons.h"
#include "client/MainWindow.h"
#include "client/SubscriptionsWindow.h"
#include "client/core/DatabaseSession.h"
#include "client/core/ExportFile.h"
#include "client/core/OverviewExport.h"
#include "common/Error.h"
#include "common/FileStamp.h"
#include "dialogs/Dialogs.h"
#include "looks/Styles.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScopeGuard>
#include <QShowEvent>
#include <QToolTip>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLegend>

#include <algorithm>
#include <array>
#include <memory>

namespace tresoria {

namespace {

// Bar colours for the currencies in turn, each moved as far as it must be to
// stand out from the chart's background in the look in force.
constexpr std::array<QRgb, 8> kCurrencyColours = {0x2e6fb7, 0xd9822b, 0x3a9a4a, 0xc23b3b,
                                                  0x8a5cc2, 0x8c6d3f, 0xc2519f, 0x5f7386};
// Bars and lines are seen at 3:1 (WCAG, non-text); texts read at 4.5:1.
constexpr double kBarContrast = 3.0;
constexpr double kTextContrast = 4.5;

// Common setup of the three read-only lists: whole-row single selection, no row numbers, and a
// delegate that draws the expiry mark.
void SetUpOverviewList(QTableView& view) {
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  view.setWordWrap(false);
  view.verticalHeader()->hide();
  view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view.horizontalHeader()->setHighlightSections(false);
  // Rows as high as their text needs: more of them in view.
  view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 8);
  view.setItemDelegate(std::make_unique<ExpiryMarkDelegate>(&view).release());  // owned by view
}

// Column widths from the header and the first rows: measuring every row of a
// large list would take longer than reading it.
void FitOverviewColumns(QTableView& view) {
  // At most this many rows are measured per column, and no column is made wider than kWidest
  // pixels, however long its texts.
  constexpr int kMeasuredRows = 200;
  constexpr int kWidest = 320;
  const QAbstractItemModel* model = view.model();
  const QFontMetrics metrics(view.font());
  for (int column = 0; column < model->columnCount(); ++column) {
    int width =
        metrics.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) + 24;
    for (int row = 0; row < std::min(model->rowCount(), kMeasuredRows); ++row) {
      const QModelIndex index = model->index(row, column);
      // Cells that carry kExpiryRole data also draw a mark, so they get the font height plus 6
      // pixels of extra room.
      const int mark = index.data(kExpiryRole).isNull() ? 0 : metrics.height() + 6;
      width = std::max(width, metrics.horizontalAdvance(index.data().toString()) + mark + 16);
    }
    view.setColumnWidth(column, std::min(width, kWidest));
  }
}

// Used for the export message, so the folder ends in exactly one slash whether or not
// absolutePath() gave one.
QString FolderWithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

// The axes are created here and handed to the chart in buildLayout(), which takes ownership of
// them; until then only these raw pointers hold them.
SubscriptionsOverviewWindow::SubscriptionsOverviewWindow(ClientContext& context, const Clock& clock,
                                                         QWidget* parent)
    : QDialog(parent),
      context_(context),
      clock_(clock),
      cardAxis_(std::make_unique<QBarCategoryAxis>().release()),
      amountAxis_(std::make_unique<QValueAxis>().release()) {
  NameControls({{&warnedHeading, "warnedHeading"},
                {&warnedCardsView, "warnedCardsView"},
                {&searchEdit, "searchEdit"},
                {&shownLabel, "shownLabel"},
                {&subscriptionsView, "subscriptionsView"},
                {&totalsLabel, "totalsLabel"},
                {&totalsView, "totalsView"},
                {&chartView, "chartView"},
                {&exportWorkbookButton, "exportWorkbookButton"},
                {&exportCsvButton, "exportCsvButton"},
                {&closeButton, "closeButton"},
                {&warnedCards, "warnedCards"},
                {&subscriptions, "subscriptions"},
                {&filter, "filter"},
                {&totals, "totals"}});
  setWindowTitle(QStringLiteral("Subscriptions overview"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  buildLayout();
  connectControls();
  resize(1100, 720);
}

void SubscriptionsOverviewWindow::buildLayout() {
  QFont bold = warnedHeading.font();
  bold.setBold(true);
  warnedHeading.setFont(bold);
  layout.addWidget(&warnedHeading);
  warnedCardsView.setModel(&warnedCards);
  SetUpOverviewList(warnedCardsView);
  constexpr int kWarnedRowsInView = 4;
  // Caps the warned list at the header, four rows and the frame on both sides, so more warned
  // cards scroll. SetUpOverviewList must run first because it sets the row height read here; for
  // example, a header of 24, rows of 22 and a frame of 1 give 24 + 88 + 2 = 114 pixels.
  warnedCardsView.setMaximumHeight(warnedCardsView.horizontalHeader()->sizeHint().height() +
                                   kWarnedRowsInView *
                                       warnedCardsView.verticalHeader()->defaultSectionSize() +
                                   2 * warnedCardsView.frameWidth());
  layout.addWidget(&warnedCardsView);

  searchEdit.setPlaceholderText(QStringLiteral("Search"));
  searchEdit.setClearButtonEnabled(true);
  searchBarLayout.setContentsMargins(0, 0, 0, 0);
  searchBarLayout.addWidget(&searchEdit, 1);
  searchBarLayout.addWidget(&shownLabel);
  layout.addWidget(&searchBar);

  // The view sorts and searches through the filter proxy, so its row numbers differ from those of
  // subscriptions, and showCounts() compares the two.
  filter.setSourceModel(&subscriptions);
  subscriptionsView.setModel(&filter);
  SetUpOverviewList(subscriptionsView);
  // The order as read (card, then name) until a header is clicked.
  subscriptionsView.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  subscriptionsView.setSortingEnabled(true);
  splitter.addWidget(&subscriptionsView);

  totalsColumnLayout.setContentsMargins(0, 0, 0, 0);
  totalsLabel.setWordWrap(true);
  totalsLabel.setTextInteractionFlags(Qt::TextSelectableByMouse);
  totalsColumnLayout.addWidget(&totalsLabel);
  totalsView.setModel(&totals);
  SetUpOverviewList(totalsView);
  totalsColumnLayout.addWidget(&totalsView, 1);
  totalsLayout.setContentsMargins(0, 0, 0, 0);
  totalsLayout.addWidget(&totalsColumn, 2);
  chartView.setRenderHint(QPainter::Antialiasing);
  chartView.setMinimumHeight(260);
  amountAxis_->setLabelFormat(QStringLiteral("%g"));
  QChart& chart = *chartView.chart();
  chart.addAxis(cardAxis_, Qt::AlignBottom);  // the chart owns its axes
  chart.addAxis(amountAxis_, Qt::AlignLeft);
  chart.legend()->setAlignment(Qt::AlignBottom);
  totalsLayout.addWidget(&chartView, 3);
  splitter.addWidget(&totalsPane);
  // The subscription list takes three parts of the splitter's extra room and the totals pane two.
  splitter.setStretchFactor(0, 3);
  splitter.setStretchFactor(1, 2);
  layout.addWidget(&splitter, 1);

  const OverviewFormat& workbook = OverviewFormatOf(OverviewFormatId::Workbook);
  const OverviewFormat& csv = OverviewFormatOf(OverviewFormatId::Csv);
  exportWorkbookButton.setText(workbook.caption);
  exportWorkbookButton.setIcon(TresoriaIcon(Icon::Excel));
  exportCsvButton.setText(csv.caption);
  exportCsvButton.setIcon(TresoriaIcon(Icon::Csv));
  bottomBarLayout.setContentsMargins(0, 0, 0, 0);
  for (QPushButton* button : {&exportWorkbookButton, &exportCsvButton, &closeButton}) {
    button->setAutoDefault(false);  // Return opens the card, never presses a button
  }
  bottomBarLayout.addWidget(&exportWorkbookButton);
  bottomBarLayout.addWidget(&exportCsvButton);
  bottomBarLayout.addStretch(1);
  bottomBarLayout.addWidget(&closeButton);
  layout.addWidget(&bottomBar);
  // Colours the still empty chart once, so the first showing already matches the look; drawChart()
  // and palette changes colour it again later.
  colourChart();
}

void SubscriptionsOverviewWindow::connectControls() {
  for (QTableView* view : {&warnedCardsView, &subscriptionsView, &totalsView}) {
    // Return while the list has the focus; owned by the list.
    QAction* openCard = std::make_unique<QAction>(view).release();
    openCard->setShortcuts({Qt::Key_Return, Qt::Key_Enter});
    // Without the widget context the three actions would share one shortcut in the window and
    // clash as ambiguous.
    openCard->setShortcutContext(Qt::WidgetShortcut);
    view->addAction(openCard);
    connect(openCard, &QAction::triggered, this, [this, view] { openCardOf(*view); });
    connect(view, &QAbstractItemView::doubleClicked, this, [this, view] { openCardOf(*view); });
  }
  connect(&searchEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The filter is set before the count, so showCounts() sees the filtered row total.
    filter.setSearchText(text);
    showCounts();
  });
  connect(&exportWorkbookButton, &QPushButton::clicked, this,
          [this] { exportOverview(OverviewFormatId::Workbook); });
  connect(&exportCsvButton, &QPushButton::clicked, this,
          [this] { exportOverview(OverviewFormatId::Csv); });
  // Rejecting hides the dialog, which empties it through hideEvent().
  connect(&closeButton, &QPushButton::clicked, this, &QDialog::reject);
  // Another program, or a get or restore, changed the wallet meanwhile.
  for (auto signal : {&DatabaseSession::replaced, &DatabaseSession::changedElsewhere}) {
    connect(&context_.session, signal, this, [this] {
      // A hidden window holds nothing and refills when it is shown, so a hidden window skips the
      // load.
      if (isVisible()) {
        refill();
      }
    });
  }
}

void SubscriptionsOverviewWindow::refill() {
  try {
    // The guard is declared before the cursor is set and ends with the try block, so the wait
    // cursor is restored on every exit, including a throw, and is already gone when the error
    // message appears.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    present(std::make_shared<const SubscriptionOverview>(LoadSubscriptionOverview(
        context_.session.connection(), ExpiryWatch::FromSettings(clock_))));
  } catch (const Error& error) {
    // On failure the window is emptied rather than left showing a snapshot that may no longer
    // match the wallet.
    present(nullptr);
    context_.dialogs.error(this, error.text());
  }
}

// All three models share one immutable snapshot, so they always show the same load.
void SubscriptionsOverviewWindow::present(SharedOverview overview) {
  overview_ = std::move(overview);
  warnedCards.setOverview(overview_);
  subscriptions.setOverview(overview_);
  totals.setOverview(overview_);
  // Without a snapshot the heading counts 0 days; a warningDays of 1 gives "1 day", and 7 gives "7
  // days".
  const int days = overview_ ? overview_->warningDays : 0;
  const QString within = days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
  const bool warned = warnedCards.rowCount() > 0;
  warnedHeading.setText(
      warned ? QStringLiteral("Cards that have expired or expire within %1").arg(within)
             : QStringLiteral("No card expires within %1").arg(within));
  // The warned list is hidden when it is empty, and the heading then says that no card expires.
  warnedCardsView.setVisible(warned);
  QStringList all;
  if (overview_) {
    for (const CurrencyTotal& total : overview_->totals) {
      all << TotalText(total);
    }
  }
  // One text per currency total, joined by a middle dot.
  totalsLabel.setText(QStringLiteral("All cards: ") + (all.isEmpty()
                                                           ? QStringLiteral("no subscriptions")
                                                           : all.join(QStringLiteral(" \u00b7 "))));
  for (QTableView* view : {&warnedCardsView, &subscriptionsView, &totalsView}) {
    // Columns are fitted again on every load, because their widths depend on the new texts.
    FitOverviewColumns(*view);
  }
  showCounts();
  drawChart();
}

void SubscriptionsOverviewWindow::showCounts() {
  const int all = subscriptions.rowCount();
  // The filter counts only the rows that match the search: 12 matches out of 40 give "12 of 40
  // subscriptions", and no search gives "40 subscriptions".
  const int shown = filter.rowCount();
  shownLabel.setText(shown == all ? QStringLiteral("%1 subscriptions").arg(all)
                                  : QStringLiteral("%1 of %2 subscriptions").arg(shown).arg(all));
}

void SubscriptionsOverviewWindow::drawChart() {
  QChart& chart = *chartView.chart();
  chart.removeAllSeries();  // deletes them and their bar sets
  // Without a snapshot an empty chart is drawn, which is titled "No amounts to chart"; the title
  // below says when more cards have amounts than are charted.
  const OverviewChart data = overview_ ? ChartOf(*overview_, kChartCards) : OverviewChart{};
  cardAxis_->clear();
  cardAxis_->append(data.cards);
  // low and high start at 0, so the range always includes 0: bars rise from a zero baseline, and
  // negative totals push low below it.
  double low = 0;
  double high = 0;
  auto series = std::make_unique<QBarSeries>();
  for (const ChartSeries& currency : data.series) {
    auto bars = std::make_unique<QBarSet>(currency.currency);
    for (const double total : currency.totals) {
      bars->append(total);
      low = std::min(low, total);
      high = std::max(high, total);
    }
    series->append(bars.release());  // owned by the series
  }
  // Kept as a raw pointer because the series is released to the chart below and still needs its
  // axes and its hover handler.
  QBarSeries* added = series.get();
  // A card's name is cut short under a narrow bar group: a bar tells it whole.
  connect(added, &QBarSeries::hovered, this,
          [this, cards = data.cards](bool inside, int index, QBarSet* bars) {
            if (!inside) {
              QToolTip::hideText();
              return;
            }
            QToolTip::showText(QCursor::pos(),
                               QStringLiteral("%1: %2 %3")
                                   .arg(cards.value(index),
                                        QString::number(bars->at(index), 'f', 2), bars->label()),
                               &chartView);
          });
  chart.addSeries(series.release());  // owned by the chart
  // Axes are attached only after the series has been added to the chart.
  added->attachAxis(cardAxis_);
  added->attachAxis(amountAxis_);
  // When every total is 0, or there are none, high equals low and the range becomes low to low +
  // 1, so the axis never has zero span.
  amountAxis_->setRange(low, high > low ? high : low + 1);
  amountAxis_->applyNiceNumbers();
  // For example, 15 cards with amounts and 10 charted give "Totals per card: the first 10 of 15
  // cards".
  chart.setTitle(data.cards.isEmpty() ? QStringLiteral("No amounts to chart")
                 : data.cardsWithAmounts > static_cast<std::size_t>(data.cards.size())
                     ? QStringLiteral("Totals per card: the first %1 of %2 cards")
                           .arg(data.cards.size())
                           .arg(data.cardsWithAmounts)
                     : QStringLiteral("Totals per card"));
  // Every draw makes new bar sets, so they are coloured again each time.
  colourChart();
}

// The chart draws itself, not through the style: every colour comes from the
// palette of the look in force.
void SubscriptionsOverviewWindow::colourChart() {
  const QPalette& colours = palette();
  const QColor background = colours.color(QPalette::Base);
  const QColor text = styles::ReadableOn(colours.color(QPalette::Text), background, kTextContrast);
  // Grid lines need only 1.5:1, well under the text's contrast, so they stay faint.
  const QColor grid = styles::ReadableOn(colours.color(QPalette::Mid), background, 1.5);
  QChart& chart = *chartView.chart();
  chart.setBackgroundBrush(background);
  chart.setBackgroundPen(QPen(grid));
  // The view around the chart takes the window colour, so the base-coloured chart stands out from
  // it.
  chartView.setBackgroundBrush(colours.color(QPalette::Window));
  chart.setTitleBrush(text);
  chart.legend()->setLabelColor(text);
  for (QAbstractAxis* axis :
       {static_cast<QAbstractAxis*>(cardAxis_), static_cast<QAbstractAxis*>(amountAxis_)}) {
    axis->setLabelsColor(text);
    axis->setLinePenColor(text);
    axis->setGridLineColor(grid);
  }
  for (QAbstractSeries* series : chart.series()) {
    // The cast holds because drawChart() adds only QBarSeries to this chart.
    const QList<QBarSet*> sets = static_cast<QBarSeries*>(series)->barSets();
    for (qsizetype i = 0; i < sets.size(); ++i) {
      // Colours go by the position of the bar set and wrap after eight, so the ninth currency
      // reuses the first colour.
      const QColor fill = styles::ReadableOn(
          QColor(kCurrencyColours[static_cast<std::size_t>(i) % kCurrencyColours.size()]),
          background, kBarContrast);
      sets[i]->setColor(fill);
      sets[i]->setBorderColor(fill);
      sets[i]->setLabelColor(text);
    }
  }
}

void SubscriptionsOverviewWindow::openCardOf(QAbstractItemView& view) {
  const QModelIndex current = view.currentIndex();
  if (!overview_ || !current.isValid()) {
    return;
  }
  const QVariant id = current.data(kCardIdRole);
  // A null id converts to 0 here, so it is the null check below, not this search, that turns away
  // rows without a card.
  const auto card = std::find_if(overview_->cards.begin(), overview_->cards.end(),
                                 [&](const OverviewCard& c) { return c.id == id.toLongLong(); });
  if (id.isNull() || card == overview_->cards.end()) {
    return;  // the totals of all cards
  }
  // The row is taken before refill(), which replaces what the models hold.
  const int row = current.row();
  context_.windows.subscriptions().openFor(card->id, card->name);
  // The subscriptions may have been changed in that window, so the overview is loaded again.
  refill();
  if (view.model()->rowCount() > 0) {
    // Puts the cursor back on the same row number, or on the last row when the list got shorter;
    // row 9 in a list that now has 6 rows goes to row 5.
    view.setCurrentIndex(view.model()->index(std::min(row, view.model()->rowCount() - 1), 0));
  }
}

void SubscriptionsOverviewWindow::exportOverview(OverviewFormatId id) {
  if (!overview_) {
    return;
  }
  const OverviewFormat& format = OverviewFormatOf(id);
  // The suggested name carries the local time stamp and the format's suffix, placed in the
  // session's data folder.
  const QString name = OverviewFileName(FileStampText(clock_.now().toLocalTime()), format.suffix);
  QString path = context_.dialogs.saveFile(
      this, format.caption, QDir(context_.session.dataDir()).filePath(name), format.filter);
  if (path.isEmpty()) {
    return;
  }
  // A name typed without a suffix gets a dot and the format's suffix appended.
  if (QFileInfo(path).suffix().isEmpty()) {
    path += QLatin1Char('.') + format.suffix;
  }
  try {
    ExportFile file(path);
    format.writer()->write(*overview_, file.device());
    // Reached only when the writer returned without throwing, so a failed write is never
    // committed.
    file.commit();
  } catch (const Error& error) {
    context_.dialogs.error(this, error.text());
    return;
  }
  context_.dialogs.information(this, QStringLiteral("Data exportet to:\n\r") +
                                         FolderWithSeparator(QFileInfo(path).absolutePath()));
}

void SubscriptionsOverviewWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as a restore from minimised, and keep what
  // is already on screen.
  if (event->spontaneous()) {
    return;
  }
  // IsOwnShowing decides when the window is centred over the main window and the search cleared;
  // in other cases only the data is reloaded.
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, context_.windows.main());
    searchEdit.clear();
    searchEdit.setFocus();
  }
  refill();  // also after a lock, which emptied the window
}

void SubscriptionsOverviewWindow::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Only a hide made by the program empties the window; a minimise sends a spontaneous hide and
  // keeps the contents.
  if (!event->spontaneous()) {
    present(nullptr);  // nothing of the wallet stays while hidden or locked
  }
}

void SubscriptionsOverviewWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Switching looks changes the palette, so the chart is coloured again to match it.
  if (event->type() == QEvent::PaletteChange) {
    colourChart();
  }
}

}  // namespace tresoria
