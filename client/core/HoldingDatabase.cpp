/*
 * Attaches a temporary encrypted database to the wallet's connection for the object's lifetime and
 * detaches it when the object is destroyed. Table names from table() work only between those two
 * points.
 */
#include "client/core/HoldingDatabase.h"

#include "common/Database.h"

#include <QRandomGenerator>

namespace tresoria {

HoldingDatabase::HoldingDatabase(db::Connection& connection, QString alias)
    : connection_(connection), alias_(std::move(alias)), file_(connection.path()) {
  // Eight 32-bit words make a 256-bit key from the system's random source. The key is kept only in
  // this local and is passed to the attach as an x'…' hex blob literal.
  quint32 key[8];
  QRandomGenerator::system()->fillRange(key);
  db::Statement attach(connection,
                       QStringLiteral("attach database :PATH as %1 key :KEY").arg(alias_));
  attach.bind(QStringLiteral(":PATH"), file_.fileName())
      .bind(QStringLiteral(":KEY"),
            QStringLiteral("x'%1'").arg(QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(key), sizeof key).toHex())));
  attach.exec();
  connection.exec(QStringLiteral("PRAGMA %1.journal_mode = OFF; PRAGMA %1.synchronous = OFF; "
                                 "PRAGMA %1.cache_size = -%2")
                      .arg(alias_)
                      .arg(kCacheKiB));
}

HoldingDatabase::~HoldingDatabase() {
  try {
    connection_.exec(QStringLiteral("detach database ") + alias_);
  } catch (const Error&) {
    // The file goes all the same; the connection forgets it when it closes.
  }
}

}  // namespace tresoria
