#pragma once

// Where an import holds rows before they go into the wallet: an encrypted
// database of its own beside the wallet, under a key that lives only in
// memory, attached to the wallet's connection under `alias` for the import and
// deleted after it. It needs no journal, and nothing of it reaches the
// wallet's file; its pages wait on disk, not in memory.

#include "common/TemporaryFile.h"

#include <QString>

namespace tresoria {

namespace db {
class Connection;
}

class HoldingDatabase {
 public:
  HoldingDatabase(db::Connection& connection, QString alias);
  ~HoldingDatabase();
  HoldingDatabase(const HoldingDatabase&) = delete;
  HoldingDatabase& operator=(const HoldingDatabase&) = delete;

  // "ALIAS.name", a table of the holding database.
  QString table(const QString& name) const { return alias_ + QLatin1Char('.') + name; }

 private:
  static constexpr int kCacheKiB = 16 * 1024;

  db::Connection& connection_;
  QString alias_;
  // Named and locked as every temporary file beside the wallet, so that one
  // a killed import leaves is removed at the next start; removed after the detach.
  TemporaryFile file_;
};

}  // namespace tresoria
