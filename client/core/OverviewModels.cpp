/*
 * Presents a shared, read-only SubscriptionOverview as three Qt table models: one row per
 * subscription, one per currency total, and one per warned card. Each setOverview swaps the shared
 * pointer inside a model reset, so views never see a half-changed model; the totals and
 * warned-card models also rebuild their row lists there, and those lists hold pointers and indices
 * into the overview the model keeps alive. OverviewFilter sits between the subscriptions model and
 * a view, sorting by kSortRole and asking the model whether a row's shown texts contain the search
 * text. Header titles come from fixed name arrays through one shared helper.
 */
#include "client/core/OverviewModels.h"

#include "client/core/Formats.h"

#include <limits>

namespace tresoria {

namespace {

// Only the horizontal display title is given; any other role, the vertical header, or a section
// outside the array yields an empty QVariant. N is the array's length, taken from its type.
template <std::size_t N>
QVariant OverviewHeader(const char* const (&names)[N], int section, Qt::Orientation o, int role) {
  if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 ||
      static_cast<std::size_t>(section) >= N) {
    return {};
  }
  return QString::fromLatin1(names[section]);
}

QString CurrencyShown(const QString& currency) {
  return currency.isEmpty() ? QStringLiteral("no currency") : currency;
}

QString OverviewDateText(const QDate& date) {
  return date.isValid() ? formats::FormatDate(date) : QString();
}

// Missing amounts sort before every amount.
double AmountSortKey(const std::optional<double>& amount) {
  // E.g. missing, -5 and 10 sort ascending as missing, -5, 10.
  return amount.value_or(std::numeric_limits<double>::lowest());
}

// Shared right alignment for the number columns of all three models.
const QVariant kAmountAlignment = QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);

}  // namespace

// ---------------------------------------------------------------------------
// OverviewSubscriptionsModel

void OverviewSubscriptionsModel::setOverview(SharedOverview overview) {
  beginResetModel();
  overview_ = std::move(overview);
  endResetModel();
}

int OverviewSubscriptionsModel::rowCount(const QModelIndex& parent) const {
  // Without an overview the table has no rows; a valid parent has none either, since the table is
  // flat.
  return parent.isValid() || !overview_ ? 0 : static_cast<int>(overview_->subscriptions.size());
}

int OverviewSubscriptionsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count;
}

QVariant OverviewSubscriptionsModel::data(const QModelIndex& index, int role) const {
  // Checking against rowCount() also covers a null overview_, whose row count is 0, before
  // overview_ is dereferenced.
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const OverviewSubscription& row = overview_->subscriptions[static_cast<std::size_t>(index.row())];
  const OverviewCard& card = overview_->cards[row.card];
  switch (role) {
    case kCardIdRole:
      // Every column of a row carries the card's id, so a click anywhere in the row can find the
      // card.
      return QVariant::fromValue<qint64>(card.id);
    case kExpiryRole:
      // The expiry mark is only on the Card column, and only when IsWarned(card.status) holds.
      return index.column() == Card && IsWarned(card.status) ? static_cast<int>(card.status)
                                                             : QVariant();
    case Qt::ToolTipRole:
      return index.column() == Card ? ExpiryNote(card.cardValid, card.status, card.subscriptions)
                                    : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == Amount ? kAmountAlignment : QVariant();
    // Amount sorts by its number and Date by its QDate, so 9 comes before 10, which their display
    // texts would not give; other columns break out and sort by the display text below.
    case kSortRole:
      if (index.column() == Amount) {
        return AmountSortKey(row.amount);
      }
      if (index.column() == Date) {
        return row.date;
      }
      break;
    case Qt::DisplayRole:
      break;
    default:
      return {};
  }
  switch (index.column()) {
    case Card:
      return card.name;
    case LastDigits:
      return card.lastDigits;
    case Name:
      return row.name;
    case Plan:
      return row.plan;
    case Amount:
      return AmountText(row.amount);
    case Currency:
      return row.currency;
    case Date:
      return OverviewDateText(row.date);
    case Url:
      return row.url;
    default:
      return {};
  }
}

QVariant OverviewSubscriptionsModel::headerData(int section, Qt::Orientation orientation,
                                                int role) const {
  static const char* const names[] = {"Card",   "Last 4 digits", "Name", "Plan",
                                      "Amount", "Currency",      "Date", "Url"};
  return OverviewHeader(names, section, orientation, role);
}

