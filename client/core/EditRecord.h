#pragma once

// The record editor's logic for web accounts, cards and bank accounts: the
// texts of the kind's form columns, checked, and stored as a typed record.

#include "client/core/RecordKind.h"
#include "common/Record.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// Where a problem puts the focus when it concerns the typed-again password,
// which has no column.
inline const QString kConfirmPasswordField = QStringLiteral("confirm password");

// What an editor shows of a record: a text per form column, by the column's
// name as the table spells it, and a web account's password typed again.
struct RecordForm {
  RecordKind kind = RecordKind::Web;
  QHash<QString, QString> texts;
  QString confirmPassword;

  // The column's text; empty when the form has no such column.
  QString text(const QString& column) const;
  void setText(const QString& column, const QString& text);
};

struct EditProblem {
  QString message;
  QString field;  // a column's name, or kConfirmPasswordField
};

// The record's texts for an editor: a number in its shortest form, NULL as
// empty; a web account's confirmation is its password.
RecordForm FormOf(RecordKind kind, const db::Record& record);

// The stored record as the editor shows it; a record deleted meanwhile shows
// as an empty form.
RecordForm LoadForm(db::Connection& connection, RecordKind kind, std::int64_t id);

// The first failed check, in the editor's order, or nothing.
std::optional<EditProblem> CheckForm(const RecordForm& form);

// `base` with the form's texts typed in: a float column the parsed number,
// NULL when blank; a column whose blank means none, NULL; any other, the text
// as typed. Columns the form has no text for keep their values.
db::Record ApplyForm(const RecordForm& form, db::Record base);

// The record an editor changes: its ID and its texts as the editor loaded them.
struct EditedRecord {
  std::int64_t id = 0;
  RecordForm loaded;
};

enum class SaveOutcome {
  Saved,
  // Another program changed or removed the edited record meanwhile; nothing was
  // stored, so that neither its change nor the editor's is lost unasked.
  ChangedElsewhere,
};

// Inserts a new record (no `edited`), or updates the edited record if it still
// holds what the editor loaded. Throws db::DatabaseError.
SaveOutcome SaveForm(db::Connection& connection, const RecordForm& form,
                     const std::optional<EditedRecord>& edited);

inline const QString kChangedElsewhere =
    QStringLiteral("This record was changed or removed elsewhere. Save it as a new record?");

// What the editor shows for a failed save: "Record already exists!" for a
// unique-index clash, otherwise the error's own text.
QString SaveErrorMessage(const QString& errorText);

}  // namespace tresoria
