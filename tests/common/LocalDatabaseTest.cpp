/*
 * Checks OpenLocalDatabase on the wallet file. A missing or empty file becomes an encrypted
 * database holding the full schema. A plain file is encrypted in place, keeping its rows and its
 * autoincrement counters. Unreadable files fail with the engine's error and are left untouched.
 * Older tables gain their missing columns at the end, and a second run changes no byte. Each test
 * gets a fresh temporary folder, and Reopen makes the checks read what reached the disk. Each
 * parameterised suite names its generated tests after its cases.
 */
#include "common/LocalDatabase.h"

#include "TestSupport.h"
#include "common/Database.h"
#include "common/Schema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Defined before the include so that the header's declarations guarded by this macro are visible.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tresoria::db {
namespace {

using test::ColumnNames;
using test::FolderEntries;
using test::HasPlainHeader;
using test::kNull;
using test::kOtherPassphrase;
using test::kPassphrase;
using test::ReadBytes;
using test::Rows;

// Listed in name order to match Tables(), which sorts its result and leaves out sqlite_sequence.
const QStringList kTables = {"BANKACCOUNT", "CARDSUBSCRIPTION", "COMPUTERIP", "COMPUTERPASSWORD",
                             "CREDITCARD",  "MASTERPASSWORD",   "PCOMPUTER",  "WEB"};

class LocalDatabaseTest : public ::testing::Test {
 protected:
  // Opens the file afresh, so that what is checked is what reached the disk.
  void Reopen() {
    // Closing first ends the open connection, so any pending state is flushed before the fresh
    // open reads the file.
    connection_.close();
    connection_.open(path_, kPassphrase);
  }

  QStringList Tables() {
    // sqlite_sequence is left out because AUTOINCREMENT tables make the engine create it, and it
    // is not part of the schema's own list.
    return Rows(connection_,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                               "name <> 'sqlite_sequence' ORDER BY name"));
  }

  QTemporaryDir dir_;
  // Built from dir_, which is declared earlier and so already exists.
  QString path_ = dir_.filePath(QString::fromLatin1(kDatabaseFileName));
  // Declared last, so it is destroyed before dir_ removes the folder.
  Connection connection_;
};

// --- A new or empty file --------------------------------------------------------

class NewDatabaseTest : public LocalDatabaseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NewDatabaseTest, IsCreatedEncryptedWithEveryTableAndIndex) {
  // true: a zero-byte file is already at the path; false: there is no file.
  const bool emptyFileThere = GetParam();
  if (emptyFileThere) {
    test::WriteBytes(path_, {});
  }

  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  connection_.close();

