#pragma once

// Adds the logins and cards of another password manager's export to the
// wallet; it never changes or deletes what the wallet holds. The file is read
// whole first, into a holding database, and what the import would do is
// counted; only then, when asked, does one transaction add the records. A web
// account equal in name, URL and user name to one already there (or earlier
// in the file) is skipped and counted as already here; a card, when its type
// and number are, the wallet holding one card of each.

#include "client/core/ForeignItem.h"
#include "client/core/HoldingDatabase.h"
#include "client/core/TransferProgress.h"

#include <QString>

namespace tresoria {

namespace db {
class Connection;
}

struct ForeignFormat;

struct ImportCounts {
  int webAccounts = 0;  // added, or to be added
  int cards = 0;
  int alreadyHere = 0;
  SkippedItems skipped;

  // "312 web accounts, 4 cards; 17 already here; 3 secure notes skipped".
  QString text() const;
  int added() const { return webAccounts + cards; }
};

class ForeignImport {
 public:
  // Attaches the holding database to `wallet` for the import's life.
  explicit ForeignImport(db::Connection& wallet);

  // Reads the file at `path` as `format` and counts what the import would
  // add. Writes nothing to the wallet. False when `progress` asked to cancel.
  // Throws tresoria::Error naming the line, entry or item that is wrong.
  bool read(const ForeignFormat& format, const QString& path, TransferProgress* progress = nullptr);
  const ImportCounts& plan() const { return plan_; }

  // Adds what was read and is not in the wallet yet, all or nothing, and
  // tells what it added: another program may have added some meanwhile.
  // Throws tresoria::Error.
  ImportCounts commit();

 private:
  // Counts the held records the wallet already has, marking them.
  int markWhatIsHere();
  int held(const QString& table, bool here);

  db::Connection& wallet_;
  HoldingDatabase holding_;
  ImportCounts plan_;
  int repeatedInFile_ = 0;
};

}  // namespace tresoria
