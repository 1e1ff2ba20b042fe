#pragma once

// The record editor's logic for web accounts, cards and bank accounts: one set
// of generic fields whose meaning depends on the kind, loaded from and written
// to the kind's table.

#include "RecordKind.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// The editor's single-line fields, top to bottom, and its notes. What a row
// holds depends on the kind; the constants below name the rows. They take the
// kind's form columns in order, the notes the last one.
struct EditFields {
  std::array<QString, 7> rows;
  QString notes;
};

namespace edit_row {
inline constexpr int kName = 0;
// Web accounts; the password is typed twice and stored once.
inline constexpr int kUrl = 1, kEmail = 2, kUser = 3, kPassword = 4, kConfirmPassword = 5;
// Cards.
inline constexpr int kCardType = 1, kCardNumber = 2, kCardValid = 3, kCvc = 4, kPin = 5,
                     kCardHolder = 6;
// Bank accounts.
inline constexpr int kIban = 1, kBig = 2, kCurrency = 3, kAmount = 4, kBankType = 5;
}  // namespace edit_row

struct EditProblem {
  QString message;
  int row;  // the field to put the focus in
};

// The stored record as the editor shows it; NULL reads as empty.
EditFields LoadEditFields(db::Connection& connection, RecordKind kind, std::int64_t id);

// The first failed check, in the editor's order, or nothing.
std::optional<EditProblem> CheckEditFields(RecordKind kind, const EditFields& fields);

// Inserts a new record, or updates record `updateId`. Values are written as
// typed; a blank CVC, PIN or amount becomes NULL. Throws db::DatabaseError.
void SaveEditFields(db::Connection& connection, RecordKind kind, const EditFields& fields,
                    std::optional<std::int64_t> updateId);

// What the editor shows for a failed save: "Record already exists!" for a
// unique-index clash, otherwise the error's own text.
QString SaveErrorMessage(const QString& errorText);

}  // namespace tresoria
