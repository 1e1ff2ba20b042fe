#pragma once

#include "client/core/RecordKind.h"

#include <cstdint>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// Deletes a record with its children (a card's subscriptions, a computer's IP
// addresses and accounts) in one transaction: a failure deletes nothing.
void DeleteRecord(db::Connection& connection, RecordKind kind, std::int64_t id);

}  // namespace tresoria
