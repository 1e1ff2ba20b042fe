/*
 * Loads every card with its subscriptions through one left-join query ordered by card. It builds a
 * SubscriptionOverview whose subscription rows point to their card by index, followed by per-card
 * and overall totals for each currency. AddOverviewTotals relies on each card's rows being
 * contiguous; LoadSubscriptionOverview and KeepCards both preserve that grouping. ChartOf turns
 * the per-card totals into one series per currency, and the text helpers format card numbers,
 * amounts and totals for display.
 */
#include "client/core/SubscriptionOverview.h"

#include "client/core/Formats.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tresoria {

namespace {

// The select list, in the order the rows are read.
enum OverviewField {
  // Each value is also the column's index in the select list and in OverviewSelectList, so all
  // three must keep the same order.
  CardId,
  CardName,
  CardNumber,
  CardValid,
  SubscriptionId,
  SubscriptionName,
  Plan,
  Amount,
  Currency,
  SubscriptionDate,
  Url,
  FieldCount
};

struct SelectedColumn {
  const db::Column* column;
  // Picks the alias prefix in the query: "c." for the card, "s." for the subscription.
  bool ofCard;
};

const std::vector<SelectedColumn>& OverviewSelectList() {
  static const std::vector<SelectedColumn> fields = [] {
    const db::Table& card = db::CardTable();
    const db::Table& subscription = db::CardSubscriptionTable();
    const auto c = [&](const char* name) {
      return SelectedColumn{&card.column(QLatin1String(name)), true};
    };
    const auto s = [&](const char* name) {
      return SelectedColumn{&subscription.column(QLatin1String(name)), false};
    };
    // In the order of Field.
    return std::vector<SelectedColumn>{c("ID"),       c("Name"),    c("CARDNUMBER"), c("CARDVALID"),
                                       s("ID"),       s("Name"),    s("Plan"),       s("AMOUNT"),
                                       s("CURRENCY"), s("SUBDATE"), s("URL")};
  }();
  return fields;
}

QString BuildOverviewQuery() {
  const db::Table& card = db::CardTable();
  const db::Table& subscription = db::CardSubscriptionTable();
  QStringList names;
  for (const SelectedColumn& selected : OverviewSelectList()) {
    names << (selected.ofCard ? QStringLiteral("c.") : QStringLiteral("s.")) +
                 selected.column->columnName();
  }
  // The subscription column that refers to its card, used in the join.
  const QString reference = subscription.reference()->columnName();
  // Cards without subscriptions come too: they may expire all the same.
  return QStringLiteral(
             "select %1 from %2 c left outer join %3 s on s.%4 = c.ID "
             "order by c.Name, c.ID, s.Name, s.ID")
      .arg(names.join(QStringLiteral(", ")), card.tableName(), subscription.tableName(), reference);
}

// Sums per currency, each compensated (Neumaier) so that many amounts with
// cents add up to what they say.
class CurrencySums {
 public:
  void add(const OverviewSubscription& row) {
    Sum& sum = of(row.currency);
    // A row without an amount is counted as unpriced, but it still creates its currency's entry,
    // so a currency may show priced 0.
    if (!row.amount) {
      ++sum.total.unpriced;
      return;
    }
    ++sum.total.priced;
    const double value = *row.amount;
    const double next = sum.total.amount + value;
    // Neumaier step: the bits the rounded addition lost are collected apart. Example: a total of
    // 1e16 plus 1 rounds to 1e16, and the compensation gains (1e16 − 1e16) + 1 = 1, which totals()
    // adds back.
    sum.compensation += std::abs(sum.total.amount) >= std::abs(value)
                            ? (sum.total.amount - next) + value
                            : (value - next) + sum.total.amount;
    sum.total.amount = next;
  }

  std::vector<CurrencyTotal> totals() const {
    std::vector<CurrencyTotal> result;
    result.reserve(sums_.size());
    for (const Sum& sum : sums_) {
      result.push_back(sum.total);
      result.back().amount += sum.compensation;
    }
    // Sorted by currency code, with the empty currency last; codes compare case-sensitively.
    std::sort(result.begin(), result.end(), [](const CurrencyTotal& a, const CurrencyTotal& b) {
      if (a.currency.isEmpty() != b.currency.isEmpty()) {
        return b.currency.isEmpty();
      }
      return a.currency < b.currency;
    });
    return result;
  }

