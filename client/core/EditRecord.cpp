#include "EditRecord.h"

#include "Database.h"
#include "Formats.h"
#include "Tables.h"

#include <vector>

namespace tresoria {

namespace {

using db::Statement;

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
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const QString name = columns[i]->columnName();
    QString& field = i + 1 < columns.size() ? fields.rows.at(i) : fields.notes;
    if (columns[i]->type == db::ColumnType::Float) {
      field = query.isNull(name) ? QString() : formats::FormatFloat(query.real(name));
    } else {
      field = query.text(name);
    }
  }
  if (kind == RecordKind::Web) {
    fields.rows[edit_row::kConfirmPassword] = fields.rows[edit_row::kPassword];
  }
  return fields;
}

std::optional<EditProblem> CheckEditFields(RecordKind kind, const EditFields& f) {
  using namespace edit_row;
  const auto blank = [&f](int row) { return f.rows[row].trimmed().isEmpty(); };
  const auto problem = [](const char* message, int row) {
    return EditProblem{QString::fromUtf8(message), row};
  };
  // The card holder row counts only where it is shown.
  const int rowsShown = kind == RecordKind::Card ? kCardHolder + 1 : kCardHolder;
  bool allBlank = true;
  for (int row = 0; row < rowsShown; ++row) {
    allBlank = allBlank && blank(row);
  }
  if (allBlank) {
    return problem("You did n\u043Et enter anything!", kName);
  }
  switch (kind) {
    case RecordKind::BankAccount:
      if (blank(kName)) {
        return problem("Enter Name!", kName);
      }
      if (!blank(kAmount) && !formats::ParseFloat(f.rows[kAmount])) {
        return problem("Invalid Ammout!", kAmount);
      }
      break;
    case RecordKind::Card:
      if (blank(kCardType)) {
        return problem("Enter card type!", kCardType);
      }
      if (blank(kCardNumber)) {
        return problem("Enter card number!", kCardNumber);
      }
      break;
    default:
      if (f.rows[kPassword] != f.rows[kConfirmPassword]) {
        return problem("The password and confirm password are not the same!", kConfirmPassword);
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
  for (std::size_t i = 0; i < columns.size(); ++i) {
    BindField(statement, *columns[i], i + 1 < columns.size() ? f.rows.at(i) : f.notes);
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
