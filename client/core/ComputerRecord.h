#pragma once

// A computer with its IP addresses and accounts, as the computer editor loads
// and saves it.

#include "common/Record.h"
#include "common/Tables.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

struct ComputerRecord {
  db::Record computer{db::ComputerTable()};
  std::vector<db::Record> ips{};       // rows of COMPUTERIP
  std::vector<db::Record> accounts{};  // rows of COMPUTERPASSWORD
};

// The stored computer and its children in the order the database returns
// them; a computer deleted meanwhile loads empty.
ComputerRecord LoadComputer(db::Connection& connection, std::int64_t id);

// True when every single-line field (all but the notes) is blank.
bool ComputerFieldsBlank(const db::Record& computer);

bool operator==(const ComputerRecord& a, const ComputerRecord& b);

// The computer an editor changes: its ID, and it with its rows as loaded.
struct EditedComputer {
  std::int64_t id = 0;
  ComputerRecord loaded;
};

// Inserts the computer (no `edited`) or updates the edited one, then replaces
// all its child rows with the given ones, in one transaction: on any error
// nothing changes. Returns the computer's ID; nothing, and nothing stored, when
// another program changed or removed the edited computer or its rows since
// they were loaded. Throws db::DatabaseError.
std::optional<std::int64_t> SaveComputer(db::Connection& connection, const ComputerRecord& record,
                                         const std::optional<EditedComputer>& edited);

}  // namespace tresoria
