#include "DeleteRecord.h"

#include "Database.h"

#include <utility>
#include <vector>

namespace tresoria {

namespace {

// Each statement with its one parameter, in the order they run.
std::vector<std::pair<const char*, const char*>> DeleteStatements(RecordKind kind) {
  switch (kind) {
    case RecordKind::Card:
      return {{"delete from CREDITCARD where ID = :ID", "ID"},
              {"delete from CARDSUBSCRIPTION where CARDID = :CARDID", "CARDID"}};
    case RecordKind::Computer:
      return {{"delete from PCOMPUTER where ID = :ID", "ID"},
              {"Delete from COMPUTERIP where RID = :RID", "RID"},
              {"Delete from COMPUTERPASSWORD where RID = :RID", "RID"}};
    case RecordKind::BankAccount:
      return {{"delete from BANKACCOUNT where ID = :ID", "ID"}};
    case RecordKind::Web:
      break;
  }
  return {{"delete from WEB where ID = :ID", "ID"}};
}

}  // namespace

void DeleteRecord(db::Connection& connection, RecordKind kind, std::int64_t id) {
  db::Transaction transaction(connection);
  for (const auto& [sql, parameter] : DeleteStatements(kind)) {
    db::Statement statement(connection, QString::fromLatin1(sql));
    statement.bind(QString::fromLatin1(parameter), id).exec();
  }
  transaction.commit();
}

}  // namespace tresoria
