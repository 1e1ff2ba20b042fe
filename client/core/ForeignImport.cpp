/*
 * Stages another manager's export in holding tables reached through holding_ on the wallet's
 * connection, then copies the staged rows into the wallet. The constructor creates one holding
 * table per HeldTable, with a unique index on its key. read() inserts each item with "insert or
 * ignore", so repeats within the file collapse. markWhatIsHere then flags held rows whose key the
 * wallet already has, and the plan is counted from the flags. commit() marks again inside its own
 * transaction and copies only unflagged rows, in file order, so read() must come first.
 */
#include "client/core/ForeignImport.h"

#include "client/core/ExchangeFormats.h"
#include "client/core/ForeignRecords.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace tresoria {

namespace {

// How a held record of each table is told from the wallet's: the columns
// compared, which the holding database keeps as text, never NULL.
struct HeldTable {
  const db::Table& table;
  QStringList key;
};

const std::vector<HeldTable>& HeldTables() {
  // The order matters: read() picks the card insert as index 1 and the web insert as index 0.
  static const std::vector<HeldTable> tables{
      {db::WebTable(), {QStringLiteral("NAME"), QStringLiteral("URL"), QStringLiteral("USER")}},
      {db::CardTable(), {QStringLiteral("CARDTYPE"), QStringLiteral("CARDNUMBER")}},
  };
  return tables;
}

QString Counted(int count, const char* one, const char* many) {
  // Counted(1, "card", "cards") gives "1 card" and Counted(4, ...) gives "4 cards". Zero takes the
  // plural.
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

QString ImportCounts::text() const {
  QString text = Counted(webAccounts, "web account", "web accounts") + QStringLiteral(", ") +
                 Counted(cards, "card", "cards");
  if (alreadyHere > 0) {
    text += QStringLiteral("; %1 already here").arg(alreadyHere);
  }
  QStringList passed;
  const auto add = [&passed](int count, const char* one, const char* many) {
    if (count > 0) {
      passed << Counted(count, one, many);
    }
  };
  add(skipped.secureNotes, "secure note", "secure notes");
  add(skipped.identities, "identity", "identities");
  add(skipped.historyEntries, "history entry", "history entries");
  add(skipped.recycleBin, "entry in the recycle bin", "entries in the recycle bin");
  add(skipped.other, "other item", "other items");
  if (!passed.isEmpty()) {
    text += QStringLiteral("; ") + passed.join(QStringLiteral(", ")) + QStringLiteral(" skipped");
  }
  return text;
}

ForeignImport::ForeignImport(db::Connection& wallet)
    : wallet_(wallet), holding_(wallet, QStringLiteral("FOREIGNIMPORT")) {
  for (const HeldTable& held : HeldTables()) {
    QStringList columns;
    for (const db::Column* column : held.table.valueColumns()) {
      columns << column->columnName();
    }
    // Each holding table takes the wallet table's value columns untyped, plus SEQ to keep file
    // order and HERE for the mark. The unique key index makes a later equal row be ignored at
    // insert.
    wallet_.exec(QStringLiteral("create table %1 (SEQ integer primary key, %2, HERE integer not "
                                "null default 0); create unique index %1_KEY on %3 (%4)")
                     .arg(holding_.table(held.table.tableName()),
                          columns.join(QStringLiteral(", ")), held.table.tableName(),
                          held.key.join(QStringLiteral(", "))));
  }
}

bool ForeignImport::read(const ForeignFormat& format, const QString& path,
                         TransferProgress* progress) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError(QStringLiteral("Cannot read \"%1\": %2")
                        .arg(QFileInfo(path).fileName(), file.errorString()));
  }
  // The reader gets only the file name, for its messages.
  const std::unique_ptr<ForeignReader> reader = format.open(file, QFileInfo(path).fileName());
  // Only the holding database is written: the wallet stays open to others.
  db::Transaction transaction(wallet_, db::Transaction::Lock::OnFirstWrite);
  std::vector<std::unique_ptr<db::Statement>> inserts;
  for (const HeldTable& held : HeldTables()) {
    QString insert = held.table.insertStatement(held.table.valueColumns());
    // This rewrites the table's own insert to target the holding table and ignore key conflicts.
    // It relies on the generated text starting with "insert into <name> ".
    insert.replace(
        QStringLiteral("insert into %1 ").arg(held.table.tableName()),
        QStringLiteral("insert or ignore into %1 ").arg(holding_.table(held.table.tableName())));
    inserts.push_back(std::make_unique<db::Statement>(wallet_, insert));
  }
  // Progress is the file's byte position. On cancel the function returns before
  // transaction.commit().
  while (const std::optional<ForeignItem> item = reader->next()) {
    if (progress != nullptr) {
      progress->done = file.pos();
      if (progress->cancel) {
        return false;
      }
    }
    const db::Record record = RecordOf(*item);
    db::Statement& insert = *inserts[item->kind == ForeignItem::Kind::Card ? 1 : 0];
    for (const db::Column* column : record.table().valueColumns()) {
      db::BindValue(insert, *column, record.value(column->columnName()));
    }
    insert.exec();
    insert.reset();
    // changes() is 0 only when the unique key ignored the row, that is, when an equal record came
    // earlier in the file.
    if (wallet_.changes() == 0) {
      ++repeatedInFile_;
    }
  }
  // The prepared statements are released before the counting queries run and the transaction
  // commits.
  inserts.clear();
  plan_.skipped = reader->skipped();
  plan_.alreadyHere = repeatedInFile_ + markWhatIsHere();
  // The plan counts held rows not marked as already in the wallet.
  plan_.webAccounts = held(db::WebTable().tableName(), false);
  plan_.cards = held(db::CardTable().tableName(), false);
  transaction.commit();
  return true;
}

