/*
 * Test helpers. They read raw file bytes, list folder entries including hidden ones, and dump
 * schema and rows as text lines in a fixed order for comparison. They also create plain or
 * passphrase-protected databases by running SQL through the project's Connection.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tresoria::test {

bool HasPlainHeader(const QString& path) {
  // The explicit length of 16 keeps the trailing NUL in the compared header.
  return ReadBytes(path).startsWith(QByteArray("SQLite format 3\0", 16));
}

QStringList FolderEntries(const QString& folder) {
  // NoDotAndDotDot drops . and .., and sorting by name makes the list comparable to a sorted
  // QStringList.
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList ColumnNames(db::Connection& connection, const QString& table) {
  // The table name is spliced in as-is, so it must be a plain identifier.
  db::Statement info(connection, QStringLiteral("PRAGMA table_info(%1)").arg(table));
  QStringList names;
  while (info.next()) {
    names << info.text(QStringLiteral("name"));
  }
  return names;
}

QStringList Snapshot(db::Connection& connection) {
  // Schema rows come first, then for each table a "-- name" marker followed by its rows in rowid
  // order. Equal databases therefore give equal lists.
  QStringList result =
      Rows(connection, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                      "ORDER BY type, name"));
  const QStringList tables =
      Rows(connection,
           QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
  for (const QString& table : tables) {
    result << QStringLiteral("-- ") + table;
    result << Rows(connection, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
  }
  return result;
}

void MakePlainDatabase(const QString& path, const QString& sql) {
  db::Connection connection;
  connection.openPlain(path, db::Connection::Mode::ReadWriteCreate);
  connection.exec(sql);
}

void MakeEncryptedDatabase(const QString& path, const QString& passphrase, const QString& sql) {
  db::Connection connection;
  connection.open(path, passphrase, db::Connection::Mode::ReadWriteCreate);
  connection.exec(sql);
}

}  // namespace tresoria::test
