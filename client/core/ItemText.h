#pragma once

// One record of any kind as plain text: shown by View, and in its e-mail
// variant the body of a shared item.

#include "client/core/RecordKind.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace tresoria::db {
class Connection;
class Record;
struct Column;
}  // namespace tresoria::db

namespace tresoria {

// The record's text; every break it adds is a line feed, or "%0D%0A" when
// `isToEmail` (nothing else is encoded). A missing record gives its labels with
// empty values.
QString ItemTextForViewOrMail(db::Connection& connection, RecordKind kind, std::int64_t id,
                              bool isToEmail);
// The same with `lineBreak` as every break it adds.
QString ItemText(db::Connection& connection, RecordKind kind, std::int64_t id,
                 const QString& lineBreak);

// Whether the kind's table holds a record with this ID.
bool RecordExists(db::Connection& connection, RecordKind kind, std::int64_t id);

// One column of a record as text, for copying it: empty for NULL or a missing
// record. `column` must be one of the kind's table.
QString RecordValue(db::Connection& connection, RecordKind kind, std::int64_t id,
                    const char* column);

// "label: value" per column of the record, joined by `lineBreak`: a number
// with two decimals, a date as dd.mm.yyyy, a null value as nothing.
QString LabelledLines(const db::Record& record, const std::vector<const db::Column*>& columns,
                      const QString& lineBreak);

}  // namespace tresoria
