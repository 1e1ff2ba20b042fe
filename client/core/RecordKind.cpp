#include "RecordKind.h"

#include "Tables.h"

namespace tresoria {

const KindTables& TablesOf(RecordKind kind) {
  static const KindTables web{db::WebTable(), {}};
  static const KindTables card{db::CardTable(), {&db::CardSubscriptionTable()}};
  static const KindTables bank{db::BankAccountTable(), {}};
  static const KindTables computer{db::ComputerTable(),
                                   {&db::ComputerIpTable(), &db::ComputerAccountTable()}};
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

}  // namespace tresoria
