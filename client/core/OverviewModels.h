#pragma once

// The subscriptions overview as the window's three tables show it: the
// marked cards, every subscription (sorted and searched through
// OverviewFilter), and the totals per currency.

#include "client/core/SubscriptionOverview.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <memory>

namespace tresoria {

// What a view sorts by, and the card a row belongs to.
inline constexpr int kSortRole = Qt::UserRole;
inline constexpr int kCardIdRole = Qt::UserRole + 1;

// The overview the three models share; each is given it anew at a refill.
using SharedOverview = std::shared_ptr<const SubscriptionOverview>;

class OverviewSubscriptionsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Card, LastDigits, Name, Plan, Amount, Currency, Date, Url, Count };

  using QAbstractTableModel::QAbstractTableModel;

  void setOverview(SharedOverview overview);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Whether any shown text of the row holds `needle`, without regard to case.
  bool rowHolds(int row, const QString& needle) const;

 private:
  SharedOverview overview_;
};

// Sorts by kSortRole and keeps the rows that hold the search text.
class OverviewFilter final : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit OverviewFilter(QObject* parent = nullptr);
  void setSearchText(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString needle_;
};

// First the totals of all cards, one row per currency, then each card's.
class OverviewTotalsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Card, Currency, Total, Subscriptions, WithoutAmount, Count };

  using QAbstractTableModel::QAbstractTableModel;

  void setOverview(SharedOverview overview);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Line {
    const CardTotals* card;  // none for all cards
    const CurrencyTotal* total;
  };
  SharedOverview overview_;
  std::vector<Line> lines_;
};

// The cards that have expired or expire within the warning days.
class WarnedCardsModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Card, LastDigits, CardValid, Expiry, Subscriptions, Count };

  using QAbstractTableModel::QAbstractTableModel;

  void setOverview(SharedOverview overview);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  SharedOverview overview_;
  std::vector<std::size_t> cards_;
};

}  // namespace tresoria
