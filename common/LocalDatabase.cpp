#include "LocalDatabase.h"

#include "Database.h"
#include "EncryptionTool.h"
#include "Schema.h"

#include <QFileInfo>

namespace tresoria::db {

void OpenLocalDatabase(Connection& connection, const QString& path, const QString& passphrase) {
  if (!QFileInfo::exists(path)) {
    connection.close();
    connection.openPlain(path, Connection::Mode::ReadWriteCreate);
  }
  connection.close();
  // Only a plain file is not under the cipher. Any other file either opens
  // with the pass phrase below or fails there with the error a separate probe
  // would give; probing first would derive the key twice.
  if (IsPlainDatabaseFile(path)) {
    EncryptInPlace(path, passphrase);
  }
  connection.close();
  connection.open(path, passphrase, Connection::Mode::ReadWrite);
  RunSchemaStatements(connection);
  if (connection.inTransaction()) {
    connection.commit();
  }
}

void CheckDatabaseFile(const QString& path, const QString& passphrase) {
  Connection connection;
  connection.open(path, passphrase, Connection::Mode::ReadOnly);
  Statement probe(connection, QStringLiteral("SELECT * FROM MASTERPASSWORD LIMIT 0"));
  probe.exec();
}

void CheckReceivedDatabase(const QString& path, const QString& passphrase) {
  try {
    CheckDatabaseFile(path, passphrase);
  } catch (const DatabaseError& error) {
    throw DatabaseError(
        QStringLiteral("The received file is not a Tresoria database: %1").arg(error.text()));
  }
}

}  // namespace tresoria::db