  bool empty() const { return sums_.empty(); }

 private:
  struct Sum {
    CurrencyTotal total;
    double compensation = 0;
  };

  // Currencies match exactly: the loader trims them, so " EUR" joins "EUR", but "eur" stays
  // separate.
  Sum& of(const QString& currency) {
    // A card has few currencies: a walk is quicker than a hash.
    for (Sum& sum : sums_) {
      if (sum.total.currency == currency) {
        return sum;
      }
    }
    // The returned reference is used at once; a later push_back may move the vector's elements.
    sums_.push_back({CurrencyTotal{currency, 0, 0, 0}, 0});
    return sums_.back();
  }

  std::vector<Sum> sums_;
};

// The totals of each card and of all, from subscriptions in card order.
void AddOverviewTotals(SubscriptionOverview& overview) {
  // Cards without subscriptions contribute no rows, so they get no cardTotals entry; each entry
  // carries its card's index.
  CurrencySums all;
  std::size_t at = 0;
  const auto& rows = overview.subscriptions;
  while (at < rows.size()) {
    CurrencySums card;
    const std::size_t index = rows[at].card;
    for (; at < rows.size() && rows[at].card == index; ++at) {
      card.add(rows[at]);
      all.add(rows[at]);
    }
    overview.cardTotals.push_back({index, card.totals()});
  }
  overview.totals = all.totals();
}

}  // namespace

QString SubscriptionOverviewQuery() {
  // Built once from the table definitions, on the first call.
  static const QString query = BuildOverviewQuery();
  return query;
}

std::vector<std::size_t> SubscriptionOverview::warnedCards() const {
  std::vector<std::size_t> warned;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (IsWarned(cards[i].status)) {
      warned.push_back(i);
    }
  }
  return warned;
}

SubscriptionOverview LoadSubscriptionOverview(db::Connection& connection,
                                              const ExpiryWatch& watch) {
  const auto& fields = OverviewSelectList();
  SubscriptionOverview overview;
  overview.today = watch.today();
  overview.warningDays = watch.warningDays();
  db::Statement rows(connection, SubscriptionOverviewQuery());
  const auto value = [&](OverviewField field) {
    return db::ReadValue(rows, field, *fields[static_cast<std::size_t>(field)].column);
  };
  // Starts empty, so the first row always opens a card.
  std::optional<std::int64_t> lastCard;
  while (rows.next()) {
    const std::int64_t cardId = value(CardId).toLongLong();
    // The card's own columns repeat on each of its rows and are read only on the first one.
    if (cardId != lastCard) {
      lastCard = cardId;
      OverviewCard& added = overview.cards.emplace_back();
      added.id = cardId;
      added.name = value(CardName).toString();
      added.lastDigits = LastDigits(value(CardNumber).toString());
      added.cardValid = value(CardValid).toString();
      added.status = watch.statusOf(added.cardValid);
    }
    const QVariant id = value(SubscriptionId);
    if (id.isNull()) {
      continue;  // a card without subscriptions
    }
    OverviewSubscription& row = overview.subscriptions.emplace_back();
    // Always the card just opened, as its rows arrive right after it.
    row.card = overview.cards.size() - 1;
    row.id = id.toLongLong();
    row.name = value(SubscriptionName).toString();
    row.plan = value(Plan).toString();
    if (const QVariant amount = value(Amount); !amount.isNull()) {
      // NULL stays unset and counts as unpriced; a stored 0 is a priced amount.
      row.amount = amount.toDouble();
    }
    row.currency = value(Currency).toString().trimmed();
    row.date = value(SubscriptionDate).toDate();
    row.url = value(Url).toString();
    ++overview.cards.back().subscriptions;
  }
  AddOverviewTotals(overview);
  return overview;
}

SubscriptionOverview KeepCards(const SubscriptionOverview& overview,
                               const std::function<bool(const OverviewCard&)>& keep) {
  SubscriptionOverview kept;
  kept.today = overview.today;
  kept.warningDays = overview.warningDays;
  // cards.size() marks a dropped card: it can never be below the kept count. Example: of cards A,
  // B, C keeping A and C gives {0, 3, 1}, so B's rows are skipped and C's are renumbered to 1.
  std::vector<std::size_t> newIndex(overview.cards.size(), overview.cards.size());
  for (std::size_t i = 0; i < overview.cards.size(); ++i) {
    if (keep(overview.cards[i])) {
      newIndex[i] = kept.cards.size();
      kept.cards.push_back(overview.cards[i]);
    }
  }
  // Rows keep their order, so each card's rows stay contiguous for AddOverviewTotals.
  for (const OverviewSubscription& row : overview.subscriptions) {
    if (newIndex[row.card] < kept.cards.size()) {
      kept.subscriptions.push_back(row);
      kept.subscriptions.back().card = newIndex[row.card];
    }
  }
  AddOverviewTotals(kept);
  return kept;
}