int ForeignImport::markWhatIsHere() {
  int here = 0;
  for (const HeldTable& held : HeldTables()) {
    const QString name = held.table.tableName();
    const QString table = holding_.table(name);
    QStringList same;
    for (const QString& column : held.key) {
      const bool required = held.table.column(column).required;
      // Nullable wallet columns are compared through coalesce, so a wallet USER of NULL matches a
      // held USER of "". Required columns are compared directly.
      same << QStringLiteral("h.%1 = %2")
                  .arg(column, required ? QStringLiteral("w.") + column
                                        : QStringLiteral("coalesce(w.%1, '')").arg(column));
    }
    // The wallet's rows are read once, each looked up in the held key's index.
    wallet_.exec(QStringLiteral("update %1 set HERE = 0; update %1 set HERE = 1 where SEQ in "
                                "(select h.SEQ from main.%2 w join %1 h on %3)")
                     .arg(table, name, same.join(QStringLiteral(" and "))));
    // this-> is needed because the loop variable `held` hides the member function.
    here += this->held(name, true);
  }
  return here;
}

int ForeignImport::held(const QString& table, bool here) {
  db::Statement count(wallet_, QStringLiteral("select count(*) from %1 where HERE = %2")
                                   .arg(holding_.table(table))
                                   .arg(here ? 1 : 0));
  count.next();
  return static_cast<int>(count.integer(0));
}

ImportCounts ForeignImport::commit() {
  ImportCounts done = plan_;
  db::Transaction transaction(wallet_);
  // The marks are refreshed inside this writing transaction, so the insert below sees the wallet
  // as it is now.
  done.alreadyHere = repeatedInFile_ + markWhatIsHere();
  for (const HeldTable& held : HeldTables()) {
    const QString columns = db::ColumnList(held.table.valueColumns());
    // Only unmarked rows are copied, in SEQ (file) order. changes() then gives what this insert
    // added, and that replaces the plan's count for the table.
    wallet_.exec(QStringLiteral("insert into main.%1 (%2) select %2 from %3 where HERE = 0 order "
                                "by SEQ")
                     .arg(held.table.tableName(), columns, holding_.table(held.table.tableName())));
    (&held.table == &db::CardTable() ? done.cards : done.webAccounts) = wallet_.changes();
  }
  transaction.commit();
  return done;
}

}  // namespace tresoria
