/*
 * Saves and reloads a computer together with its address and account rows in a freshly seeded
 * database, and checks what lands in PCOMPUTER, COMPUTERIP and COMPUTERPASSWORD. Row, Computer and
 * Rows build db::Record values from plain texts in the tables' declared value-column order. Texts
 * turns records back into text lists, so loaded and typed rows compare field by field. The fixture
 * seeds two computers before each test, and snapshot captures every row so a test can show that
 * nothing changed. The tests cover list order, rollback on failure at any step, a unique clash,
 * the blank-fields rule and a save over rows changed since they were loaded.
 */
#include "client/core/ComputerRecord.h"

#include "TestSupport.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace tresoria {
namespace {

// A row of `table` with the texts of its value columns in declared order.
db::Record Row(const db::Table& table, const QStringList& texts) {
  // texts.value returns an empty QString past the end of the list, so a short list leaves the
  // remaining columns blank instead of failing.
  db::Record row(table);
  int at = 0;
  for (const db::Column* column : table.valueColumns()) {
    row.set(column->columnName(), texts.value(at++));
  }
  return row;
}

// Value columns 0 and 1 get name and host, 2 to 11 get "f2" to "f11", and 12 gets "notes". The
// table's declared order decides where each lands; the later expected row "New|new.lan|f11" shows
// that OS is column 11.
db::Record Computer(const QString& name, const QString& host) {
  QStringList fields{name, host};
  for (int i = 2; i < 12; ++i) {
    fields << QStringLiteral("f%1").arg(i);
  }
  return Row(db::ComputerTable(), fields << QStringLiteral("notes"));
}

std::vector<db::Record> Rows(const db::Table& table, std::initializer_list<QStringList> rows) {
  std::vector<db::Record> records;
  for (const QStringList& texts : rows) {
    records.push_back(Row(table, texts));
  }
  return records;
}

// The value columns' texts of each row: what the editor shows and saves.
std::vector<QStringList> Texts(const std::vector<db::Record>& rows) {
  std::vector<QStringList> texts;
  for (const db::Record& row : rows) {
    QStringList values;
    for (const db::Column* column : row.table().valueColumns()) {
      values << row.text(column->columnName());
    }
    texts.push_back(values);
  }
  return texts;
}

// Wraps one record in a vector, so a single parent row compares the same way as a list of
// children.
std::vector<QStringList> Texts(const db::Record& row) {
  return Texts(std::vector<db::Record>{row});
}

class ComputerRecordTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    // An ASSERT inside the base SetUp only returns from that function, so this check keeps seed
    // from running on a database that failed to open.
    ASSERT_FALSE(HasFatalFailure());
    seed();
  }

  // Two computers, each with addresses and an account.
  void seed() {
    // Children are deleted before parents and IDs 1 and 2 are fixed, so seed can run again inside
    // a test and give the same rows. The addresses of the two computers are interleaved, so ID
    // order is not grouped by computer.
    connection_.exec(QStringLiteral(
        "delete from COMPUTERIP; delete from COMPUTERPASSWORD; delete from PCOMPUTER;"
        "insert into PCOMPUTER (ID, NAME, HOST, OS) values (1, 'Desk', 'desk.lan', 'Linux'), "
        "(2, 'Other', 'other.lan', 'BSD');"
        "insert into COMPUTERIP (RID, NAME, IP, MAC, COMMENT) values "
        "(1, 'eth0', '10.0.0.1', 'aa', 'c'), (2, 'o-eth0', '10.1.0.1', '', ''), "
        "(1, 'wlan0', '10.0.0.2', '', '');"
        "insert into COMPUTERPASSWORD (RID, NAME, URL, user, pass, COMMENT) values "
        "(2, 'o-admin', 'https://other.lan', 'o', 'p', ''), "
        "(1, 'admin', 'https://desk.lan', 'root', 'pw', 'n')"));
  }

  // Every row of the computer tables, IDs included.
  QStringList snapshot() {
    // Prefixing each row with its table name keeps rows of different tables from comparing equal,
    // and ordering by ID makes the list stable from call to call.
    QStringList all;
    for (const char* table : {"PCOMPUTER", "COMPUTERIP", "COMPUTERPASSWORD"}) {
      all << test::Rows(connection_,
                        QStringLiteral("select '%1', * from %1 order by ID").arg(table));
    }
    return all;
  }
};

