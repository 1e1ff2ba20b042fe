/*
 * Converts between stored records and the editor's texts, checks those texts and saves them.
 * FormOf and LoadForm turn a record into a RecordForm keyed by upper-cased column name, CheckForm
 * validates it, ApplyForm writes the texts back as typed values, and SaveForm inserts, or updates
 * only when the stored record still shows the texts the editor loaded.
 */
#include "client/core/EditRecord.h"

#include "client/core/Formats.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <vector>

namespace tresoria {

namespace {

const db::Table& TableOf(RecordKind kind) {
  return TablesOf(kind).table;
}

// A float column stores NULL both when blank and when ParseFloat gives no number, so "  " and
// "abc" end alike; other columns keep the text unless blankIsNull turns a blank into NULL.
QVariant StoredValue(const db::Column& column, const QString& text) {
  const bool blank = text.trimmed().isEmpty();
  if (column.type == db::ColumnType::Float) {
    const std::optional<double> number = formats::ParseFloat(text);
    return number && !blank ? QVariant(*number) : QVariant();
  }
  if (column.blankIsNull && blank) {
    return {};
  }
  return text;
}

QString ShownText(const db::Column& column, const QVariant& value) {
  if (column.type == db::ColumnType::Float) {
    return value.isNull() ? QString() : formats::FormatFloat(value.toDouble());
  }
  return value.toString();
}

}  // namespace

QString RecordForm::text(const QString& column) const {
  // Keys are upper-cased on both insert and lookup, so "pass" and "PASS" reach the same text.
  return texts.value(column.toUpper());
}

void RecordForm::setText(const QString& column, const QString& text) {
  texts.insert(column.toUpper(), text);
}

RecordForm FormOf(RecordKind kind, const db::Record& record) {
  RecordForm form;
  form.kind = kind;
  for (const db::Column* column : record.table().formColumns()) {
    form.setText(column->columnName(), ShownText(*column, record.value(column->columnName())));
  }
  if (kind == RecordKind::Web) {
    // The confirmation starts equal to the password, so an unchanged web account passes CheckForm.
    form.confirmPassword = form.text(QStringLiteral("PASS"));
  }
  return form;
}

RecordForm LoadForm(db::Connection& connection, RecordKind kind, std::int64_t id) {
  const std::optional<db::Record> record = db::LoadRecord(connection, TableOf(kind), id);
  // A record that is gone yields the table's empty record, so the editor shows blank fields.
  return FormOf(kind, record ? *record : db::Record(TableOf(kind)));
}

std::optional<EditProblem> CheckForm(const RecordForm& form) {
  const auto blank = [&form](const char* column) {
    return form.text(QLatin1String(column)).trimmed().isEmpty();
  };
  const auto problem = [](const char* message, const QString& field) {
    return EditProblem{QString::fromUtf8(message), field};
  };
  const QString name = QStringLiteral("NAME");
  // Notes alone count as nothing entered.
  bool allBlank = form.confirmPassword.trimmed().isEmpty();
  // A notes column never keeps the form from counting as blank, while a typed confirmation alone
  // does.
  for (const db::Column* column : TableOf(form.kind).formColumns()) {
    allBlank = allBlank && (column->notes || blank(column->name));
  }
  if (allBlank) {
    return problem("You did n\u043Et enter anything!", name);
  }
  switch (form.kind) {
    case RecordKind::BankAccount:
      if (blank("NAME")) {
        return problem("Enter Name!", name);
      }
      if (!blank("AMOUNT") && !formats::ParseFloat(form.text(QStringLiteral("AMOUNT")))) {
        return problem("Invalid Ammout!", QStringLiteral("AMOUNT"));
      }
      break;
    case RecordKind::Card:
      if (blank("CARDTYPE")) {
        return problem("Enter card type!", QStringLiteral("CARDTYPE"));
      }
      if (blank("CARDNUMBER")) {
        return problem("Enter card number!", QStringLiteral("CARDNUMBER"));
      }
      break;
    // Every other kind, web accounts included, checks only that the password and its confirmation
    // match.
    default:
      if (form.text(QStringLiteral("PASS")) != form.confirmPassword) {
        return problem("The password and confirm password are not the same!",
                       kConfirmPasswordField);
      }
      break;
  }
  return std::nullopt;
}

db::Record ApplyForm(const RecordForm& form, db::Record base) {
  for (const db::Column* column : base.table().formColumns()) {
    // Columns the form has no text for keep the values from `base`.
    const auto text = form.texts.constFind(column->columnName().toUpper());
    if (text != form.texts.cend()) {
      base.set(column->columnName(), StoredValue(*column, *text));
    }
  }
  return base;
}

SaveOutcome SaveForm(db::Connection& connection, const RecordForm& form,
                     const std::optional<EditedRecord>& edited) {
  const db::Table& table = TableOf(form.kind);
  // A new record is inserted without any comparison or explicit transaction.
  if (!edited) {
    db::InsertRecord(connection, ApplyForm(form, db::Record(table)));
    return SaveOutcome::Saved;
  }
  db::Transaction transaction(connection);
  std::optional<db::Record> stored = db::LoadRecord(connection, table, edited->id);
  // Compared as the editor shows them: a change to what it does not show is
  // no clash, and the update keeps it.
  if (!stored || FormOf(form.kind, *stored).texts != edited->loaded.texts) {
    // Returned before commit, so the transaction stores nothing.
    return SaveOutcome::ChangedElsewhere;
  }
  db::UpdateRecord(connection, ApplyForm(form, std::move(*stored)));
  transaction.commit();
  return SaveOutcome::Saved;
}

QString SaveErrorMessage(const QString& errorText) {
  // Upper-cased so the match ignores the case of the database's error text.
  if (errorText.toUpper().contains(QStringLiteral("UNIQUE CONSTRAINT FAILED:"))) {
    return QStringLiteral("Record already exists!");
  }
  return errorText;
}

}  // namespace tresoria
