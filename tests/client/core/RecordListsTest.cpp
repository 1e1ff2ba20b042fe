// The record lists without their windows: what a fill reads, the search step,
// and deleting a record with its children.

#include "client/core/DeleteRecord.h"
#include "client/core/RecordLists.h"
#include "client/core/RecordTableModel.h"

#include "TestSupport.h"
#include "common/Database.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tresoria {
namespace {

class RecordListsTest : public test::FreshDatabaseTest {
 protected:
  static QStringList Joined(const RecordList& list) {
    QStringList all;
    for (const ListedRecord& row : list.rows) {
      all << (QStringList{QString::number(row.id)} + row.texts()).join(QLatin1Char('|'));
    }
    return all;
  }
};

TEST_F(RecordListsTest, AFillReadsEveryRecordInBinaryNameOrderWithItsCounts) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDHOLDER) values "
      "(1, 'apple', 'Visa', '1', 'A'), (2, 'Zebra', 'MC', '2', NULL), (3, NULL, 'Amex', '3', 'C');"
      "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'a'), (1, 'b'), (3, 'c')"));
  const RecordList cards = LoadRecordList(connection_, RecordKind::Card);
  EXPECT_EQ(cards.header, (QStringList{"ID", "Name", "Cardtype", "Cardnumber", "Cardvalid",
                                       "Card Holder", "Subscriptions"}));
  EXPECT_EQ(Joined(cards),
            (QStringList{"3||Amex|3||C|1", "2|Zebra|MC|2|||", "1|apple|Visa|1||A|2"}));
  EXPECT_EQ(cards.caption, QStringLiteral("Card - 3"));

  const struct {
    RecordKind kind;
    const char* caption;
  } empty[] = {{RecordKind::Web, "Account - 0"},
               {RecordKind::BankAccount, "Bank account - 0"},
               {RecordKind::Computer, "Computer - 0"}};
  for (const auto& c : empty) {
    const RecordList list = LoadRecordList(connection_, c.kind);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.caption, QString::fromLatin1(c.caption));
  }
}

// The rows are sorted outside the engine, yet must come in its own order of
// NAME: bytes of UTF-8, NULL first, equal names by ID.
TEST_F(RecordListsTest, RowsComeInTheEnginesOwnNameOrder) {
  const QStringList names{
      QStringLiteral("b"),
      QString(),
      QStringLiteral("a"),
      QStringLiteral(""),
      QStringLiteral("B"),
      QStringLiteral("a"),
      QStringLiteral("\u00e9"),
      QStringLiteral("\uff21"),  // é, and a fullwidth A
      QStringLiteral("\U0001F600"),
      QStringLiteral("ab"),  // a face, above U+FFFF
      QStringLiteral("a "),
      QStringLiteral("\U0001F600x"),
      QString(),
      QStringLiteral("\ufffd"),
  };
  db::Statement insert(connection_, QStringLiteral("insert into WEB (NAME) values (:name)"));
  for (const QString& name : names) {
    insert.bind(QStringLiteral("name"), name.isNull() ? std::optional<QString>() : name).exec();
    insert.reset();
  }
  QStringList expected;
  db::Statement engine(connection_, QStringLiteral("select ID from WEB order by NAME, ID"));
  while (engine.next()) {
    expected << engine.text(0);
  }
  QStringList listed;
  for (const ListedRecord& row : LoadRecordList(connection_, RecordKind::Web).rows) {
    listed << QString::number(row.id);
  }
  EXPECT_EQ(listed, expected);
}

