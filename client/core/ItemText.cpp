#include "ItemText.h"

#include "Database.h"
#include "Formats.h"
#include "Tables.h"

namespace tresoria {

namespace {

using db::Statement;

const char* TitleOf(RecordKind kind) {
  static const char* const titles[] = {"Tresoria Web Item: ", "Tresoria Card Item: ",
                                       "Tresoria Bank account Item: ", "Computer Item: "};
  return ByKind(kind, titles[0], titles[1], titles[2], titles[3]);
}

const char* TitleOf(const db::Table& child) {
  return &child == &db::ComputerIpTable() ? "IP Address:" : "Web:";
}

std::vector<QVariant> ValuesOf(const Statement* row,
                               const std::vector<const db::Column*>& columns) {
  std::vector<QVariant> values;
  for (const db::Column* column : columns) {
    values.push_back(row != nullptr ? db::ReadValue(*row, *column) : QVariant());
  }
  return values;
}

QString Children(db::Connection& connection, const db::Table& child, std::int64_t id,
                 const QString& b) {
  QString text = b + b + QLatin1String(TitleOf(child)) + b + QString(55, QLatin1Char('_')) + b;
  Statement rows(connection, QStringLiteral("select * from %1 where %2 = :ID")
                                 .arg(child.tableName(), child.reference()->columnName()));
  rows.bind(QStringLiteral("ID"), id);
  const std::vector<const db::Column*> columns = child.valueColumns();
  while (rows.next()) {
    text += LabelledLines(columns, ValuesOf(&rows, columns), b) + b + b;
  }
  return text;
}

}  // namespace

QString LabelledLines(const std::vector<const db::Column*>& columns,
                      const std::vector<QVariant>& values, const QString& lineBreak) {
  QStringList lines;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const db::Column& column = *columns[i];
    const QVariant& value = values.at(i);
    QString shown;
    if (!value.isNull()) {
      switch (column.type) {
        case db::ColumnType::Float:
          shown = formats::FormatNumber(value.toDouble(), 2);
          break;
        case db::ColumnType::Date:
          shown = formats::FormatDate(value.toDate());
          break;
        default:
          shown = value.toString();
          break;
      }
    }
    lines << QLatin1String(column.label) + QStringLiteral(": ") + shown;
  }
  return lines.join(lineBreak);
}

QString ItemTextForViewOrMail(db::Connection& connection, RecordKind kind, std::int64_t id,
                              bool isToEmail) {
  return ItemText(connection, kind, id,
                  isToEmail ? QStringLiteral("%0D%0A") : QStringLiteral("\n"));
}

bool RecordExists(db::Connection& connection, RecordKind kind, std::int64_t id) {
  Statement record(
      connection,
      QStringLiteral("select 1 from %1 where ID = :ID").arg(TablesOf(kind).table.tableName()));
  record.bind(QStringLiteral("ID"), id);
  return record.next();
}

QString RecordValue(db::Connection& connection, RecordKind kind, std::int64_t id,
                    const char* column) {
  const db::Table& table = TablesOf(kind).table;
  // Only a column the table declares reaches the SQL text.
  const QString name = table.column(QString::fromLatin1(column)).columnName();
  Statement record(connection,
                   QStringLiteral("select %1 from %2 where ID = :ID").arg(name, table.tableName()));
  record.bind(QStringLiteral("ID"), id);
  return record.next() ? record.text(0) : QString();
}

QString ItemText(db::Connection& connection, RecordKind kind, std::int64_t id, const QString& b) {
  const KindTables& tables = TablesOf(kind);
  Statement record(connection,
                   QStringLiteral("Select * from %1 where ID = :ID").arg(tables.table.tableName()));
  record.bind(QStringLiteral("ID"), id);
  const bool found = record.next();
  const std::vector<const db::Column*> columns = tables.table.valueColumns();
  QString text = QLatin1String(TitleOf(kind)) + b + b +
                 LabelledLines(columns, ValuesOf(found ? &record : nullptr, columns), b);
  // A computer's text lists its addresses and accounts; a card's leaves out
  // its subscriptions, which have a text of their own.
  if (kind == RecordKind::Computer) {
    for (const db::Table* child : tables.children) {
      text += Children(connection, *child, id, b);
    }
  }
  return text;
}

}  // namespace tresoria