// Every column's display text is searched, so a search for "gold" matches a card named "Gold
// card"; a row out of range holds nothing.
bool OverviewSubscriptionsModel::rowHolds(int row, const QString& needle) const {
  if (row < 0 || row >= rowCount()) {
    return false;
  }
  for (int column = 0; column < Count; ++column) {
    if (data(index(row, column), Qt::DisplayRole)
            .toString()
            .contains(needle, Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// OverviewFilter

OverviewFilter::OverviewFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  // Columns without a kSortRole value sort by their display text, without regard to case.
  setSortRole(kSortRole);
  setSortCaseSensitivity(Qt::CaseInsensitive);
}

void OverviewFilter::setSearchText(const QString& text) {
  // An unchanged text skips refiltering; otherwise invalidateFilter() runs filterAcceptsRow again
  // over every source row.
  if (text == needle_) {
    return;
  }
  needle_ = text;
  invalidateFilter();
}

bool OverviewFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  // An empty search keeps every row; a source that is not an OverviewSubscriptionsModel shows no
  // rows once a search is set.
  if (needle_.isEmpty()) {
    return true;
  }
  const auto* model = qobject_cast<const OverviewSubscriptionsModel*>(sourceModel());
  return model != nullptr && model->rowHolds(sourceRow, needle_);
}

// ---------------------------------------------------------------------------
// OverviewTotalsModel

void OverviewTotalsModel::setOverview(SharedOverview overview) {
  beginResetModel();
  overview_ = std::move(overview);
  lines_.clear();
  // lines_ holds pointers into the overview's totals, so it is rebuilt inside the reset from the
  // overview just stored.
  if (overview_) {
    for (const CurrencyTotal& total : overview_->totals) {
      // A null card marks a line of all cards.
      lines_.push_back({nullptr, &total});
    }
    for (const CardTotals& card : overview_->cardTotals) {
      for (const CurrencyTotal& total : card.currencies) {
        lines_.push_back({&card, &total});
      }
    }
  }
  endResetModel();
}

int OverviewTotalsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int OverviewTotalsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count;
}

QVariant OverviewTotalsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const Line& line = lines_[static_cast<std::size_t>(index.row())];
  const CurrencyTotal& total = *line.total;
  if (role == kCardIdRole) {
    // Only a card's own lines carry its id; a line of all cards gives none.
    return line.card ? QVariant::fromValue<qint64>(overview_->cards[line.card->card].id)
                     : QVariant();
  }
  if (role == Qt::TextAlignmentRole) {
    // Total, Subscriptions and Without amount, the columns from Total on, are right-aligned.
    return index.column() >= Total ? kAmountAlignment : QVariant();
  }
  if (role != Qt::DisplayRole) {
    return {};
  }
  switch (index.column()) {
    case Card:
      return line.card ? overview_->cards[line.card->card].name : QStringLiteral("All cards");
    case Currency:
      return CurrencyShown(total.currency);
    case Total:
      // The total is left empty when no subscription in the currency had an amount, and the
      // unpriced count only shows when it is above 0; e.g. 2 priced and 1 unpriced show 3 and 1.
      return total.priced > 0 ? formats::FormatNumber(total.amount, 2) : QString();
    case Subscriptions:
      return QString::number(total.priced + total.unpriced);
    case WithoutAmount:
      return total.unpriced > 0 ? QString::number(total.unpriced) : QString();
    default:
      return {};
  }
}

QVariant OverviewTotalsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const names[] = {"Card", "Currency", "Total", "Subscriptions",
                                      "Without amount"};
  return OverviewHeader(names, section, orientation, role);
}

// ---------------------------------------------------------------------------
// WarnedCardsModel

void WarnedCardsModel::setOverview(SharedOverview overview) {
  beginResetModel();
  overview_ = std::move(overview);
  // warnedCards() gives indices into overview_->cards, one per row.
  cards_ = overview_ ? overview_->warnedCards() : std::vector<std::size_t>();
  endResetModel();
}

int WarnedCardsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cards_.size());
}

int WarnedCardsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count;
}

QVariant WarnedCardsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const OverviewCard& card = overview_->cards[cards_[static_cast<std::size_t>(index.row())]];
  switch (role) {
    case kCardIdRole:
      return QVariant::fromValue<qint64>(card.id);
    case kExpiryRole:
      // Every row here is a warned card, so the status is given without checking IsWarned.
      return index.column() == Card ? static_cast<int>(card.status) : QVariant();
    case Qt::ToolTipRole:
      return ExpiryNote(card.cardValid, card.status, card.subscriptions);
    case Qt::TextAlignmentRole:
      return index.column() == Subscriptions ? kAmountAlignment : QVariant();
    case Qt::DisplayRole:
      break;
    default:
      return {};
  }
  switch (index.column()) {
    case Card:
      return card.name;
    case LastDigits:
      return card.lastDigits;
    case CardValid:
      return card.cardValid;
    case Expiry: {
      if (card.status == ExpiryStatus::Expired) {
        return QStringLiteral("Expired");
      }
      // Days from the overview's today to LastValidDay: 0 gives "Expires today", 1 "Expires in 1
      // day", 12 "Expires in 12 days".
      const qint64 days = overview_->today.daysTo(LastValidDay(card.cardValid));
      return days == 0   ? QStringLiteral("Expires today")
             : days == 1 ? QStringLiteral("Expires in 1 day")
                         : QStringLiteral("Expires in %1 days").arg(days);
    }
    case Subscriptions:
      return QString::number(card.subscriptions);
    default:
      return {};
  }
}

QVariant WarnedCardsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const names[] = {"Card", "Last 4 digits", "Card valid", "Expiry",
                                      "Subscriptions"};
  return OverviewHeader(names, section, orientation, role);
}

}  // namespace tresoria
