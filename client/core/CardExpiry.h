#pragma once

// When a card stops paying: its CARDVALID "MM/YY" read as valid to the end of
// that month, against today and the warning days of the settings. A value
// that does not read as MM/YY is shown as it is, never guessed at.

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace tresoria {

class Clock;

enum class ExpiryStatus {
  NotGiven,    // empty
  Unreadable,  // not MM/YY: shown as stored
  Valid,       // beyond the warning days
  Expiring,    // within the warning days, today included
  Expired,     // its month has ended
};

// Expired or expiring: marked in the card list and listed first in the overview.
inline bool IsWarned(ExpiryStatus status) {
  return status == ExpiryStatus::Expiring || status == ExpiryStatus::Expired;
}

// The item-model role of a marked card's status (an int of ExpiryStatus),
// given on the cell that shows the mark.
inline constexpr int kExpiryRole = Qt::UserRole + 2;

// The last day a CARDVALID of "MM/YY" (blanks around it ignored) is valid on;
// an invalid date for anything else.
QDate LastValidDay(const QString& cardValid);

class ExpiryWatch {
 public:
  // A negative number of days warns of nothing before it has expired.
  ExpiryWatch(QDate today, int warningDays);
  // Today by `clock`'s local date, and Cards/ExpiryWarningDays.
  static ExpiryWatch FromSettings(const Clock& clock);

  QDate today() const { return today_; }
  int warningDays() const { return warningDays_; }

  ExpiryStatus statusOf(const QString& cardValid) const;

 private:
  QDate today_;
  int warningDays_;
};

// The tooltip of a marked card: "Expires 07/27: 3 subscriptions charge this
// card", "Expired 05/24: 1 subscription charges this card"; empty for a card
// that is not marked.
QString ExpiryNote(const QString& cardValid, ExpiryStatus status, std::int64_t subscriptions);

struct WatchedCard {
  ExpiryStatus status;
  std::int64_t subscriptions;
};

// What the status bar says once at login, of the marked cards that carry
// subscriptions: "2 cards expire within 60 days; 5 subscriptions charge
// them", "1 card has expired and 1 expires within 60 days; ...". Empty when
// no marked card carries a subscription.
QString ExpirySummary(const std::vector<WatchedCard>& cards, int warningDays);

}  // namespace tresoria