  ASSERT_TRUE(QFile::exists(path_));
  EXPECT_FALSE(HasPlainHeader(path_));
  // Only the database file is left in the folder, with no journal or temporary copy beside it.
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{kDatabaseFileName});
  {
    Connection plain;
    plain.openPlain(path_, Connection::Mode::ReadOnly);
    // A connection with no key must fail at its first read, which shows the pages are encrypted.
    EXPECT_THROW(Rows(plain, QStringLiteral("SELECT name FROM sqlite_master")), DatabaseError);
  }

  Reopen();
  EXPECT_EQ(Tables(), kTables);
  // Creating the schema adds no master row.
  EXPECT_EQ(Rows(connection_, QStringLiteral("SELECT count(*) FROM MASTERPASSWORD")),
            QStringList{"0"});

  struct IndexCase {
    const char* name;
    const char* table;
    bool unique;
    QStringList columns;
  };
  // Listed in name order so that the names collected below match the ORDER BY query.
  const std::vector<IndexCase> indexes = {
      {"INDCARDID", "CARDSUBSCRIPTION", false, {"CARDID"}},
      {"INDCARDNAME", "CREDITCARD", false, {"NAME"}},
      {"INDCARDNUMBER", "CREDITCARD", true, {"CARDTYPE", "CARDNUMBER"}},
      {"INDCOMPUTERIP", "COMPUTERIP", true, {"ID", "RID"}},
      {"INDCOMPUTERIPRID", "COMPUTERIP", false, {"RID"}},
      {"INDCOMPUTERPASSWORD", "COMPUTERPASSWORD", true, {"ID", "RID"}},
      {"INDCOMPUTERPASSWORDRID", "COMPUTERPASSWORD", false, {"RID"}},
      {"INDIBAN", "BANKACCOUNT", true, {"IBAN"}},
      {"INDPCOMPUTER", "PCOMPUTER", true, {"NAME", "HOST"}},
      {"INDURL", "WEB", false, {"URL", "USER", "PASS"}},
      {"INDURL1", "COMPUTERPASSWORD", false, {"URL", "USER", "PASS"}},
  };
  QStringList expectedNames;
  for (const IndexCase& index : indexes) {
    expectedNames << index.name;
  }
  EXPECT_EQ(Rows(connection_, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                             "ORDER BY name")),
            expectedNames);

  for (const IndexCase& index : indexes) {
    SCOPED_TRACE(index.name);
    Statement list(connection_, QStringLiteral("PRAGMA index_list(%1)").arg(index.table));
    bool seen = false;
    while (list.next()) {
      if (list.text(QStringLiteral("name")) == QLatin1String(index.name)) {
        seen = true;
        EXPECT_EQ(list.integer(QStringLiteral("unique")) != 0, index.unique);
      }
    }
    EXPECT_TRUE(seen) << "not an index of " << index.table;

    // Index columns resolve to the table's own spelling; compare as SQL does.
    const QStringList columns =
        Rows(connection_, QStringLiteral("PRAGMA index_info(%1)").arg(index.name));
    ASSERT_EQ(columns.size(), index.columns.size());
    for (int i = 0; i < columns.size(); ++i) {
      // Case is ignored because the engine reports a column as the table spells it.
      // COMPUTERPASSWORD declares "user" and "pass", while the case lists USER and PASS.
      EXPECT_EQ(columns[i].section(QLatin1Char('|'), 2).toUpper(), index.columns[i].toUpper());
    }
  }
}

TEST_P(NewDatabaseTest, TablesHaveTheirColumnsInDeclaredOrder) {
  if (GetParam()) {
    test::WriteBytes(path_, {});
  }
  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  Reopen();

  struct TableCase {
    const char* table;
    QStringList columns;
  };
  // Names are in declared order and in each table's own mixed spelling, so this comparison is
  // case-sensitive.
  const TableCase tables[] = {
      {"MASTERPASSWORD",
       {"pass", "Name", "Phone", "EMAIL", "Country", "State", "Province", "City", "Address",
        "COMMENT", "HOST", "PORT", "USERNAME", "PASSWORD"}},
      {"WEB", {"ID", "NAME", "URL", "EMAIL", "USER", "PASS", "COMMENT"}},
      {"CREDITCARD",
       {"ID", "Name", "CARDTYPE", "CARDNUMBER", "CARDVALID", "CVC", "PIN", "CARDHOLDER",
        "COMMENT"}},
      {"CARDSUBSCRIPTION",
       {"ID", "CARDID", "Name", "Plan", "URL", "AMOUNT", "CURRENCY", "COMMENT", "SUBDATE", "USER",
        "PASS"}},
      {"BANKACCOUNT", {"ID", "NAME", "BANKTYPE", "IBAN", "BIG", "CURRENCY", "AMOUNT", "COMMENT"}},
      {"PCOMPUTER",
       {"ID", "NAME", "HOST", "MB", "CPU", "RAM", "VGA", "VGA2", "SSD", "HDD", "LAN", "WIFI", "OS",
        "COMMENT"}},
      {"COMPUTERIP", {"ID", "RID", "NAME", "IP", "MAC", "COMMENT"}},
      {"COMPUTERPASSWORD", {"ID", "RID", "NAME", "URL", "user", "pass", "COMMENT"}},
  };
  for (const TableCase& table : tables) {
    SCOPED_TRACE(table.table);
    EXPECT_EQ(ColumnNames(connection_, table.table), table.columns);
  }
}

// false runs as "NoFile" and true as "EmptyFile".
INSTANTIATE_TEST_SUITE_P(MissingOrEmptyFile, NewDatabaseTest, ::testing::Bool(),
                         [](const auto& info) {
                           return std::string(info.param ? "EmptyFile" : "NoFile");
                         });

