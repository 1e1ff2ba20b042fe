#pragma once

// The record editor's logic for web accounts, cards and bank accounts: one set
// of generic fields whose meaning depends on the kind, loaded from and written
// to the kind's table.

#include "RecordKind.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// The editor's fields by their generic names. Per kind they hold:
//   web:  name, url, email, user, pass, confirmPass (not stored), -, notes
//   card: name, card type, card number, valid, CVC, PIN, card holder, notes
//   bank: name, IBAN, BIG, currency, amount, bank type, -, notes
struct EditFields {
  QString name, url, email, user, pass, confirmPass, cardHolder, notes;
};

enum class EditField { Name, Url, Email, User, Pass, ConfirmPass, CardHolder };

struct EditProblem {
  QString message;
  EditField field;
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
