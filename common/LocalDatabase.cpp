/*
 * Opens and checks the program's encrypted SQLite database files through Connection and Statement.
 * OpenLocalDatabase prepares a file for use: it creates it, encrypts it if it is plain, opens it
 * keyed and updates the schema. OpenForReading rolls a hot journal back before a read-only open.
 * The three check functions range from a bare open and probe to a whole-file check that folds its
 * first failure into one DatabaseError.
 */
#include "common/LocalDatabase.h"

#include "common/Database.h"
#include "common/EncryptionTool.h"
#include "common/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

namespace tresoria::db {

void OpenLocalDatabase(Connection& connection, const QString& path, const QString& passphrase) {
  // A missing file is first opened plain with creation allowed and then closed, so the steps below
  // treat it as an existing file.
  if (!QFileInfo::exists(path)) {
    connection.close();
    connection.openPlain(path, Connection::Mode::ReadWriteCreate);
  }
  // Closed before IsPlainDatabaseFile and EncryptInPlace touch the file, so this connection holds
  // no handle on it while it is read or rewritten.
  connection.close();
  // Only a plain file is not under the cipher. Any other file either opens
  // with the pass phrase below or fails there with the error a separate probe
  // would give; probing first would derive the key twice.
  if (IsPlainDatabaseFile(path)) {
    EncryptInPlace(path, passphrase);
  }
  connection.close();
  // Opened keyed in ReadWrite mode, without creation, so a file that vanished meanwhile fails here
  // instead of coming back empty.
  connection.open(path, passphrase, Connection::Mode::ReadWrite);
  RunSchemaStatements(connection);
  // Any transaction still open after the schema step is committed, so the caller gets a connection
  // with none pending.
  if (connection.inTransaction()) {
    connection.commit();
  }
}

void OpenForReading(Connection& connection, const QString& path, const QString& passphrase) {
  try {
    connection.open(path, passphrase, Connection::Mode::ReadOnly);
  } catch (const DatabaseError& error) {
    // A connection for reading only cannot roll a hot journal back and says so.
    if (error.code() != SQLITE_READONLY || !QFileInfo::exists(path + QStringLiteral("-journal"))) {
      throw;
    }
    {
      // This writable connection closes at the end of the block, before the read-only open is
      // tried again.
      Connection recovering;
      recovering.open(path, passphrase, Connection::Mode::ReadWrite);  // its first read rolls back
    }
    // A second failure here propagates; there is no further retry.
    connection.open(path, passphrase, Connection::Mode::ReadOnly);
  }
}

void CheckDatabaseFile(const QString& path, const QString& passphrase,
                       std::chrono::milliseconds busyWait) {
  Connection connection;
  connection.setBusyWait(busyWait);
  connection.open(path, passphrase, Connection::Mode::ReadOnly);
  // LIMIT 0 yields no rows but still needs the schema and the table, so a wrong pass phrase or a
  // file without MASTERPASSWORD fails at exec.
  Statement probe(connection, QStringLiteral("SELECT * FROM MASTERPASSWORD LIMIT 0"));
  probe.exec();
}

void CheckReceivedDatabase(const QString& path, const QString& passphrase) {
  try {
    CheckDatabaseFile(path, passphrase);
  } catch (const DatabaseError& error) {
    // Only the text changes: the engine's message follows the prefix.
    throw DatabaseError(
        QStringLiteral("The received file is not a Tresoria database: %1").arg(error.text()));
  }
}

void CheckWholeDatabase(const QString& path, const QString& passphrase,
                        const PageCheck& pageCheck) {
  // Runs on every exit, thrown or not, after the connection inside the try block has been
  // destroyed.
  const auto removeLogFiles = qScopeGuard([&path] {
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
  });
  // The first column of the first row as text, or empty when the statement yields no row.
  const auto single = [](Connection& connection, const char* sql) {
    Statement statement(connection, QString::fromLatin1(sql));
    return statement.next() ? statement.text(0) : QString();
  };
  // The first failed check sets `why` and ends the chain; an empty `why` means the file passed.
  QString why;
  try {
    Connection connection;
    // A Sound page check supplies the raw key, so the open skips deriving the key from the pass
    // phrase again.
    connection.open(path, pageCheck.rawKey.isEmpty() ? passphrase : pageCheck.rawKey,
                    Connection::Mode::ReadOnly);
    const qint64 pages = single(connection, "PRAGMA page_count").toLongLong();
    const qint64 pageSize = single(connection, "PRAGMA page_size").toLongLong();
    const qint64 size = QFileInfo(path).size();
    if (single(connection, "PRAGMA journal_mode")
            .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
      why = QStringLiteral("it keeps its changes in a write-ahead log.");
    } else if (pages * pageSize != size) {
      why = QStringLiteral("its %1 bytes are not its %2 pages of %3 bytes.")
                .arg(size)
                .arg(pages)
                .arg(pageSize);
    } else if (pageCheck.outcome == PageCheck::Outcome::Damaged) {
      why = QStringLiteral("it is damaged (%1).").arg(pageCheck.damage);
    } else if (const QString check = pageCheck.outcome == PageCheck::Outcome::Sound
                                         ? QStringLiteral("ok")
                                         : single(connection, "PRAGMA quick_check");
               check != QLatin1String("ok")) {
      // quick_check reads every page in use, and the cipher authenticates each.
      why = QStringLiteral("it is damaged (%1).").arg(check);
    } else if (single(connection,
                      "SELECT count(*) FROM MASTERPASSWORD "
                      "WHERE trim(coalesce(USERNAME, '')) <> ''")
                   .toLongLong() == 0) {
      why = QStringLiteral("it names no user who may log in.");
    }
  } catch (const DatabaseError& error) {
    // A failure to open the file or to run any statement becomes the reason, with the engine's
    // text.
    why = error.text();
  }
  if (!why.isEmpty()) {
    throw DatabaseError(QStringLiteral("The received file is not a Tresoria database: ") + why);
  }
}

}  // namespace tresoria::db
