/*
 * Checks the generic record layer against a fresh database: a Record built from a table
 * description is stored with InsertRecord, read with LoadRecord or LoadChildren and written back
 * with UpdateRecord, with values converted to their column's type on the way in and out. The last
 * test widens a copy of the web table by one secret column. It then follows that column through
 * the add-column statement, the record functions, the labelled item text, the editor form round
 * trip, and the XML packet writer and reader. Before every test the fixture inserts one card with
 * ID 1, since subscription rows name their card by CARDID.
 */
#include "common/Record.h"

#include "TestSupport.h"
#include "client/core/EditRecord.h"
#include "client/core/ItemText.h"
#include "client/core/XmlExchange.h"
#include "client/core/XmlPacket.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

using test::FreshDatabaseTest;

class RecordTest : public FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    // Stops before the insert when the base fixture could not make the database, which would
    // otherwise fail here with an unrelated error.
    ASSERT_FALSE(HasFatalFailure());
    // Card 1 is the parent the subscription rows of every test refer to, and LoadChildren in the
    // first test looks children up by this id.
    connection_.exec(QStringLiteral(
        "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (1, 'A', 'Visa', '1')"));
  }
};

TEST_F(RecordTest, ValuesKeepTheirColumnsTypesThroughAStoreAndALoad) {
  const db::Table& table = db::CardSubscriptionTable();
  db::Record typed(table);
  typed.set(QStringLiteral("CARDID"), 1);
  // The column is named in mixed case, yet the value lands in NAME, as the stored row below shows.
  typed.set(QStringLiteral("Name"), QStringLiteral("Mail"));
  // Text given to a number or a date column is stored as the column's type.
  typed.set(QStringLiteral("AMOUNT"), QStringLiteral("12.5"));
  typed.set(QStringLiteral("SUBDATE"), QDate(2026, 2, 20));
  // A null QString is stored as empty text, not as NULL: in the expected row PASS is empty while
  // PLAN, never set, prints <NULL>.
  typed.set(QStringLiteral("PASS"), QString());

  const std::int64_t id = db::InsertRecord(connection_, typed);
  // typeof(AMOUNT) being real shows the text "12.5" was converted to the column's number type
  // before it was stored, rather than kept as text.
  EXPECT_EQ(rows(QStringLiteral("select CARDID, NAME, AMOUNT, typeof(AMOUNT), PLAN, PASS "
                                "from CARDSUBSCRIPTION")),
            QStringList{"1|Mail|12.5|real|<NULL>|"});

  const std::optional<db::Record> loaded = db::LoadRecord(connection_, table, id);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->id(), id);
  EXPECT_EQ(loaded->value(QStringLiteral("AMOUNT")), QVariant(12.5));
  EXPECT_EQ(loaded->value(QStringLiteral("SUBDATE")), QVariant(QDate(2026, 2, 20)));
  EXPECT_TRUE(loaded->value(QStringLiteral("Plan")).isNull()) << "names match in any case";
  // text() of a NULL value is an empty string, so a caller can show it without checking isNull
  // first.
  EXPECT_EQ(loaded->text(QStringLiteral("Plan")), QString());
  // An unknown column throws instead of giving a null QVariant, so a misspelt name cannot pass for
  // an empty field.
  EXPECT_THROW(loaded->value(QStringLiteral("NO_SUCH_COLUMN")), std::out_of_range);

  // The id after the inserted one has no row, so the result is an empty optional rather than an
  // exception.
  EXPECT_FALSE(db::LoadRecord(connection_, table, id + 1).has_value());
  // LoadChildren selects subscriptions by their card's id, 1 here, and finds the one inserted
  // above with the same values LoadRecord gave.
  const std::vector<db::Record> children = db::LoadChildren(connection_, table, 1);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].values(), loaded->values());
}