// --- A plain file is encrypted in place -----------------------------------------

struct PlainFileCase {
  const char* name;
  const char* sql;
  const char* table;  // whose rows must come through unchanged
};

// Names the case in failure messages and test listings.
void PrintTo(const PlainFileCase& c, std::ostream* os) {
  *os << c.name;
}

class PlainFileTest : public LocalDatabaseTest,
                      public ::testing::WithParamInterface<PlainFileCase> {};

TEST_P(PlainFileTest, IsEncryptedInPlaceKeepingItsData) {
  const PlainFileCase& c = GetParam();
  test::MakePlainDatabase(path_, QString::fromUtf8(c.sql));
  QStringList before;
  {
    Connection plain;
    plain.openPlain(path_);
    // Read through a plain connection before encryption. ORDER BY rowid fixes the row order for
    // the later comparison.
    before = Rows(plain, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(c.table));
  }
  // Guards against a case whose rows were never inserted, which would make the comparison below
  // trivially equal.
  ASSERT_FALSE(before.isEmpty());
  ASSERT_TRUE(HasPlainHeader(path_));

  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  connection_.close();

  EXPECT_FALSE(HasPlainHeader(path_));
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{kDatabaseFileName});
  Reopen();
  EXPECT_EQ(Rows(connection_, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(c.table)),
            before);
  QStringList tables = Tables();
  // A table the schema does not know stays in the file beside the standard tables, so it is
  // removed before comparing.
  tables.removeAll(QStringLiteral("EXTRA_NOTES"));
  EXPECT_EQ(tables, kTables);
}

// WebRows carries non-ASCII text, a trailing space and a NULL. ExtraTable carries a blob, a real,
// a negative number and a NULL, all of which must survive unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainFileTest,
    ::testing::Values(
        PlainFileCase{"WebRows",
                      "CREATE TABLE WEB (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                      "NAME Char(200), URL char(700), EMAIL Char(400), USER Char(256), "
                      "PASS Char(256), COMMENT CHAR(500));"
                      "INSERT INTO WEB (NAME, URL, USER, PASS) VALUES "
                      "('Почта', 'https://mail.example', 'ivan', 'секрет '),"
                      "('Shop', 'https://shop.example', 'me', NULL);",
                      "WEB"},
        PlainFileCase{"ExtraTable",
                      "CREATE TABLE EXTRA_NOTES (K TEXT PRIMARY KEY, V BLOB, N REAL);"
                      "INSERT INTO EXTRA_NOTES VALUES ('a', x'00FF10', 2.5), ('b', NULL, -1);",
                      "EXTRA_NOTES"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalDatabaseTest, EncryptingKeepsTheAutoincrementCounter) {
  // A reused ID would tie a subscription to the wrong card after a deletion.
  test::MakePlainDatabase(
      path_,
      QStringLiteral("CREATE TABLE CREDITCARD (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                     "Name Char(200), CARDTYPE char(100) Not Null, CARDNUMBER char(16) Not Null, "
                     "CARDVALID CHAR(5), CVC CHAR(3), PIN CHAR(4), CARDHOLDER CHAR(300), "
                     "COMMENT CHAR(500));"
                     "INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER) VALUES ('VISA', '1'), "
                     "('VISA', '2'), ('VISA', '3');"
                     "DELETE FROM CREDITCARD WHERE ID = 3;"));

  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  connection_.exec(
      QStringLiteral("INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER) VALUES ('VISA', '4')"));
  // IDs 1 to 3 were used and 3 was deleted. The next ID is 4 only if the counter in
  // sqlite_sequence came through the encryption; a lost counter would hand out 3 again.
  EXPECT_EQ(connection_.lastInsertRowId(), 4);
}

// --- Files that cannot be opened ------------------------------------------------

struct UnreadableCase {
  const char* name;
  std::function<void(const QString& path)> make;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.name;
}

class UnreadableFileTest : public LocalDatabaseTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, GivesTheEngineErrorAndLeavesTheFileAlone) {
  GetParam().make(path_);
  // Captured before the attempt so that the file and the folder can be proved untouched
  // afterwards.
  const QByteArray bytes = ReadBytes(path_);
  const QStringList entries = FolderEntries(dir_.path());

