#pragma once

// A computer with its IP addresses and accounts, as the computer editor loads
// and saves it.

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// Each list holds the value columns of its table (PCOMPUTER, COMPUTERIP,
// COMPUTERPASSWORD) in declared order, which is the editor's order.
struct ComputerRecord {
  QStringList fields;
  std::vector<QStringList> ips;
  std::vector<QStringList> accounts;
};

// The stored computer and its children in the order the database returns them.
ComputerRecord LoadComputer(db::Connection& connection, std::int64_t id);

// True when the twelve single-line fields (all but the notes) are blank.
bool ComputerFieldsBlank(const QStringList& fields);

// Inserts the computer (no `updateId`) or updates it, then replaces all its
// child rows with the given ones, in one transaction: on any error nothing
// changes. Returns the computer's ID. Throws db::DatabaseError.
std::int64_t SaveComputer(db::Connection& connection, const ComputerRecord& record,
                          std::optional<std::int64_t> updateId);

}  // namespace tresoria
