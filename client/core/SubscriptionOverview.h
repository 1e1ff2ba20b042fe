#pragma once

// Every subscription of every card, read in one query, with the totals per
// currency of each card and of all cards, and the cards that expire. Amounts
// are added only within one currency, as stored: there is no conversion.

#include "client/core/CardExpiry.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

struct OverviewCard {
  std::int64_t id = 0;
  QString name;
  QString lastDigits;  // the last four digits of the card number, no more
  QString cardValid;   // as stored
  ExpiryStatus status = ExpiryStatus::NotGiven;
  std::int64_t subscriptions = 0;
};

struct OverviewSubscription {
  std::size_t card = 0;  // in SubscriptionOverview::cards
  std::int64_t id = 0;
  QString name;
  QString plan;
  std::optional<double> amount;
  QString currency;  // blanks around it dropped; empty when none
  QDate date;        // invalid when none
  QString url;
};

// The subscriptions of one currency: the sum of those with an amount, and
// how many have none.
struct CurrencyTotal {
  QString currency;
  double amount = 0;
  std::int64_t priced = 0;
  std::int64_t unpriced = 0;

  friend bool operator==(const CurrencyTotal&, const CurrencyTotal&) = default;
};

struct CardTotals {
  std::size_t card = 0;
  std::vector<CurrencyTotal> currencies;  // by currency code, none last
};

struct SubscriptionOverview {
  QDate today;  // of the statuses
  int warningDays = 0;
  std::vector<OverviewCard> cards;  // every card, in name order
  // In card order, each card's in name order.
  std::vector<OverviewSubscription> subscriptions;
  std::vector<CardTotals> cardTotals;  // cards that have subscriptions, in card order
  std::vector<CurrencyTotal> totals;   // of all cards, by currency code, none last

  // The cards that have expired or expire within the warning days, in card order.
  std::vector<std::size_t> warnedCards() const;
};

// The one statement the overview reads: every card, each with its
// subscriptions (one row with none when it has none), in name order.
QString SubscriptionOverviewQuery();

// Every card with its subscriptions, the statuses by `watch`, and the totals.
SubscriptionOverview LoadSubscriptionOverview(db::Connection& connection, const ExpiryWatch& watch);

// Only the cards `keep` accepts, with their subscriptions and totals.
SubscriptionOverview KeepCards(const SubscriptionOverview& overview,
                               const std::function<bool(const OverviewCard&)>& keep);

// The sums per currency of these subscriptions, by currency code, none last.
// Sums are compensated, so many amounts add up as written.
std::vector<CurrencyTotal> TotalsPerCurrency(const std::vector<const OverviewSubscription*>& rows);

// The totals as a bar chart draws them: one group of bars per card, one
// series per currency, never stacked. Only cards with an amount, the first
// `maxCards` of them in card order.
struct ChartSeries {
  QString currency;            // "no currency" for none
  std::vector<double> totals;  // per shown card; 0 where the card has none in it
};
struct OverviewChart {
  QStringList cards;  // "name last-digits", each once
  std::vector<ChartSeries> series;
  std::size_t cardsWithAmounts = 0;  // shown or not
};
OverviewChart ChartOf(const SubscriptionOverview& overview, std::size_t maxCards);

// The last four digits of a card number; fewer when it holds fewer.
QString LastDigits(const QString& cardNumber);

// "1 234.50" as the subscriptions window shows amounts; empty for none.
QString AmountText(const std::optional<double>& amount);

// A total as a line shows it: "EUR 1 234.50", "EUR 10.00 (1 without amount)",
// "no currency: 2 without amount".
QString TotalText(const CurrencyTotal& total);

}  // namespace tresoria