TEST_F(ComputerRecordTest, ASaveWritesTheChildrenInListOrderAndLeavesOtherComputersAlone) {
  // IDs are selected too, so deleting and re-inserting computer 2's children would show as a
  // difference, not only a change of content.
  constexpr auto kOtherChildren =
      "select ID, RID, NAME, COMMENT from COMPUTERIP where RID = 2 union all "
      "select ID, RID, NAME, COMMENT from COMPUTERPASSWORD where RID = 2";
  const QStringList otherBefore = rows(QString::fromLatin1(kOtherChildren));

  // "z-last-name" comes first on purpose: if loading sorted by name, the comparison of Texts below
  // would fail.
  ComputerRecord added{
      Computer(QStringLiteral("New"), QStringLiteral("new.lan")),
      Rows(db::ComputerIpTable(),
           {{"z-last-name", "10.0.0.9", "", "first"}, {"a", "10.0.0.8", "m", ""}}),
      Rows(db::ComputerAccountTable(), {{"web", "https://new.lan", "u", "p", ""}})};
  // nullopt means a new computer; value() throws if the save returns no ID.
  const std::int64_t id = SaveComputer(connection_, added, std::nullopt).value();
  EXPECT_EQ(rows(QStringLiteral("select ID from PCOMPUTER where NAME = 'New'")),
            QStringList{QString::number(id)});
  const ComputerRecord loaded = LoadComputer(connection_, id);
  EXPECT_EQ(Texts(loaded.computer), Texts(added.computer));
  EXPECT_EQ(Texts(loaded.ips), Texts(added.ips));
  EXPECT_EQ(Texts(loaded.accounts), Texts(added.accounts));

  // The edited computer pairs ID 1 with what was loaded, which the save compares against; the copy
  // desk is then changed freely.
  const EditedComputer edited{1, LoadComputer(connection_, 1)};
  ComputerRecord desk = edited.loaded;
  ASSERT_EQ(desk.ips.size(), 2u);
  EXPECT_EQ(desk.ips[0].text(QStringLiteral("NAME")), QStringLiteral("eth0"));
  desk.computer.set(QStringLiteral("NAME"), QStringLiteral("Desk 2"));
  // eth0 is dropped, vpn is appended and the accounts are cleared. Afterwards RID 1 holds wlan0
  // then vpn in ID order, so the remaining children were written in list order.
  desk.ips.erase(desk.ips.begin());
  desk.ips.push_back(Row(db::ComputerIpTable(), {"vpn", "10.8.0.1", "", ""}));
  desk.accounts.clear();
  // Saving over an existing computer returns that computer's own ID, here 1.
  EXPECT_EQ(SaveComputer(connection_, desk, edited), 1);
  EXPECT_EQ(rows(QStringLiteral("select NAME, HOST, OS from PCOMPUTER order by ID")),
            (QStringList{"Desk 2|desk.lan|Linux", "Other|other.lan|BSD", "New|new.lan|f11"}));
  EXPECT_EQ(rows(QStringLiteral("select NAME, IP from COMPUTERIP where RID = 1 order by ID")),
            (QStringList{"wlan0|10.0.0.2", "vpn|10.8.0.1"}));
  EXPECT_EQ(rows(QStringLiteral("select count(*) from COMPUTERPASSWORD where RID = 1")),
            QStringList{"0"});
  EXPECT_EQ(rows(QString::fromLatin1(kOtherChildren)), otherBefore);
}

