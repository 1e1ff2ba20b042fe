#include "RecordLists.h"

#include "Database.h"

#include <QHash>

#include <cstdint>

namespace tresoria {

namespace {

struct ListQuery {
  const char* sql;
  int textColumns;  // read after the ID, in select order
};

// NAME order is the engine's binary text order: NULL first, "Zebra" before "apple".
ListQuery QueryFor(RecordKind kind) {
  switch (kind) {
    case RecordKind::Web:
      return {"select ID, NAME, URL, EMAIL from WEB order by NAME", 3};
    case RecordKind::Card:
      return {
          "select ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID, CARDHOLDER from CREDITCARD "
          "order by NAME",
          5};
    case RecordKind::BankAccount:
      return {"select ID, NAME, IBAN from BANKACCOUNT order by NAME", 2};
    case RecordKind::Computer:
      return {"select ID, NAME, HOST, OS from PCOMPUTER order by NAME", 3};
  }
  return {"", 0};
}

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
  static const RecordListLayout web{{"ID", "Name", "URL", "Email"}, "Account - ", {1, 2, 3}, -1};
  static const RecordListLayout card{
      {"ID", "Name", "Cardtype", "Cardnumber", "Cardvalid", "Card Holder", "Subscriptions"},
      "Card - ",
      {1, 2, 3, 4, 5},
      6};
  static const RecordListLayout bank{{"ID", "Name", "IBAN"}, "Bank account - ", {1, 2}, -1};
  static const RecordListLayout computer{
      {"ID", "Name", "Host", "OS"}, "Computer - ", {1, 2, 3}, -1};
  switch (kind) {
    case RecordKind::Card:
      return card;
    case RecordKind::BankAccount:
      return bank;
    case RecordKind::Computer:
      return computer;
    case RecordKind::Web:
      break;
  }
  return web;
}

RecordList LoadRecordList(db::Connection& connection, RecordKind kind) {
  const RecordListLayout& layout = ListLayoutFor(kind);
  const ListQuery list = QueryFor(kind);
  QHash<std::int64_t, std::int64_t> counts;
  if (kind == RecordKind::Card) {
    counts = SubscriptionCounts(connection);
  }

  RecordList result;
  result.header = layout.header;
  db::Statement query(connection, QString::fromLatin1(list.sql));
  while (query.next()) {
    QStringList row;
    row.reserve(layout.header.size());
    const std::int64_t id = query.integer(0);
    row << QString::number(id);
    for (int column = 1; column <= list.textColumns; ++column) {
      row << query.text(column);
    }
    if (kind == RecordKind::Card) {
      const std::int64_t count = counts.value(id);
      row << (count > 0 ? QString::number(count) : QString());
    }
    result.rows.push_back(std::move(row));
  }
  result.caption = QString::fromLatin1(layout.captionPrefix) + QString::number(result.rows.size());
  return result;
}

}  // namespace tresoria
