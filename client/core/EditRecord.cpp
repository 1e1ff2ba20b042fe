#include "EditRecord.h"

#include "Database.h"
#include "Formats.h"
#include "Tables.h"

#include <vector>

namespace tresoria {

namespace {

using db::Statement;

// The editor's fields that hold the kind's value columns in their form
// order; the notes memo takes the last. The web's confirmation is not stored.
std::vector<QString EditFields::*> SlotsOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::Card:
      return {&EditFields::name,       &EditFields::url,  &EditFields::email,
              &EditFields::user,       &EditFields::pass, &EditFields::confirmPass,
              &EditFields::cardHolder, &EditFields::notes};
    case RecordKind::BankAccount:
      return {&EditFields::name, &EditFields::url,         &EditFields::email, &EditFields::user,
              &EditFields::pass, &EditFields::confirmPass, &EditFields::notes};
    default:
      return {&EditFields::name, &EditFields::url,  &EditFields::email,
              &EditFields::user, &EditFields::pass, &EditFields::notes};
  }
}

const db::Table& TableOf(RecordKind kind) {
  return TablesOf(kind).table;
}

// What a field's text stores: a float column the parsed number, NULL when
// blank; a column whose blank means none, NULL; any other, the text as typed.
void BindField(Statement& statement, const db::Column& column, const QString& text) {
  const QString name = column.columnName();
  const bool blank = text.trimmed().isEmpty();
  if (column.type == db::ColumnType::Float) {
    const std::optional<double> number = formats::ParseFloat(text);
    if (number && !blank) {
      statement.bind(name, *number);
    } else {
      statement.bindNull(name, db::ValueType::Float);
    }
  } else if (column.blankIsNull && blank) {
    statement.bindNull(name, db::ValueType::Text);
  } else {
    statement.bind(name, text);
  }
}

}  // namespace

EditFields LoadEditFields(db::Connection& connection, RecordKind kind, std::int64_t id) {
  const db::Table& table = TableOf(kind);
  Statement query(connection,
                  QStringLiteral("select * from %1 where ID = :ID").arg(table.tableName()));
  query.bind(QStringLiteral("ID"), id);
  EditFields fields;
  if (!query.next()) {
    return fields;
  }
  const std::vector<const db::Column*> columns = table.formColumns();
  const std::vector<QString EditFields::*> fieldOf = SlotsOf(kind);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const QString name = columns[i]->columnName();
    if (columns[i]->type == db::ColumnType::Float) {
      fields.*fieldOf[i] = query.isNull(name) ? QString() : formats::FormatFloat(query.real(name));
    } else {
      fields.*fieldOf[i] = query.text(name);
    }
  }
  if (kind == RecordKind::Web) {
    fields.confirmPass = fields.pass;
  }
  return fields;
}

std::optional<EditProblem> CheckEditFields(RecordKind kind, const EditFields& f) {
  const QString singleLine =
      f.name + f.url + f.email + f.user + f.pass + f.confirmPass + f.cardHolder;
  if (singleLine.trimmed().isEmpty()) {
    return EditProblem{QStringLiteral("You did n\u043Et enter anything!"), EditField::Name};
  }
  switch (kind) {
    case RecordKind::BankAccount:
      if (f.name.trimmed().isEmpty()) {
        return EditProblem{QStringLiteral("Enter Name!"), EditField::Name};
      }
      if (!f.pass.trimmed().isEmpty() && !formats::ParseFloat(f.pass)) {
        return EditProblem{QStringLiteral("Invalid Ammout!"), EditField::Pass};
      }
      break;
    case RecordKind::Card:
      if (f.url.trimmed().isEmpty()) {
        return EditProblem{QStringLiteral("Enter card type!"), EditField::Url};
      }
      if (f.email.trimmed().isEmpty()) {
        return EditProblem{QStringLiteral("Enter card number!"), EditField::Email};
      }
      break;
    default:
      if (f.pass != f.confirmPass) {
        return EditProblem{QStringLiteral("The password and confirm password are not the same!"),
                           EditField::ConfirmPass};
      }
      break;
  }
  return std::nullopt;
}

void SaveEditFields(db::Connection& connection, RecordKind kind, const EditFields& f,
                    std::optional<std::int64_t> updateId) {
  const db::Table& table = TableOf(kind);
  const std::vector<const db::Column*> columns = table.formColumns();
  Statement statement(connection,
                      updateId ? table.updateStatement(columns) : table.insertStatement(columns));
  const std::vector<QString EditFields::*> fieldOf = SlotsOf(kind);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    BindField(statement, *columns[i], f.*fieldOf[i]);
  }
  if (updateId) {
    statement.bind(QStringLiteral("ID"), *updateId);
  }
  statement.exec();
}

QString SaveErrorMessage(const QString& errorText) {
  if (errorText.toUpper().contains(QStringLiteral("UNIQUE CONSTRAINT FAILED:"))) {
    return QStringLiteral("Record already exists!");
  }
  return errorText;
}

}  // namespace tresoria