// The update, the deletion of the old children and their re-insertion are one
// change: a failure at any step leaves every row as it was.
TEST_F(ComputerRecordTest, AFailureAtAnyStepOfASaveChangesNothing) {
  // Each trigger refuses one step. update saves over computer 1; otherwise the name is changed so
  // the new row does not hit the name-and-host clash. With raise(fail) the eth0 insert that went
  // in first is not undone by SQLite itself, and raise(rollback) ends the transaction from inside
  // the engine.
  const struct {
    const char* what;
    const char* trigger;
    bool update;
    const char* message;
  } cases[] = {
      {"account insert refused",
       "before insert on COMPUTERPASSWORD begin select "
       "raise(abort, 'no accounts'); end",
       true, "no accounts"},
      {"second address refused after the first went in",
       "before insert on COMPUTERIP when new.NAME = 'wlan0' begin select "
       "raise(fail, 'no wlan'); end",
       true, "no wlan"},
      {"old addresses cannot be deleted",
       "before delete on COMPUTERIP begin select "
       "raise(abort, 'keep addresses'); end",
       true, "keep addresses"},
      {"new computer's account refused",
       "before insert on COMPUTERPASSWORD begin select "
       "raise(abort, 'no accounts'); end",
       false, "no accounts"},
      {"whole transaction rolled back by the engine",
       "before insert on COMPUTERIP begin "
       "select raise(rollback, 'rolled back'); end",
       false, "rolled back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    connection_.exec(QStringLiteral("create trigger REFUSE ") + QString::fromLatin1(c.trigger));
    const QStringList before = snapshot();
    ComputerRecord record = LoadComputer(connection_, 1);
    // The MB change and the extra address make every save write to both the parent and the
    // children, so each trigger has a statement to fire on.
    record.computer.set(QStringLiteral("MB"), QStringLiteral("changed"));
    record.ips.push_back(Row(db::ComputerIpTable(), {"extra", "10.0.0.7", "", ""}));
    if (!c.update) {
      record.computer.set(QStringLiteral("NAME"), QStringLiteral("Brand new"));
    }
    try {
      SaveComputer(
          connection_, record,
          c.update ? std::optional(EditedComputer{1, LoadComputer(connection_, 1)}) : std::nullopt);
      ADD_FAILURE() << "saved";
    } catch (const db::DatabaseError& error) {
      EXPECT_EQ(error.text(), QString::fromLatin1(c.message));
    }
    // No transaction may stay open after a failure, including the case where the engine already
    // rolled back on its own.
    EXPECT_FALSE(connection_.inTransaction());
    EXPECT_EQ(snapshot(), before);
    // The trigger is dropped each round, so the cases never stack.
    connection_.exec(QStringLiteral("drop trigger REFUSE"));
  }
  // Nothing is left half done: the next save goes through.
  ComputerRecord record = LoadComputer(connection_, 1);
  record.computer.set(QStringLiteral("MB"), QStringLiteral("changed"));
  SaveComputer(connection_, record, EditedComputer{1, LoadComputer(connection_, 1)});
  EXPECT_EQ(rows(QStringLiteral("select MB from PCOMPUTER where ID = 1")), QStringList{"changed"});
}

// The copy keeps NAME "Desk" and HOST "desk.lan" and differs only in MB, so as a new row it
// clashes with computer 1; "UNIQUE constraint failed" is the start of SQLite's message for this.
TEST_F(ComputerRecordTest, AClashOnNameAndHostIsRefusedAndWritesNothing) {
  const QStringList before = snapshot();
  ComputerRecord copy = LoadComputer(connection_, 1);
  copy.computer.set(QStringLiteral("MB"), QStringLiteral("different board"));
  try {
    SaveComputer(connection_, copy, std::nullopt);
    ADD_FAILURE() << "saved";
  } catch (const db::DatabaseError& error) {
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("UNIQUE constraint failed")))
        << error.text().toStdString();
  }
  EXPECT_EQ(snapshot(), before);
}

// COMMENT never counts and whitespace-only text counts as blank. Each other value column set alone
// to "x" makes the record non-blank, and the counter shows there are exactly 12 such columns.
TEST(ComputerFieldsTest, OnlyTheTwelveSingleLineFieldsCount) {
  db::Record blank(db::ComputerTable());
  EXPECT_TRUE(ComputerFieldsBlank(blank));
  blank.set(QStringLiteral("COMMENT"), QStringLiteral("only notes"));
  EXPECT_TRUE(ComputerFieldsBlank(blank));
  blank.set(QStringLiteral("NAME"), QStringLiteral("  "));
  blank.set(QStringLiteral("VGA"), QStringLiteral("\t"));
  EXPECT_TRUE(ComputerFieldsBlank(blank));
  int fields = 0;
  for (const db::Column* column : db::ComputerTable().valueColumns()) {
    if (column->columnName() == QLatin1String("COMMENT")) {
      continue;
    }
    ++fields;
    db::Record one(db::ComputerTable());
    one.set(column->columnName(), QStringLiteral("x"));
    EXPECT_FALSE(ComputerFieldsBlank(one)) << column->name;
  }
  EXPECT_EQ(fields, 12);
}

// A change of the computer or of any of its rows, made between the editor's
// load and its Save, makes the Save store nothing; without the check the rows
// of a removed computer came back as orphans.
TEST_F(ComputerRecordTest, ASaveOverAComputerChangedElsewhereStoresNothing) {
  // Four outside changes: the whole computer removed with its children, a parent field changed, a
  // child changed, and a child added.
  const char* const elsewhere[] = {
      "delete from COMPUTERIP where RID = 1; delete from COMPUTERPASSWORD where RID = 1; "
      "delete from PCOMPUTER where ID = 1",
      "update PCOMPUTER set OS = 'Hurd' where ID = 1",
      "update COMPUTERIP set IP = '10.9.9.9' where NAME = 'eth0'",
      "insert into COMPUTERPASSWORD (RID, NAME) values (1, 'added there')",
  };
  for (const char* change : elsewhere) {
    SCOPED_TRACE(change);
    // The first change deletes computer 1, so each round reseeds before loading.
    seed();
    const EditedComputer edited{1, LoadComputer(connection_, 1)};
    connection_.exec(QString::fromLatin1(change));
    const QStringList before = snapshot();
    ComputerRecord typed = edited.loaded;
    typed.computer.set(QStringLiteral("NAME"), QStringLiteral("typed here"));
    typed.ips.clear();
    // nullopt means the save was refused. The equal snapshot shows nothing was written, so the
    // removed computer's children do not come back.
    EXPECT_EQ(SaveComputer(connection_, typed, edited), std::nullopt);
    EXPECT_EQ(snapshot(), before);
  }
}

}  // namespace
}  // namespace tresoria
