/*
 * Maps each record kind to its main table and to the child tables whose rows go with its records.
 * Each set is built once, on the first call, and shared after that.
 */
#include "client/core/RecordKind.h"

#include "common/Tables.h"

namespace tresoria {

const KindTables& TablesOf(RecordKind kind) {
  static const KindTables web{db::WebTable(), {}};
  static const KindTables card{db::CardTable(), {&db::CardSubscriptionTable()}};
  static const KindTables bank{db::BankAccountTable(), {}};
  static const KindTables computer{db::ComputerTable(),
                                   {&db::ComputerIpTable(), &db::ComputerAccountTable()}};
  return ByKind(kind, web, card, bank, computer);
}

}  // namespace tresoria
