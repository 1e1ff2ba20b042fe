#pragma once

// The subscriptions overview out to a spreadsheet: every subscription with
// its card, then the totals per currency of all cards and of each card. Card
// numbers go out as their last four digits only; log-ins and notes not at all.

#include <QString>

class QIODevice;

namespace tresoria {

struct SubscriptionOverview;

class OverviewWriter {
 public:
  virtual ~OverviewWriter() = default;
  // Throws tresoria::Error; `device` is open for writing.
  virtual void write(const SubscriptionOverview& overview, QIODevice& device) const = 0;
};

// Comma-separated values in UTF-8 without a byte-order mark, lines ending in
// CR LF: the subscriptions under their header, an empty line, then the totals
// under theirs. Texts are quoted; amounts are plain numbers with "." and
// dates are yyyy-mm-dd, as every spreadsheet reads them; a missing value is
// an empty field.
class OverviewCsvWriter final : public OverviewWriter {
 public:
  void write(const SubscriptionOverview& overview, QIODevice& device) const override;
};

// A workbook (.xlsx) of two sheets, "Subscriptions" and "Totals", each with a
// bold header row; amounts are numbers shown with two decimals, dates are
// dates shown dd.mm.yyyy, texts are text cells.
class OverviewWorkbookWriter final : public OverviewWriter {
 public:
  void write(const SubscriptionOverview& overview, QIODevice& device) const override;
};

// "SUBSCRIPTIONS_" + stamp + "." + suffix.
QString OverviewFileName(const QString& stamp, const QString& suffix);

}  // namespace tresoria
