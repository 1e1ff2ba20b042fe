/*
 * Decides whether a card's "MM/YY" expiry has passed or falls within the warning days, and words
 * the notes about it. LastValidDay turns the text into the last day of that month, and ExpiryWatch
 * compares that day with its stored today and warning days. ExpiryNote writes the tooltip for one
 * card, and ExpirySummary totals the warned cards that carry subscriptions into one sentence.
 */
#include "client/core/CardExpiry.h"

#include "client/core/Settings.h"
#include "common/Clock.h"

#include <QStringList>

namespace tresoria {

namespace {

// Two ASCII digits as a number; -1 otherwise.
int TwoAsciiDigits(QChar tens, QChar ones) {
  // Only '0' to '9' count, so other Unicode digits give -1.
  const auto digit = [](QChar c) { return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1; };
  const int t = digit(tens);
  const int o = digit(ones);
  return t < 0 || o < 0 ? -1 : t * 10 + o;
}

QString SubscriptionCount(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 subscription")
                    : QStringLiteral("%1 subscriptions").arg(count);
}

QString CardCount(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(count);
}

}  // namespace

QDate LastValidDay(const QString& cardValid) {
  const QString text = cardValid.trimmed();
  // Blanks around the text are ignored; the slash must sit in the middle, as in "07/27".
  if (text.size() != 5 || text[2] != u'/') {
    return {};
  }
  const int month = TwoAsciiDigits(text[0], text[1]);
  const int year = TwoAsciiDigits(text[3], text[4]);
  if (month < 1 || month > 12 || year < 0) {
    return {};
  }
  // Years are taken as 2000 to 2099. Example: "07/27" gives 1 July 2027, plus 30 days, so 31 July
  // 2027.
  const QDate first(2000 + year, month, 1);
  return first.addDays(first.daysInMonth() - 1);
}

ExpiryWatch::ExpiryWatch(QDate today, int warningDays) : today_(today), warningDays_(warningDays) {}

ExpiryWatch ExpiryWatch::FromSettings(const Clock& clock) {
  return ExpiryWatch(clock.now().toLocalTime().date(),
                     Settings().integer(Setting::CardsExpiryWarningDays));
}

ExpiryStatus ExpiryWatch::statusOf(const QString& cardValid) const {
  if (cardValid.trimmed().isEmpty()) {
    return ExpiryStatus::NotGiven;
  }
  const QDate last = LastValidDay(cardValid);
  if (!last.isValid()) {
    return ExpiryStatus::Unreadable;
  }
  // Example: today 15 June 2027, last day 31 July 2027, 60 warning days: 46 days left gives
  // Expiring. On the last day itself 0 days are left, which is still Expiring, not Expired.
  const qint64 daysLeft = today_.daysTo(last);
  if (daysLeft < 0) {
    return ExpiryStatus::Expired;
  }
  return daysLeft <= warningDays_ ? ExpiryStatus::Expiring : ExpiryStatus::Valid;
}

QString ExpiryNote(const QString& cardValid, ExpiryStatus status, std::int64_t subscriptions) {
  if (!IsWarned(status)) {
    return {};
  }
  // Example: 3 subscriptions with Expiring and "07/27" give "Expires 07/27: 3 subscriptions charge
  // this card".
  const QString charge = subscriptions == 0 ? QStringLiteral("no subscription charges")
                         : subscriptions == 1
                             ? QStringLiteral("1 subscription charges")
                             : QStringLiteral("%1 subscriptions charge").arg(subscriptions);
  return QStringLiteral("%1 %2: %3 this card")
      .arg(status == ExpiryStatus::Expired ? QStringLiteral("Expired") : QStringLiteral("Expires"),
           cardValid.trimmed(), charge);
}

QString ExpirySummary(const std::vector<WatchedCard>& cards, int warningDays) {
  std::int64_t expired = 0;
  std::int64_t expiring = 0;
  std::int64_t subscriptions = 0;
  for (const WatchedCard& card : cards) {
    // Warned cards with no subscriptions are left out of the count.
    if (!IsWarned(card.status) || card.subscriptions <= 0) {
      continue;
    }
    (card.status == ExpiryStatus::Expired ? expired : expiring) += 1;
    subscriptions += card.subscriptions;
  }
  if (expired + expiring == 0) {
    return {};
  }
  const QString within =
      warningDays == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(warningDays);
  QStringList parts;
  if (expired > 0) {
    parts << CardCount(expired) +
                 (expired == 1 ? QStringLiteral(" has expired") : QStringLiteral(" have expired"));
  }
  if (expiring > 0) {
    const QString verb =
        expiring == 1 ? QStringLiteral(" expires within ") : QStringLiteral(" expire within ");
    // With expired cards named first, the second part gives the number alone. Example: 1 expired
    // card with 2 subscriptions and 1 expiring with 3, 60 days, gives "1 card has expired and 1
    // expires within 60 days; 5 subscriptions charge them".
    parts << (expired > 0 ? QString::number(expiring) : CardCount(expiring)) + verb + within;
  }
  const bool one = expired + expiring == 1;
  return parts.join(QStringLiteral(" and ")) + QStringLiteral("; ") +
         SubscriptionCount(subscriptions) +
         (subscriptions == 1 ? QStringLiteral(" charges ") : QStringLiteral(" charge ")) +
         (one ? QStringLiteral("it") : QStringLiteral("them"));
}

}  // namespace tresoria
