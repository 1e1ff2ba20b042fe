// The three-way merge of two wallets, case by case from the folders of
// merge/: real wallets made from SQL, merged into a new file, whose rows and
// report must be exactly the expected ones.

#include "client/core/WalletMerge.h"

#include "FileBytes.h"
#include "TestSupport.h"
#include "common/Database.h"
#include "common/Error.h"
#include "common/LocalDatabase.h"
#include "common/Schema.h"
#include "common/Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

// kHost and kDate go into the names of conflict copies, as ConflictSuffix shows further down.
const QString kPassphrase = QStringLiteral("test passphrase");
const QString kHost = QStringLiteral("laptop");
const QDate kDate(2024, 5, 1);

// Path of one file in one case folder under the TRESORIA_MERGE_CASES folder.
QString CaseFile(const QString& name, const QString& file) {
  return QStringLiteral(TRESORIA_MERGE_CASES "/") + name + QLatin1Char('/') + file;
}

// An absent script gives an empty text, so a case without local.sql or server.sql leaves that side
// as the base made it.
QString Script(const QString& name, const QString& file) {
  const QString path = CaseFile(name, file);
  return QFileInfo::exists(path) ? QString::fromUtf8(test::ReadBytes(path)) : QString();
}

// Creates the wallet with the test passphrase and runs each script on it; blank scripts are
// skipped.
void MakeWallet(const QString& path, const QStringList& scripts) {
  db::Connection connection;
  db::OpenLocalDatabase(connection, path, kPassphrase);
  for (const QString& sql : scripts) {
    if (!sql.trimmed().isEmpty()) {
      connection.exec(sql);
    }
  }
}

QStringList ReportLines(const MergeReport& report) {
  // The summary comes first, then one line per conflict with its cause, table, name and the name
  // of the copy.
  QStringList lines{report.summary()};
  for (const MergeConflict& conflict : report.conflicts) {
    // Any cause other than BothChanged is printed as 'unique index'.
    lines << QStringLiteral("conflict (%1): %2 \"%3\" -> \"%4\"")
                 .arg(conflict.cause == MergeConflict::Cause::BothChanged
                          ? QStringLiteral("both changed")
                          : QStringLiteral("unique index"),
                      conflict.table, conflict.name, conflict.conflictCopyName);
  }
  if (report.ownerDiffered) {
    lines << QStringLiteral("owner: the server's differed");
  }
  return lines;
}

// Every row of every table, "TABLE ID: COLUMN=value; ..." with the NULL
// columns left out, then the tables' sequences.
QStringList Contents(const QString& path) {
  db::Connection connection;
  db::OpenForReading(connection, path, kPassphrase);
  QStringList lines;
  for (const db::Table* table : db::AllTables()) {
    // A table whose first column is a key is ordered by ID, with the ID in the line's prefix; the
    // others are ordered by rowid and get no prefix.
    const bool keyed = table->columns.front().type == db::ColumnType::Key;
    db::Statement rows(connection, QStringLiteral("select * from %1 order by %2")
                                       .arg(table->tableName(), keyed ? QStringLiteral("ID")
                                                                      : QStringLiteral("rowid")));
    while (rows.next()) {
      QStringList values;
      for (const db::Column& column : table->columns) {
        // Key columns are skipped because the ID already leads the line, and NULL columns are left
        // out.
        if (column.type != db::ColumnType::Key && !rows.isNull(column.columnName())) {
          values << column.columnName() + QLatin1Char('=') + rows.text(column.columnName());
        }
      }
      lines << table->tableName() +
                   (keyed ? QLatin1Char(' ') + rows.text(QStringLiteral("ID")) : QString()) +
                   QStringLiteral(": ") + values.join(QStringLiteral("; "));
    }
  }
  // Counters of zero are left out, so only tables that ever used their sequence add a line.
  for (const QString& sequence :
       test::Rows(connection, QStringLiteral("select name || '=' || seq from sqlite_sequence "
                                             "where seq > 0 order by name"))) {
    lines << QStringLiteral("sequence ") + sequence;
  }
  return lines;
}

// The schema objects of a wallet, as a new wallet has them.
QStringList SchemaObjects(db::Connection& connection) {
  return test::Rows(connection,
                    QStringLiteral("select type, name, tbl_name, sql from sqlite_master "
                                   "where name <> 'sqlite_sequence' order by name"));
}

