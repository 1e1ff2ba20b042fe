#pragma once

// Small helpers shared by the suite: raw file access, folder listings and
// plain-text snapshots of database contents, all through the project's own
// database layer.

#include "FileBytes.h"
#include "TestRows.h"
#include "common/Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tresoria::test {

inline const QString kPassphrase = QStringLiteral("Kx7pQ2mZ9rT4vB8nW3cY5dL");
inline const QString kOtherPassphrase = QStringLiteral("Zz1Yy2Xx3Ww4Vv5Uu6Tt7Ss");

// True when the file starts with the header of an unencrypted SQLite file.
bool HasPlainHeader(const QString& path);

// Every entry of the folder, hidden ones included, sorted.
QStringList FolderEntries(const QString& folder);

// Column names of `table` in declared order, as the file stores them.
QStringList ColumnNames(db::Connection& connection, const QString& table);

// Every row of every table, plus the schema text, in a stable order.
QStringList Snapshot(db::Connection& connection);

// Files made outside the code under test: a plain one and an encrypted one,
// each filled by running `sql`.
void MakePlainDatabase(const QString& path, const QString& sql);
void MakeEncryptedDatabase(const QString& path, const QString& passphrase, const QString& sql);

}  // namespace tresoria::test