TEST_F(RecordTest, AnUpdateWritesItsOwnRowAndTellsWhenTheRowIsGone) {
  const db::Table& table = db::CardSubscriptionTable();
  // Row 6 shows that the update touches only the row with the record's own ID.
  connection_.exec(QStringLiteral(
      "insert into CARDSUBSCRIPTION (ID, CARDID, NAME) values (5, 1, 'old'), (6, 1, 'other')"));
  db::Record record = *db::LoadRecord(connection_, table, 5);
  record.set(QStringLiteral("NAME"), QStringLiteral("new"));
  EXPECT_TRUE(db::UpdateRecord(connection_, record));
  EXPECT_EQ(rows(QStringLiteral("select ID, NAME from CARDSUBSCRIPTION order by ID")),
            (QStringList{"5|new", "6|other"}));

  connection_.exec(QStringLiteral("delete from CARDSUBSCRIPTION where ID = 5"));
  // With row 5 deleted the update matches no row and returns false; row 6 stays unchanged.
  EXPECT_FALSE(db::UpdateRecord(connection_, record));
  EXPECT_EQ(rows(QStringLiteral("select ID, NAME from CARDSUBSCRIPTION")), QStringList{"6|other"});
  // A Record made straight from the table was never inserted or loaded, and updating it throws
  // logic_error instead of writing anything.
  EXPECT_THROW(db::UpdateRecord(connection_, db::Record(table)), std::logic_error);
}

// A column is added where every other is described: its table's entry (and the
// step that adds it to older files). Nothing else changes, and every generic
// path takes it: the upgrade, records, the item text, an editor's form, the
// XML packet. The column exists only in this test.
TEST_F(RecordTest, AColumnAddedToItsTableReachesEveryPathThatReadsTheTable) {
  // The table is taken by value, so pushing a column changes only this local copy and not the
  // description WebTable() returns elsewhere.
  db::Table web = db::WebTable();
  db::Column oneTimeKey{.name = "OTPKEY", .width = 64, .secret = true, .label = "One-time key"};
  web.columns.push_back(oneTimeKey);
  const QString column = QStringLiteral("OTPKEY");

  // An older file gets the column by the upgrade step.
  connection_.exec(web.addColumnStatement(column));
  // The row is inserted without OTPKEY, as an older file would hold it, so the new column starts
  // as NULL.
  connection_.exec(QStringLiteral(
      "insert into WEB (ID, NAME, URL, PASS) values (1, 'Mail', 'mail.example', 'pw')"));

  db::Record record = *db::LoadRecord(connection_, web, 1);
  EXPECT_TRUE(record.value(column).isNull());
  record.set(column, QStringLiteral("JBSWY3DP"));
  ASSERT_TRUE(db::UpdateRecord(connection_, record));
  EXPECT_EQ(rows(QStringLiteral("select NAME, PASS, OTPKEY from WEB")),
            QStringList{"Mail|pw|JBSWY3DP"});

  // The added column's label comes last in the item text because the column was pushed at the end
  // of the table's columns.
  EXPECT_TRUE(LabelledLines(record, web.valueColumns(), QStringLiteral("\n"))
                  .endsWith(QStringLiteral("\nOne-time key: JBSWY3DP")));

  // An editor that shows no field for it saves the others and keeps its value.
  RecordForm form = FormOf(RecordKind::Web, record);
  // FormOf filled the new column from the record, although no editor has a field for it.
  EXPECT_EQ(form.text(column), QStringLiteral("JBSWY3DP"));
  // Removing the column's text makes the form look like one from an editor without that field;
  // ApplyForm must then keep the record's value rather than clear it.
  form.texts.remove(column);
  form.setText(QStringLiteral("NAME"), QStringLiteral("Mail, renamed"));
  ASSERT_TRUE(db::UpdateRecord(connection_, ApplyForm(form, record)));
  EXPECT_EQ(rows(QStringLiteral("select NAME, OTPKEY from WEB")),
            QStringList{"Mail, renamed|JBSWY3DP"});

  // The export file entry supplies prefix, link field and query, while the widened table replaces
  // the stock one so the packet carries OTPKEY.
  const XmlExportFile& webFile = XmlExportFiles(RecordKind::Web).front();
  QBuffer packet;
  packet.open(QIODevice::ReadWrite);
  WriteXmlPacket(connection_, {web, webFile.prefix, webFile.linkField, webFile.query}, packet);
  packet.seek(0);
  xml::PacketReader read(packet, QStringLiteral("WEB_.XML"));
  const int field = read.fieldIndex(column);
  ASSERT_GE(field, 0);
  // The packet gives the field 128 bytes for the column's width of 64, two bytes per UTF-16 unit.
  EXPECT_EQ(read.fields()[static_cast<std::size_t>(field)].width, 128) << "UTF-16 bytes";
  ASSERT_TRUE(read.nextRow());
  EXPECT_EQ(read.value(field).text(), QStringLiteral("JBSWY3DP"));
}

}  // namespace
}  // namespace tresoria