  try {
    OpenLocalDatabase(connection_, path_, kPassphrase);
    // Reached only if the open did not throw.
    ADD_FAILURE() << "opened";
  } catch (const DatabaseError& error) {
    // The three cases all end in the engine's own message, whatever made the file unreadable.
    EXPECT_EQ(error.text(), "file is encrypted or is not a database");
  }

  // A failed open must not leave the connection half open.
  EXPECT_FALSE(connection_.isOpen());
  EXPECT_EQ(ReadBytes(path_), bytes);
  EXPECT_EQ(FolderEntries(dir_.path()), entries);
}

QByteArray RandomBytes(int size) {
  QByteArray data(size, '\0');
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  QRandomGenerator generator(20240229);
  for (char& byte : data) {
    byte = static_cast<char>(generator.bounded(256));
  }
  return data;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"OtherKey",
                       [](const QString& path) {
                         test::MakeEncryptedDatabase(
                             path, kOtherPassphrase,
                             QStringLiteral("CREATE TABLE WEB (ID INTEGER PRIMARY KEY, URL TEXT);"
                                            "INSERT INTO WEB (URL) VALUES ('https://a.example');"));
                       }},
        UnreadableCase{"RandomBytes",
                       [](const QString& path) { test::WriteBytes(path, RandomBytes(8192)); }},
        UnreadableCase{"TextFile",
                       [](const QString& path) {
                         // 14 bytes repeated 200 times gives a 2800-byte text file.
                         test::WriteBytes(path, QByteArray("name;url;user\n").repeated(200));
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Older files gain the columns they lack -------------------------------------

struct UpgradeCase {
  const char* name;
  bool encrypted;
  const char* table;
  // Filled from a pattern at run time, hence a std::string rather than a literal.
  std::string oldSql;   // creates `table` the old way and puts one row in it
  QStringList columns;  // expected afterwards
};

void PrintTo(const UpgradeCase& c, std::ostream* os) {
  *os << c.name;
}

class UpgradeTest : public LocalDatabaseTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, AddsOnlyTheMissingColumnsAtTheEnd) {
  const UpgradeCase& c = GetParam();
  const QString sql = QString::fromStdString(c.oldSql);
  if (c.encrypted) {
    test::MakeEncryptedDatabase(path_, kPassphrase, sql);
  } else {
    test::MakePlainDatabase(path_, sql);
  }
  QStringList oldColumns;
  QStringList oldRow;
  {
    Connection old;
    if (c.encrypted) {
      old.open(path_, kPassphrase);
    } else {
      old.openPlain(path_);
    }
    oldColumns = ColumnNames(old, c.table);
    // The single old row is kept so that each old column's value can be looked up by name later.
    oldRow = Rows(old, QStringLiteral("SELECT * FROM %1").arg(c.table));
  }
  ASSERT_EQ(oldRow.size(), 1);

  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  Reopen();

  const QStringList columns = ColumnNames(connection_, c.table);
  EXPECT_EQ(columns, c.columns);
  EXPECT_EQ(Tables(), kTables);

  const QStringList rows = Rows(connection_, QStringLiteral("SELECT * FROM %1").arg(c.table));
  ASSERT_EQ(rows.size(), 1);
  // Rows joins a row's values with '|', so splitting recovers them in column order.
  const QStringList values = rows[0].split(QLatin1Char('|'));
  const QStringList oldValues = oldRow[0].split(QLatin1Char('|'));
  ASSERT_EQ(values.size(), columns.size());
  for (int i = 0; i < columns.size(); ++i) {
    SCOPED_TRACE(columns[i].toStdString());
    // A column absent from the old table was added by the upgrade and must be NULL. An old column
    // must keep its value, found by name because its position may differ.
    const qsizetype old = oldColumns.indexOf(columns[i]);
    EXPECT_EQ(values[i], old < 0 ? kNull : oldValues[old]);
  }
}

// %1 receives extra column definitions placed just before the closing parenthesis, so that a case
// can start from a half-upgraded table.
const char kMasterOld[] =
    "CREATE TABLE MASTERPASSWORD (pass Char(256) Not null, Name Char(200), Phone Char(100), "
    "EMAIL Char(400), Country Char(100), State Char(100), Province Char(100), City Char(200), "
    "Address Char(400), COMMENT CHAR(500)%1);"
    "INSERT INTO MASTERPASSWORD (pass, Name, City) VALUES ('hash', 'Анна', 'Sofia ');";
const QStringList kMasterColumns = {"pass",  "Name",     "Phone", "EMAIL",   "Country",
                                    "State", "Province", "City",  "Address", "COMMENT"};

const char kCardSubscriptionOld[] =
    "CREATE TABLE CARDSUBSCRIPTION (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "CARDID INTEGER NOT NULL, Name Char(200), Plan Char(100), URL char(700), "
    "AMOUNT DOUBLE PRECISION, CURRENCY CHAR(3), COMMENT CHAR(500)%1);"
    "INSERT INTO CARDSUBSCRIPTION (CARDID, Name, AMOUNT, CURRENCY) "
    "VALUES (7, 'Music', 9.99, 'EUR');";
const QStringList kCardSubscriptionColumns = {"ID",  "CARDID", "Name",     "Plan",
                                              "URL", "AMOUNT", "CURRENCY", "COMMENT"};

// Fills the pattern's %1 with the extra column text; an empty extra gives the plain old table.
std::string Sql(const char* pattern, const char* extra) {
  return QString::fromUtf8(pattern).arg(QString::fromUtf8(extra)).toStdString();
}

std::vector<UpgradeCase> UpgradeCases() {
  const char* credit =
      "CREATE TABLE CREDITCARD (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, Name Char(200), "
      "CARDTYPE char(100) Not Null, CARDNUMBER char(16) Not Null, CARDVALID CHAR(5), CVC CHAR(3), "
      "PIN CHAR(4), COMMENT CHAR(500));"
      "INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER, CVC, COMMENT) "
      "VALUES ('VISA', '4111111111111111', '123', 'старая');";
  const char* pcomputer =
      "CREATE TABLE PCOMPUTER (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, NAME Char(200), "
      "HOST CHAR(400), MB Char(500), CPU Char(500), RAM Char(500), VGA Char(500), VGA2 Char(500), "
      "SSD Char(500), HDD Char(500), OS Char(254), COMMENT CHAR(500));"
      "INSERT INTO PCOMPUTER (NAME, HOST, OS, COMMENT) VALUES ('desk', 'desk.lan', 'Linux', 'x');";

  const QStringList server = {"HOST", "PORT", "USERNAME", "PASSWORD"};
  // Columns the table already has stay where they are, and only the missing ones are appended, in
  // the schema's order. For example, MasterWithPasswordOnly keeps PASSWORD after COMMENT and then
  // gains HOST, PORT and USERNAME.
  return {
      {"MasterWithoutServerPlain", false, "MASTERPASSWORD", Sql(kMasterOld, ""),
       kMasterColumns + server},
      {"MasterWithoutServerEncrypted", true, "MASTERPASSWORD", Sql(kMasterOld, ""),
       kMasterColumns + server},
      // Left half-upgraded by an interrupted run: the rest is added.
      {"MasterWithHostOnly", false, "MASTERPASSWORD", Sql(kMasterOld, ", HOST Char(300)"),
       kMasterColumns + server},
      {"MasterWithPasswordOnly", true, "MASTERPASSWORD", Sql(kMasterOld, ", PASSWORD Char(256)"),
       kMasterColumns + QStringList{"PASSWORD", "HOST", "PORT", "USERNAME"}},
      {"CreditCardWithoutHolder",
       true,
       "CREDITCARD",
       credit,
       {"ID", "Name", "CARDTYPE", "CARDNUMBER", "CARDVALID", "CVC", "PIN", "COMMENT",
        "CARDHOLDER"}},
      {"SubscriptionWithoutDateAndLogin", false, "CARDSUBSCRIPTION", Sql(kCardSubscriptionOld, ""),
       kCardSubscriptionColumns + QStringList{"SUBDATE", "USER", "PASS"}},
      {"SubscriptionWithoutDate", true, "CARDSUBSCRIPTION",
       Sql(kCardSubscriptionOld, ", USER Char(256), PASS Char(256)"),
       kCardSubscriptionColumns + QStringList{"USER", "PASS", "SUBDATE"}},
      {"SubscriptionWithoutLogin", false, "CARDSUBSCRIPTION",
       Sql(kCardSubscriptionOld, ", SUBDATE DATE"),
       kCardSubscriptionColumns + QStringList{"SUBDATE", "USER", "PASS"}},
      {"SubscriptionWithUserOnly", true, "CARDSUBSCRIPTION",
       Sql(kCardSubscriptionOld, ", SUBDATE DATE, USER Char(256)"),
       kCardSubscriptionColumns + QStringList{"SUBDATE", "USER", "PASS"}},
      {"ComputerWithoutNetwork",
       false,
       "PCOMPUTER",
       pcomputer,
       {"ID", "NAME", "HOST", "MB", "CPU", "RAM", "VGA", "VGA2", "SSD", "HDD", "OS", "COMMENT",
        "LAN", "WIFI"}},
  };
}

// Each case is named after its name field in the test listing.
INSTANTIATE_TEST_SUITE_P(Cases, UpgradeTest, ::testing::ValuesIn(UpgradeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An upgrade cut short between two of its statements (here: the engine refuses
// the second one) leaves the file as it was, and the next start completes it.
TEST_F(LocalDatabaseTest, AnInterruptedUpgradeChangesNothing) {
  test::MakeEncryptedDatabase(path_, kPassphrase, QString::fromStdString(Sql(kMasterOld, "")));
  {
    Connection old;
    old.open(path_, kPassphrase);
    // Counts ALTER TABLE checks made by the authorizer for the whole upgrade run.
    int alters = 0;
    sqlite3_set_authorizer(
        old.handle(),
        [](void* count, int action, const char*, const char*, const char*, const char*) {
          // The count rises on each ALTER TABLE check, and only the second one is refused, so the
          // first ALTER has already succeeded when the run fails.
          if (action == SQLITE_ALTER_TABLE && ++*static_cast<int*>(count) == 2) {
            return SQLITE_DENY;
          }
          return SQLITE_OK;
        },
        &alters);
    EXPECT_THROW(RunSchemaStatements(old), DatabaseError);
    // Exactly two ALTER checks were made, so the run stopped at the refused one.
    EXPECT_EQ(alters, 2);
  }
  connection_.open(path_, kPassphrase);
  // The column added by the first ALTER is gone too, so the whole upgrade was undone as one unit.
  EXPECT_EQ(ColumnNames(connection_, QStringLiteral("MASTERPASSWORD")), kMasterColumns);
  // No other table was created either.
  EXPECT_EQ(Tables(), QStringList{"MASTERPASSWORD"});
  connection_.close();

  // A normal open afterwards completes the upgrade from the untouched file.
  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  const QStringList upgraded = kMasterColumns + QStringList{"HOST", "PORT", "USERNAME", "PASSWORD"};
  EXPECT_EQ(ColumnNames(connection_, QStringLiteral("MASTERPASSWORD")), upgraded);
  // The old row keeps its values, including the trailing space in 'Sofia '. PORT is new and
  // therefore NULL.
  EXPECT_EQ(Rows(connection_, QStringLiteral("SELECT Name, City, PORT FROM MASTERPASSWORD")),
            QStringList{QStringLiteral("Анна|Sofia |") + kNull});
}

// --- Opening again --------------------------------------------------------------

TEST_F(LocalDatabaseTest, SecondRunLeavesAnUpToDateFileUnchanged) {
  test::MakePlainDatabase(path_, QString::fromStdString(Sql(kMasterOld, "")));
  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  connection_.exec(QStringLiteral(
      "INSERT INTO WEB (NAME, URL, USER, PASS) VALUES ('mail', 'https://m.example', 'u', 'p');"
      "INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER, CARDHOLDER) VALUES ('MC', '5500', 'A B');"
      "INSERT INTO PCOMPUTER (NAME, HOST, LAN) VALUES ('nas', 'nas.lan', '10G');"));
  // Taken after an upgrade, an encryption and some inserts, so the second run starts from an
  // up-to-date file.
  const QStringList snapshot = test::Snapshot(connection_);
  connection_.close();
  const QByteArray bytes = ReadBytes(path_);

  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  EXPECT_EQ(test::Snapshot(connection_), snapshot);
  connection_.close();
  // The second open wrote nothing: the bytes on disk are identical.
  EXPECT_EQ(ReadBytes(path_), bytes);
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{kDatabaseFileName});
}

// --- Unique indexes -------------------------------------------------------------

struct UniqueCase {
  const char* name;
  const char* first;
  const char* second;
  const char* error;  // nullptr: the second row is allowed
};

void PrintTo(const UniqueCase& c, std::ostream* os) {
  *os << c.name;
}

class UniqueIndexTest : public LocalDatabaseTest,
                        public ::testing::WithParamInterface<UniqueCase> {};

TEST_P(UniqueIndexTest, RefusesOnlyTrueDuplicates) {
  const UniqueCase& c = GetParam();
  ASSERT_NO_THROW(OpenLocalDatabase(connection_, path_, kPassphrase));
  connection_.exec(QString::fromUtf8(c.first));
  // nullptr means the second insert must succeed.
  if (c.error == nullptr) {
    EXPECT_NO_THROW(connection_.exec(QString::fromUtf8(c.second)));
    return;
  }
  try {
    // The DatabaseError text carries the constraint message checked below.
    Statement(connection_, QString::fromUtf8(c.second)).exec();
    ADD_FAILURE() << "the duplicate was stored";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.text(), c.error);
  }
}

// A unique index allows two NULL IBANs but refuses two empty strings. WEB's index is not unique,
// so the same login may be stored twice. Card numbers and computer names are unique only together
// with their type or host.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueIndexTest,
    ::testing::Values(
        UniqueCase{
            "CardSameTypeAndNumber",
            "INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER) VALUES ('VISA', '4111')",
            "INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER, Name) VALUES ('VISA', '4111', 'b')",
            "UNIQUE constraint failed: CREDITCARD.CARDTYPE, CREDITCARD.CARDNUMBER"},
        UniqueCase{"CardSameNumberOtherType",
                   "INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER) VALUES ('VISA', '4111')",
                   "INSERT INTO CREDITCARD (CARDTYPE, CARDNUMBER) VALUES ('MC', '4111')", nullptr},
        UniqueCase{"BankSameIban",
                   "INSERT INTO BANKACCOUNT (NAME, IBAN) VALUES ('a', 'DE89370400440532013000')",
                   "INSERT INTO BANKACCOUNT (NAME, IBAN) VALUES ('b', 'DE89370400440532013000')",
                   "UNIQUE constraint failed: BANKACCOUNT.IBAN"},
        UniqueCase{"BankEmptyIbanTwice", "INSERT INTO BANKACCOUNT (NAME, IBAN) VALUES ('a', '')",
                   "INSERT INTO BANKACCOUNT (NAME, IBAN) VALUES ('b', '')",
                   "UNIQUE constraint failed: BANKACCOUNT.IBAN"},
        UniqueCase{"BankNullIbanTwice", "INSERT INTO BANKACCOUNT (NAME) VALUES ('a')",
                   "INSERT INTO BANKACCOUNT (NAME, IBAN) VALUES ('b', NULL)", nullptr},
        UniqueCase{"ComputerSameNameAndHost",
                   "INSERT INTO PCOMPUTER (NAME, HOST) VALUES ('desk', 'desk.lan')",
                   "INSERT INTO PCOMPUTER (NAME, HOST, OS) VALUES ('desk', 'desk.lan', 'BSD')",
                   "UNIQUE constraint failed: PCOMPUTER.NAME, PCOMPUTER.HOST"},
        UniqueCase{"ComputerSameNameOtherHost",
                   "INSERT INTO PCOMPUTER (NAME, HOST) VALUES ('desk', 'desk.lan')",
                   "INSERT INTO PCOMPUTER (NAME, HOST) VALUES ('desk', 'desk.wifi')", nullptr},
        UniqueCase{"WebSameLoginTwice",
                   "INSERT INTO WEB (URL, USER, PASS) VALUES ('https://a.example', 'u', 'p')",
                   "INSERT INTO WEB (URL, USER, PASS) VALUES ('https://a.example', 'u', 'p')",
                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tresoria::db