// Totals any chosen rows, from any cards; each pointer must be valid.
std::vector<CurrencyTotal> TotalsPerCurrency(const std::vector<const OverviewSubscription*>& rows) {
  CurrencySums sums;
  for (const OverviewSubscription* row : rows) {
    sums.add(*row);
  }
  return sums.totals();
}

OverviewChart ChartOf(const SubscriptionOverview& overview, std::size_t maxCards) {
  OverviewChart chart;
  std::vector<const CardTotals*> shown;
  for (const CardTotals& card : overview.cardTotals) {
    // Counts every card that has a priced amount, even past maxCards; only the first maxCards of
    // them, in card order, are charted.
    const bool priced = std::any_of(card.currencies.begin(), card.currencies.end(),
                                    [](const CurrencyTotal& total) { return total.priced > 0; });
    if (!priced) {
      continue;
    }
    ++chart.cardsWithAmounts;
    if (shown.size() < maxCards) {
      shown.push_back(&card);
    }
  }
  // Only currencies with a priced amount on a charted card get a series.
  QStringList currencies;  // in the overall order: by code, none last
  for (const CurrencyTotal& total : overview.totals) {
    for (const CardTotals* card : shown) {
      if (std::any_of(card->currencies.begin(), card->currencies.end(),
                      [&](const CurrencyTotal& t) {
                        return t.priced > 0 && t.currency == total.currency;
                      })) {
        currencies << total.currency;
        break;
      }
    }
  }
  for (const QString& currency : currencies) {
    ChartSeries series{currency.isEmpty() ? QStringLiteral("no currency") : currency, {}};
    for (const CardTotals* card : shown) {
      // One value per charted card; 0 where the card has nothing in this currency.
      double sum = 0;
      for (const CurrencyTotal& total : card->currencies) {
        if (total.currency == currency) {
          sum = total.amount;
        }
      }
      series.totals.push_back(sum);
    }
    chart.series.push_back(std::move(series));
  }
  for (const CardTotals* card : shown) {
    const OverviewCard& c = overview.cards[card->card];
    const QString label = (c.name + QLatin1Char(' ') + c.lastDigits).trimmed();
    QString unique = label;
    // Repeated labels are numbered: a second "Visa 1234" becomes "Visa 1234 (2)".
    for (int n = 2; chart.cards.contains(unique); ++n) {
      unique = QStringLiteral("%1 (%2)").arg(label).arg(n);
    }
    chart.cards << unique;
  }
  return chart;
}

QString LastDigits(const QString& cardNumber) {
  QString digits;
  // Walks back from the end, keeping up to four ASCII digits and skipping anything else: "4111
  // 1111 1111 1234" gives "1234", "12-3" gives "123".
  for (auto at = cardNumber.size(); at > 0 && digits.size() < 4; --at) {
    if (const QChar c = cardNumber[at - 1]; c >= u'0' && c <= u'9') {
      digits.prepend(c);
    }
  }
  return digits;
}

QString AmountText(const std::optional<double>& amount) {
  return amount ? formats::FormatNumber(*amount, 2) : QString();
}

QString TotalText(const CurrencyTotal& total) {
  const QString currency =
      total.currency.isEmpty() ? QStringLiteral("no currency") : total.currency;
  // Example: an empty currency with 3 unpriced rows and none priced reads "no currency: 3 without
  // amount". EUR with priced rows and 1 unpriced reads "EUR", the sum with two decimals, then " (1
  // without amount)".
  const QString without = QStringLiteral("%1 without amount").arg(total.unpriced);
  if (total.priced == 0) {
    return currency + QStringLiteral(": ") + without;
  }
  const QString sum = currency + QLatin1Char(' ') + formats::FormatNumber(total.amount, 2);
  return total.unpriced > 0 ? sum + QStringLiteral(" (") + without + QLatin1Char(')') : sum;
}

}  // namespace tresoria