// Child rows whose record is missing.
QStringList Orphans(db::Connection& connection) {
  // One row per orphan: subscriptions without their card, and IP and password rows without their
  // computer.
  return test::Rows(connection,
                    QStringLiteral("select 'CARDSUBSCRIPTION', ID from CARDSUBSCRIPTION "
                                   "  where CARDID not in (select ID from CREDITCARD) "
                                   "union all select 'COMPUTERIP', ID from COMPUTERIP "
                                   "  where RID not in (select ID from PCOMPUTER) "
                                   "union all select 'COMPUTERPASSWORD', ID from COMPUTERPASSWORD "
                                   "  where RID not in (select ID from PCOMPUTER)"));
}

class WalletMergeTest : public test::FreshDatabaseTest {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
};

// Every folder of merge/: base.sql (none: no base) makes the base; local.sql
// and server.sql run after it on the local and the server wallet. The result
// must hold exactly expected.txt: the report, then the rows. It must also be a
// complete wallet, without orphans, and merging it with itself must change
// nothing.
TEST_F(WalletMergeTest, EveryCaseGivesItsExpectedWallet) {
  const QDir cases(QStringLiteral(TRESORIA_MERGE_CASES));
  const QStringList names = cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // At least 15 case folders must be found, so a wrong or empty cases folder cannot pass with no
  // cases.
  ASSERT_GE(names.size(), 15);
  // The fresh fixture database gives the schema that every merged wallet must match exactly.
  const QStringList freshSchema = SchemaObjects(connection_);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Whether base.sql exists is checked apart from its text: without the file sides.base stays
    // empty and the merge runs with no base, while its empty text still runs harmlessly on both
    // sides.
    const bool hasBase = QFileInfo::exists(CaseFile(name, QStringLiteral("base.sql")));
    const QString base = Script(name, QStringLiteral("base.sql"));
    MergeSides sides;
    if (hasBase) {
      sides.base = folder.filePath(QStringLiteral("base.db3"));
      MakeWallet(sides.base, {base});
    }
    sides.local = folder.filePath(QStringLiteral("local.db3"));
    MakeWallet(sides.local, {base, Script(name, QStringLiteral("local.sql"))});
    sides.server = folder.filePath(QStringLiteral("server.db3"));
    MakeWallet(sides.server, {base, Script(name, QStringLiteral("server.sql"))});
    // The sides' bytes are kept so the test can check below that the merge wrote to neither file.
    const QByteArray localBytes = test::ReadBytes(sides.local);
    const QByteArray serverBytes = test::ReadBytes(sides.server);

    const QString result = folder.filePath(QStringLiteral("result.db3"));
    MergeReport report;
    ASSERT_NO_THROW(report = MergeWallets(sides, result, kPassphrase, kHost, kDate));
    const QStringList actual = ReportLines(report) + Contents(result);

    const QString expectedPath = CaseFile(name, QStringLiteral("expected.txt"));
    // TRESORIA_WRITE_GOLDEN=1 writes what the merge gives, to review and commit.
    if (qEnvironmentVariableIsSet("TRESORIA_WRITE_GOLDEN")) {
      // Golden mode writes the expected file before it is read, so that run compares the output
      // with itself.
      test::WriteBytes(expectedPath, (actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    const QStringList expected = QString::fromUtf8(test::ReadBytes(expectedPath))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(actual, expected);

    EXPECT_EQ(test::ReadBytes(sides.local), localBytes) << "the local file was written";
    EXPECT_EQ(test::ReadBytes(sides.server), serverBytes) << "the server's file was written";
    {
      ASSERT_NO_THROW(db::CheckReceivedDatabase(result, kPassphrase));
      db::Connection merged;
      db::OpenForReading(merged, result, kPassphrase);
      EXPECT_TRUE(db::SchemaIsCurrent(merged));
      EXPECT_EQ(SchemaObjects(merged), freshSchema);
      EXPECT_EQ(test::Rows(merged, QStringLiteral("PRAGMA integrity_check")),
                QStringList{QStringLiteral("ok")});
      EXPECT_EQ(Orphans(merged), QStringList());
    }

    // The result merged with itself as base, local and server must report zero changes and give
    // the same rows and sequences.
    const QString again = folder.filePath(QStringLiteral("again.db3"));
    const MergeReport same =
        MergeWallets({result, result, result}, again, kPassphrase, kHost, kDate);
    EXPECT_EQ(ReportLines(same),
              QStringList{QStringLiteral("merged: 0 from the server, 0 from here, 0 conflicts")});
    EXPECT_EQ(Contents(again), Contents(result));
  }
}

// The result is written only into a new file: one that holds data is refused
// and left as it was.
TEST_F(WalletMergeTest, ResultThatHoldsDataIsRefusedAndKept) {
  const QString local = path(QStringLiteral("local.db3"));
  MakeWallet(local, {QStringLiteral("insert into WEB (NAME) values ('Mail')")});
  // The result path is the fixture's own database file, which gets a WEB row; the connection is
  // closed so the file's bytes are final before they are read.
  const QString result = path(QString::fromLatin1(db::kDatabaseFileName));
  connection_.exec(QStringLiteral("insert into WEB (NAME) values ('Kept')"));
  connection_.close();
  const QByteArray before = test::ReadBytes(result);

  // The merge must throw and leave every byte of that file as it was.
  EXPECT_THROW(MergeWallets({{}, local, local}, result, kPassphrase, kHost, kDate), Error);
  EXPECT_EQ(test::ReadBytes(result), before);
}

// A side that cannot be read fails the merge with the engine's text, and is
// not made where it was missing.
TEST_F(WalletMergeTest, SideThatDoesNotOpenFailsTheMerge) {
  const QString local = path(QStringLiteral("local.db3"));
  MakeWallet(local, {QStringLiteral("insert into WEB (NAME) values ('Mail')")});
  const QString missing = path(QStringLiteral("missing.db3"));
  const QString other = path(QStringLiteral("other key.db3"));
  {
    db::Connection connection;
    // A wallet created under another passphrase, to serve as a side that cannot be opened with
    // kPassphrase.
    db::OpenLocalDatabase(connection, other, QStringLiteral("another pass phrase"));
  }
  struct Case {
    const char* what;
    MergeSides sides;
  } cases[] = {
      {"missing base", {missing, local, local}},
      {"missing server", {{}, local, missing}},
      {"server under another key", {{}, local, other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes to its own result path.
    const QString result = path(QStringLiteral("result %1.db3").arg(QLatin1String(c.what)));
    EXPECT_THROW(MergeWallets(c.sides, result, kPassphrase, kHost, kDate), db::DatabaseError);
    // Failing on the missing side must not create it.
    EXPECT_FALSE(QFileInfo::exists(missing));
  }
}

// An empty file, as a TemporaryFile makes it, takes the result.
TEST_F(WalletMergeTest, EmptyResultFileTakesTheMerge) {
  const QString local = path(QStringLiteral("local.db3"));
  MakeWallet(local, {QStringLiteral("insert into WEB (NAME) values ('Mail')")});
  const QString result = path(QStringLiteral("result.db3"));
  {
    // Opening for writing and closing makes an empty file at the result path.
    QFile empty(result);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  MergeWallets({{}, local, local}, result, kPassphrase, kHost, kDate);
  // The merge fills the empty file: Mail as WEB 1 with its sequence at 1.
  EXPECT_EQ(Contents(result), QStringList{QStringLiteral("WEB 1: NAME=Mail")} +
                                  QStringList{QStringLiteral("sequence WEB=1")});
}

TEST(ConflictSuffixTest, NamesHostAndIsoDateAndNumbersFromTwo) {
  struct Case {
    int number;
    const char* expected;
  } cases[] = {
      {1, "(conflict laptop 2024-05-01)"},
      {2, "(conflict laptop 2024-05-01 2)"},
      {12, "(conflict laptop 2024-05-01 12)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConflictSuffix(kHost, kDate, c.number), QString::fromLatin1(c.expected));
  }
}

TEST(MergeReportTest, SummaryCountsAll) {
  MergeReport report;
  report.fromServer = 3;
  report.fromHere = 1;
  report.conflicts.resize(2);
  // The summary shows the two counts and the number of conflicts, here the 2 default-made entries.
  EXPECT_EQ(report.summary(),
            QStringLiteral("merged: 3 from the server, 1 from here, 2 conflicts"));
}

}  // namespace
}  // namespace tresoria
