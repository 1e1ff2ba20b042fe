#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tresoria::db {
struct Table;
}

namespace tresoria {

// The four kinds of record, one per page of the main window.
enum class RecordKind { Web, Card, BankAccount, Computer };

// What an editor is opened for, valued as the main window's lastEditAction.
enum class EditAction { Add = 1, Edit = 2, Copy = 4 };

// The record an editor works on, fixed while it is open.
struct EditRequest {
  RecordKind kind = RecordKind::Web;
  EditAction action = EditAction::Add;
  std::optional<std::int64_t> id;  // the record to edit or copy
};

// One of four values by kind, given in page order.
template <typename T>
T& ByKind(RecordKind kind, T& web, T& card, T& bank, T& computer) {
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

// A kind's table and the tables of the rows that belong to its records.
struct KindTables {
  const db::Table& table;
  std::vector<const db::Table*> children;  // deleted with the record, in its text
};

const KindTables& TablesOf(RecordKind kind);

}  // namespace tresoria
