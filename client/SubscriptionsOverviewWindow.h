#pragma once

// Every subscription of every card in one window: the cards that expire
// first, then the subscriptions to sort and search, then the totals per
// currency as a table and as a bar chart. Return or a double-click opens the
// card's own subscriptions window. Holds nothing while hidden.

#include "client/ClientContext.h"
#include "client/core/ExchangeFormats.h"
#include "client/core/OverviewModels.h"
#include "common/Clock.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

namespace tresoria {

class SubscriptionsOverviewWindow final : public QDialog {
  Q_OBJECT

 public:
  // Cards by far more than fit side by side: the chart shows the first of them.
  static constexpr std::size_t kChartCards = 20;

  SubscriptionsOverviewWindow(ClientContext& context, const Clock& clock, QWidget* parent);

  // Reads every subscription again; a failure is shown and the window emptied.
  void refill();
  // The subscriptions window of the card of `view`'s current row.
  void openCardOf(QAbstractItemView& view);
  void exportOverview(OverviewFormatId id);

  // What the window shows; none while it is hidden.
  const SubscriptionOverview* overview() const { return overview_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildLayout();
  void connectControls();
  void present(SharedOverview overview);
  void showCounts();
  void drawChart();
  void colourChart();

  // Controls are members declared parents first (see MainWindow).
  QVBoxLayout layout{this};
  QLabel warnedHeading;
  QTableView warnedCardsView;
  QWidget searchBar;
  QHBoxLayout searchBarLayout{&searchBar};
  QLineEdit searchEdit;
  QLabel shownLabel;
  QSplitter splitter{Qt::Vertical};
  QTableView subscriptionsView;
  QWidget totalsPane;
  QHBoxLayout totalsLayout{&totalsPane};
  QWidget totalsColumn;
  QVBoxLayout totalsColumnLayout{&totalsColumn};
  QLabel totalsLabel;
  QTableView totalsView;
  QChartView chartView;
  QWidget bottomBar;
  QHBoxLayout bottomBarLayout{&bottomBar};
  QPushButton exportWorkbookButton;
  QPushButton exportCsvButton;
  QPushButton closeButton{QStringLiteral("Close")};

  WarnedCardsModel warnedCards;
  OverviewSubscriptionsModel subscriptions;
  OverviewFilter filter;
  OverviewTotalsModel totals;

  ClientContext& context_;
  const Clock& clock_;
  SharedOverview overview_;
  // Owned by the chart, which keeps them across refills.
  QBarCategoryAxis* cardAxis_;
  QValueAxis* amountAxis_;
};

}  // namespace tresoria
