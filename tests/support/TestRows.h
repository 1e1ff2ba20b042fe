#pragma once

// How every suite shows Qt texts and database rows in its checks and failures.

#include "common/Database.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

#include <ostream>

// Lets failures print Qt texts readably instead of as raw bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace tresoria::test {

// How a NULL looks in rows, so that it never equals an empty text.
inline const QString kNull = QStringLiteral("<NULL>");

// Each row of the query as one text, values joined by '|', NULL as `nullText`.
inline QStringList Rows(db::Connection& connection, const QString& sql,
                        const QString& nullText = kNull) {
  db::Statement query(connection, sql);
  QStringList rows;
  while (query.next()) {
    QStringList values;
    for (int i = 0; i < query.columnCount(); ++i) {
      values << (query.isNull(i) ? nullText : query.text(i));
    }
    rows << values.join(QLatin1Char('|'));
  }
  return rows;
}

}  // namespace tresoria::test
