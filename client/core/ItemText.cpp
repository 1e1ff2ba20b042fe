/*
 * Renders one record of any kind as labelled plain text, with the line break chosen by the caller
 * so the same text serves a view or a mail body. ItemText loads the kind's main record through its
 * table description and formats its value columns with LabelledLines. For a computer it then
 * appends one headed section per child table. RecordExists and RecordValue query the same main
 * table directly.
 */
#include "client/core/ItemText.h"

#include "client/core/Formats.h"
#include "common/Database.h"
#include "common/Record.h"
#include "common/Tables.h"

namespace tresoria {

namespace {

using db::Statement;

const char* TitleOf(RecordKind kind) {
  static const char* const titles[] = {"Tresoria Web Item: ", "Tresoria Card Item: ",
                                       "Tresoria Bank account Item: ", "Computer Item: "};
  return ByKind(kind, titles[0], titles[1], titles[2], titles[3]);
}

const char* TitleOf(const db::Table& child) {
  // Child tables are told apart by address identity, so every child table other than the IP
  // address table is headed "Web:".
  return &child == &db::ComputerIpTable() ? "IP Address:" : "Web:";
}

QString Children(db::Connection& connection, const db::Table& child, std::int64_t id,
                 const QString& b) {
  // Each section opens with two breaks, its heading and a rule of 55 underscores, and every row
  // ends with two breaks. For example, with "\n" a row of two columns adds "a: x\nb: y\n\n".
  QString text = b + b + QLatin1String(TitleOf(child)) + b + QString(55, QLatin1Char('_')) + b;
  const std::vector<const db::Column*> columns = child.valueColumns();
  for (const db::Record& row : db::LoadChildren(connection, child, id)) {
    text += LabelledLines(row, columns, b) + b + b;
  }
  return text;
}

}  // namespace

QString LabelledLines(const db::Record& record, const std::vector<const db::Column*>& columns,
                      const QString& lineBreak) {
  QStringList lines;
  for (const db::Column* each : columns) {
    const db::Column& column = *each;
    const QVariant& value = record.value(column.columnName());
    QString shown;
    // A null value still gives its line: the label, then ": " with nothing after it.
    if (!value.isNull()) {
      switch (column.type) {
        case db::ColumnType::Float:
          shown = formats::FormatNumber(value.toDouble(), 2);
          break;
        case db::ColumnType::Date:
          shown = formats::FormatDate(value.toDate());
          break;
        // Any other column type is shown through QVariant's own string conversion.
        default:
          shown = value.toString();
          break;
      }
    }
    lines << QLatin1String(column.label) + QStringLiteral(": ") + shown;
  }
  // The break goes only between lines, not after the last one, so ItemText and Children add their
  // own breaks around the block.
  return lines.join(lineBreak);
}

QString ItemTextForViewOrMail(db::Connection& connection, RecordKind kind, std::int64_t id,
                              bool isToEmail) {
  // For mail the break is already percent-encoded as CR LF, because the text becomes a mailto
  // body.
  return ItemText(connection, kind, id,
                  isToEmail ? QStringLiteral("%0D%0A") : QStringLiteral("\n"));
}

bool RecordExists(db::Connection& connection, RecordKind kind, std::int64_t id) {
  Statement record(
      connection,
      QStringLiteral("select 1 from %1 where ID = :ID").arg(TablesOf(kind).table.tableName()));
  record.bind(QStringLiteral("ID"), id);
  // Only whether a first row exists matters; the selected 1 is never read.
  return record.next();
}

QString RecordValue(db::Connection& connection, RecordKind kind, std::int64_t id,
                    const char* column) {
  const std::optional<db::Record> record = db::LoadRecord(connection, TablesOf(kind).table, id);
  return record ? record->text(QString::fromLatin1(column)) : QString();
}

QString ItemText(db::Connection& connection, RecordKind kind, std::int64_t id, const QString& b) {
  const KindTables& tables = TablesOf(kind);
  // A missing record shows its labels with empty values.
  const db::Record record =
      db::LoadRecord(connection, tables.table, id).value_or(db::Record(tables.table));
  QString text =
      QLatin1String(TitleOf(kind)) + b + b + LabelledLines(record, tables.table.valueColumns(), b);
  // A computer's text lists its addresses and accounts; a card's leaves out
  // its subscriptions, which have a text of their own.
  if (kind == RecordKind::Computer) {
    // Each child table gets its own section, in the order TablesOf lists them.
    for (const db::Table* child : tables.children) {
      text += Children(connection, *child, id, b);
    }
  }
  return text;
}

}  // namespace tresoria