// One step of the search: from the cell after the selection, left to right and
// top to bottom; later rows from column 1, so the hidden ID is never searched.
TEST(RecordSearchTest, FindsTheNextCellThatHoldsTheTextWithoutRegardToCase) {
  RecordTableModel model(4, -1);
  model.setContents({"ID", "Name", "URL", "Email"},
                    {{17, {"Joanna", "https://a.example", "jo@mail.example"}},
                     {2, {"ANNUAL", "", "x@y.example"}},
                     {3, {"Bank", "https://bank.example", "ann@bank.example"}}});
  const struct {
    const char* text;
    TableCell start;
    std::optional<TableCell> found;
  } cases[] = {
      {"ann", {0, 1}, TableCell{0, 1}},  // Joanna
      {"ann", {0, 2}, TableCell{1, 1}},  // ANNUAL, the rest of row 0 has none
      {"ann", {1, 2}, TableCell{2, 3}},  // the e-mail of Bank
      {"ann", {2, 4}, std::nullopt},     // after the last match
      {"MAIL.EX", {0, 1}, TableCell{0, 3}},
      {"17", {0, 1}, std::nullopt},  // only the ID column holds it
      {"2", {0, 1}, std::nullopt},
      {"", {0, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FindNextMatch(model, QString::fromLatin1(c.text), c.start), c.found);
  }
}

// A card that expires is marked at its CARDVALID, and every cell of its row
// tells what charges it, by the count as it stands after a subscriptions
// window rewrote it.
TEST_F(RecordListsTest, TheCardListMarksTheCardsThatExpireWithWhatChargesThem) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID) values "
      "(1, 'a', 'Visa', '1', '06/26'), (2, 'b', 'MC', '2', '04/26'), (3, 'c', 'Amex', '3', "
      "'12/29'), (4, 'd', 'JCB', '4', 'June'), (5, 'e', 'UP', '5', NULL);"
      "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'x'), (1, 'y'), (3, 'z')"));
  const RecordListLayout& layout = ListLayoutFor(RecordKind::Card);
  ASSERT_EQ(layout.expiryColumn, 4);
  RecordTableModel model(7, layout.markColumn);
  const RecordList cards = LoadRecordList(connection_, RecordKind::Card);
  model.setContents(cards.header, cards.rows);
  EXPECT_TRUE(model.data(model.index(0, 1), Qt::ToolTipRole).isNull());  // not watched yet

  model.watchExpiry(layout.expiryColumn, ExpiryWatch(QDate(2026, 5, 15), 60));
  const struct {
    int row;
    QVariant mark;
    const char* tooltip;
  } cases[] = {
      {0, static_cast<int>(ExpiryStatus::Expiring),
       "Expires 06/26: 2 subscriptions charge this card"},
      {1, static_cast<int>(ExpiryStatus::Expired),
       "Expired 04/26: no subscription charges this card"},
      {2, QVariant(), ""},
      {3, QVariant(), ""},  // not MM/YY: shown as it is, unmarked
      {4, QVariant(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(model.data(model.index(c.row, layout.expiryColumn), kExpiryRole), c.mark);
    EXPECT_TRUE(model.data(model.index(c.row, 1), kExpiryRole).isNull());  // one mark per row
    for (int column = 1; column < 7; ++column) {
      EXPECT_EQ(model.data(model.index(c.row, column), Qt::ToolTipRole).toString(),
                QString::fromLatin1(c.tooltip));
    }
  }
  model.setCell(1, layout.markColumn, QStringLiteral("1"));
  EXPECT_EQ(model.data(model.index(1, 2), Qt::ToolTipRole).toString(),
            QStringLiteral("Expired 04/26: 1 subscription charges this card"));
}

TEST_F(RecordListsTest, DeletingTakesTheChildrenOfThatRecordOnlyOrNothingAtAll) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, CARDTYPE, CARDNUMBER) values (1, 'Visa', '1'), (2, 'MC', '2');"
      "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'a'), (2, 'b'), (1, 'c');"
      "insert into PCOMPUTER (ID, NAME, HOST) values (1, 'desk', 'd'), (2, 'nas', 'n');"
      "insert into COMPUTERIP (RID, NAME) values (1, 'eth0'), (2, 'eth1');"
      "insert into COMPUTERPASSWORD (RID, NAME) values (2, 'root'), (1, 'admin')"));

  DeleteRecord(connection_, RecordKind::Card, 1);
  EXPECT_EQ(rows(QStringLiteral("select ID from CREDITCARD")), QStringList{"2"});
  EXPECT_EQ(rows(QStringLiteral("select NAME from CARDSUBSCRIPTION")), QStringList{"b"});

  DeleteRecord(connection_, RecordKind::Computer, 1);
  EXPECT_EQ(rows(QStringLiteral("select ID from PCOMPUTER")), QStringList{"2"});
  EXPECT_EQ(rows(QStringLiteral("select NAME from COMPUTERIP")), QStringList{"eth1"});
  EXPECT_EQ(rows(QStringLiteral("select NAME from COMPUTERPASSWORD")), QStringList{"root"});

  // A child the engine refuses to delete keeps its parent too.
  connection_.exec(
      QStringLiteral("create trigger KEEP before delete on COMPUTERPASSWORD "
                     "begin select raise(abort, 'kept'); end"));
  EXPECT_THROW(DeleteRecord(connection_, RecordKind::Computer, 2), db::DatabaseError);
  EXPECT_EQ(rows(QStringLiteral("select ID from PCOMPUTER")), QStringList{"2"});
  EXPECT_EQ(rows(QStringLiteral("select NAME from COMPUTERIP")), QStringList{"eth1"});
}

}  // namespace
}  // namespace tresoria
