#include "client/core/RecordLists.h"

#include "common/Database.h"
#include "common/Tables.h"

#include <QHash>

#include <cstdint>

namespace tresoria {

namespace {

// One grouped count for all cards instead of one query per card.
QHash<std::int64_t, std::int64_t> SubscriptionCounts(db::Connection& connection) {
  QHash<std::int64_t, std::int64_t> counts;
  // ID is never NULL, so count(*) counts what count(ID) would, from the index alone.
  db::Statement query(connection, QStringLiteral("select CARDID, count(*) as CountSubs from "
                                                 "CARDSUBSCRIPTION group by CARDID"));
  while (query.next()) {
    counts.insert(query.integer(0), query.integer(1));
  }
  return counts;
}

}  // namespace

const RecordListLayout& ListLayoutFor(RecordKind kind) {
  static const RecordListLayout web{
      {{"NAME", "Name"}, {"URL", "URL"}, {"EMAIL", "Email"}}, "Account - ", {1, 2, 3}, -1};
  static const RecordListLayout card{{{"NAME", "Name"},
                                      {"CARDTYPE", "Cardtype"},
                                      {"CARDNUMBER", "Cardnumber"},
                                      {"CARDVALID", "Cardvalid"},
                                      {"CARDHOLDER", "Card Holder"}},
                                     "Card - ",
                                     {1, 2, 3, 4, 5},
                                     6,
                                     4};
  static const RecordListLayout bank{
      {{"NAME", "Name"}, {"IBAN", "IBAN"}}, "Bank account - ", {1, 2}, -1};
  static const RecordListLayout computer{
      {{"NAME", "Name"}, {"HOST", "Host"}, {"OS", "OS"}}, "Computer - ", {1, 2, 3}, -1};
  return ByKind(kind, web, card, bank, computer);
}

QStringList ListHeader(RecordKind kind) {
  QStringList header{QStringLiteral("ID")};
  for (const ListColumn& column : ListLayoutFor(kind).columns) {
    header << QString::fromLatin1(column.header);
  }
  if (kind == RecordKind::Card) {
    header << QStringLiteral("Subscriptions");
  }
  return header;
}

RecordList LoadRecordList(db::Connection& connection, RecordKind kind) {
  const RecordListLayout& layout = ListLayoutFor(kind);
  const db::Table& table = TablesOf(kind).table;
  std::vector<const db::Column*> shown;
  for (const ListColumn& column : layout.columns) {
    shown.push_back(&table.column(QLatin1String(column.column)));
  }
  QHash<std::int64_t, std::int64_t> counts;
  if (kind == RecordKind::Card) {
    counts = SubscriptionCounts(connection);
  }

  RecordList result;
  result.header = ListHeader(kind);
  // NAME order is the engine's binary text order: NULL first, "Zebra" before "apple".
  db::Statement query(connection, QStringLiteral("select ID, %1 from %2 order by NAME")
                                      .arg(db::ColumnList(shown), table.tableName()));
  const int textColumns = static_cast<int>(shown.size());
  while (query.next()) {
    ListedRecord row;
    row.id = query.integer(0);
    row.texts.reserve(result.header.size() - 1);
    for (int column = 1; column <= textColumns; ++column) {
      row.texts << query.text(column);
    }
    if (kind == RecordKind::Card) {
      const std::int64_t count = counts.value(row.id);
      row.texts << (count > 0 ? QString::number(count) : QString());
    }
    result.rows.push_back(std::move(row));
  }
  result.caption = QString::fromLatin1(layout.captionPrefix) + QString::number(result.rows.size());
  return result;
}

}  // namespace tresoria
