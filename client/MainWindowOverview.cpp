// The main window's part of the subscriptions overview: its commands on the
// card page, the window made at first use, and the word on expiring cards.

#include "client/MainWindow.h"

#include "client/FormHelpers.h"
#include "client/Icons.h"
#include "client/SubscriptionsOverviewWindow.h"
#include "client/core/CardExpiry.h"

#include <QStatusBar>

#include <memory>

namespace tresoria {

void MainWindow::setUpOverviewCommands() {
  // The tooltip carries the shortcut in the platform's notation, e.g. "Subscriptions overview
  // (Ctrl+Shift+O)". The button is placed right after the subscriptions button, and both commands
  // start hidden until showSubscriptionCommands shows them.
  NameControls({{&subscriptionsOverviewButton, "subscriptionsOverviewButton"},
                {&subscriptionsOverviewAction, "subscriptionsOverviewAction"}});
  const QString caption = QStringLiteral("Subscriptions overview");
  subscriptionsOverviewAction.setIcon(TresoriaIcon(Icon::SubscriptionsOverview));
  subscriptionsOverviewAction.setText(caption);
  subscriptionsOverviewAction.setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
  mainMenu.insertAction(&browseAction, &subscriptionsOverviewAction);
  addAction(&subscriptionsOverviewAction);  // its key works with the menu closed
  SetUpIconButton(subscriptionsOverviewButton, Icon::SubscriptionsOverview,
                  caption + QStringLiteral(" (") +
                      subscriptionsOverviewAction.shortcut().toString(QKeySequence::NativeText) +
                      QLatin1Char(')'));
  toolBarLayout.insertWidget(toolBarLayout.indexOf(&subscriptionsButton) + 1,
                             &subscriptionsOverviewButton);
  connect(&subscriptionsOverviewAction, &QAction::triggered, this,
          &MainWindow::openSubscriptionsOverview);
  connect(&subscriptionsOverviewButton, &QToolButton::clicked, this,
          &MainWindow::openSubscriptionsOverview);
  showSubscriptionCommands(false);
}

void MainWindow::openSubscriptionsOverview() {
  // The shortcut is live on every page, so this check keeps it without effect away from the card
  // page.
  if (activeKind() != RecordKind::Card) {
    return;
  }
  // Made once and then reused. It is parented to this window, so the unique_ptr hands ownership to
  // Qt's parent, which deletes it with the window.
  if (overview_ == nullptr) {
    overview_ = std::make_unique<SubscriptionsOverviewWindow>(context_, *clock_, this).release();
  }
  overview_->exec();
}

void MainWindow::reportExpiringCards() {
  const ExpiryWatch watch = ExpiryWatch::FromSettings(*clock_);
  const RecordListLayout& layout = ListLayoutFor(RecordKind::Card);
  const RecordTableModel& cards = cardList.records();
  std::vector<WatchedCard> watched;
  // No card is watched while the grid says it holds no records, whatever rowCount reports.
  for (int row = 0; cardList.hasRecords() && row < cards.rowCount(); ++row) {
    // Each card pairs its expiry status with the number in its mark column. An empty mark cell
    // gives 0.
    watched.push_back({watch.statusOf(cards.cell(row, layout.expiryColumn)),
                       cards.cell(row, layout.markColumn).toLongLong()});
  }
  // The status bar is left untouched when the summary is empty.
  if (const QString summary = ExpirySummary(watched, watch.warningDays()); !summary.isEmpty()) {
    statusBar()->showMessage(summary);
  }
}

}  // namespace tresoria
