#include "client/core/SubscriptionTable.h"

#include "TestSupport.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

using test::U;
using Column = SubscriptionTable::Column;

class SubscriptionTableTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    // If the database did not open, the inserts below would fail too, so SetUp stops here.
    ASSERT_FALSE(HasFatalFailure());
    // Card 1 holds c (10), a (11) and b (13) out of name order; card 2 holds only 'other' (12),
    // which loading card 1 must not show.
    connection_.exec(QStringLiteral(
        "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (1, 'A', 'Visa', '1'), "
        "(2, 'B', 'Visa', '2');"
        "insert into CARDSUBSCRIPTION (ID, CARDID, NAME, PLAN, AMOUNT, SUBDATE) values "
        "(10, 1, 'c', 'plan c', 1234.5, '2024-02-01'), (11, 1, 'a', 'plan a', NULL, NULL), "
        "(12, 2, 'other', 'plan o', 9.99, '2023-12-31'), "
        "(13, 1, 'b', 'plan b', 0.5, '2024-12-24')"));
  }

  // Finds a row by its shown name, -1 if absent; tests locate rows this way because positions
  // follow the name order, not the IDs.
  int rowNamed(const QString& name) {
    for (int row = 0; row < table_.rowCount(); ++row) {
      if (table_.text(row, Column::Name) == name) {
        return row;
      }
    }
    return -1;
  }

  // connection_ belongs to the base class, so it is constructed before table_ uses it.
  SubscriptionTable table_{connection_};
};

TEST_F(SubscriptionTableTest, ShowsTheCardsRowsByNameAmountsGroupedAndEditedPlain) {
  table_.load(1);
  // Only card 1's three rows, sorted a, b, c.
  ASSERT_EQ(table_.rowCount(), 3);
  const struct {
    const char* name;
    QString amountShown, amountEdited, date;
  } cases[] = {
      {"a", "", "", ""},
      {"b", "0.50", "0.50", "24.12.2024"},
      {"c", U(u"1\u00A0234.50"), "1234.50", "01.02.2024"},
  };
  for (int row = 0; row < 3; ++row) {
    const auto& c = cases[row];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table_.data(table_.index(row, Column::Name), Qt::DisplayRole).toString(), c.name);
    EXPECT_EQ(table_.data(table_.index(row, Column::CardId), Qt::DisplayRole).toString(), "1");
    EXPECT_EQ(table_.data(table_.index(row, Column::Amount), Qt::DisplayRole).toString(),
              c.amountShown);
    EXPECT_EQ(table_.data(table_.index(row, Column::Amount), Qt::EditRole).toString(),
              c.amountEdited);
    for (const int role : {Qt::DisplayRole, Qt::EditRole}) {
      EXPECT_EQ(table_.data(table_.index(row, Column::Date), role).toString(), c.date);
    }
  }
  // The card ID cannot be edited; the amount can.
  EXPECT_FALSE(table_.flags(table_.index(0, Column::CardId)) & Qt::ItemIsEditable);
  EXPECT_TRUE(table_.flags(table_.index(0, Column::Amount)) & Qt::ItemIsEditable);
}

TEST_F(SubscriptionTableTest, TakesOnlyTextsThatConvertAndWritesThemWhenPosted) {
  const struct {
    Column column;
    QString text;
    const char* stored;  // AMOUNT, its type, SUBDATE of row c after the post; null: refused
  } cases[] = {
      {Column::Amount, "12,50", nullptr},
      {Column::Amount, U(u"1\u00A0234.50"), nullptr},
      {Column::Amount, "ten", nullptr},
      {Column::Amount, "1.2.3", nullptr},
      {Column::Date, "31.02.2024", nullptr},
      {Column::Date, "2024-02-01", nullptr},
      {Column::Date, "1.2", nullptr},
      {Column::Amount, " 7 ", "7.0|real|2024-02-01"},
      {Column::Amount, "-3.25", "-3.25|real|2024-02-01"},
      {Column::Amount, "", "<NULL>|null|2024-02-01"},
      {Column::Date, "3.4.2025", "1234.5|real|2025-04-03"},
      {Column::Date, "29.02.2024", "1234.5|real|2024-02-29"},
      {Column::Date, " ", "1234.5|real|<NULL>"},
  };
  const QString select =
      QStringLiteral("select AMOUNT, typeof(AMOUNT), SUBDATE from CARDSUBSCRIPTION where ID = 10");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Row c is reset before every case, since an accepted case changes it.
    connection_.exec(QStringLiteral(
        "update CARDSUBSCRIPTION set AMOUNT = 1234.5, SUBDATE = '2024-02-01' where ID = 10"));
    table_.load(1);
    const QModelIndex cell = table_.index(rowNamed("c"), c.column);
    const QString shown = cell.data().toString();
    // setData refuses exactly the texts for which ConversionError reports an error.
    EXPECT_EQ(table_.setData(cell, c.text, Qt::EditRole), c.stored != nullptr);
    EXPECT_EQ(SubscriptionTable::ConversionError(c.column, c.text).has_value(), !c.stored);
    if (!c.stored) {
      // A refused text leaves the cell showing what it did and marks no row pending.
      EXPECT_EQ(cell.data().toString(), shown);
      EXPECT_FALSE(table_.hasPendingRow());
    }
    // Posting after a refused text must write nothing, so the row keeps its reset values.
    table_.post();
    EXPECT_EQ(rows(select),
              QStringList{c.stored ? QString::fromLatin1(c.stored) : "1234.5|real|2024-02-01"});
  }
}

TEST_F(SubscriptionTableTest, ANewRowIsWrittenOnceWithTheCardsId) {
  table_.load(2);
  table_.startNewRow();
  ASSERT_EQ(table_.rowCount(), 2);
  // A new row nothing was typed into disappears on post instead of being written.
  table_.post();
  EXPECT_EQ(table_.rowCount(), 1) << "an untouched new row goes away";

  const int row = table_.startNewRow();
  ASSERT_TRUE(table_.setData(table_.index(row, Column::Name), "News", Qt::EditRole));
  ASSERT_TRUE(table_.setData(table_.index(row, Column::Amount), "5", Qt::EditRole));
  table_.post();
  // The second post finds nothing pending, and the later edit of Plan updates the same row: only
  // one row with ID above 13 exists, with card 2's ID.
  table_.post();
  ASSERT_TRUE(table_.setData(table_.index(row, Column::Plan), "yearly", Qt::EditRole));
  table_.post();
  EXPECT_EQ(rows("select CARDID, NAME, PLAN, AMOUNT from CARDSUBSCRIPTION where ID > 13"),
            QStringList{"2|News|yearly|5.0"});
}

// A cell is written only when its text changes: the two-decimal editing form
// of 9.999 given back as it was must not round the amount, and the cells of a
// new row that nothing was typed into stay NULL.
TEST_F(SubscriptionTableTest, OnlyChangedCellsAreWrittenAndUntouchedOnesStayNull) {
  connection_.exec(QStringLiteral("update CARDSUBSCRIPTION set AMOUNT = 9.999 where ID = 10"));
  const QString all = QStringLiteral("select * from CARDSUBSCRIPTION order by ID");
  const QStringList before = rows(all);
  table_.load(1);
  const int c = rowNamed("c"), a = rowNamed("a");
  // Giving each cell back its own edit text counts as no change, so no row becomes pending.
  for (const auto& [row, column] : {std::pair{c, Column::Amount},
                                    {c, Column::Date},
                                    {a, Column::Plan},
                                    {a, Column::Comment},
                                    {a, Column::Amount}}) {
    const QModelIndex cell = table_.index(row, column);
    EXPECT_TRUE(table_.setData(cell, cell.data(Qt::EditRole), Qt::EditRole));
    EXPECT_FALSE(table_.hasPendingRow()) << row << " " << column;
  }
  table_.post();
  EXPECT_EQ(rows(all), before);

  const int added = table_.startNewRow();
  ASSERT_TRUE(table_.setData(table_.index(added, Column::Name), "Films", Qt::EditRole));
  // An empty text typed into a new row's Plan equals what it showed, so PLAN stays NULL like every
  // other untouched column.
  ASSERT_TRUE(table_.setData(table_.index(added, Column::Plan), "", Qt::EditRole));
  table_.post();
  EXPECT_EQ(rows("select CARDID, NAME, PLAN, URL, AMOUNT, CURRENCY, COMMENT, SUBDATE, USER, PASS "
                 "from CARDSUBSCRIPTION where NAME = 'Films'"),
            QStringList{"1|Films|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>"});
}

// Every changed row reaches the database, also when a second row was changed
// before the first was written (as after a failed write); a row whose write
// fails stays pending and is written by the next post.
TEST_F(SubscriptionTableTest, EveryChangedRowIsWrittenEvenAfterAFailedWrite) {
  // The trigger aborts any update that sets PLAN to 'fail', making the write of row a fail on
  // purpose.
  connection_.exec(QStringLiteral(
      "create trigger REFUSE before update on CARDSUBSCRIPTION when NEW.PLAN = 'fail' "
      "begin select raise(abort, 'refused'); end"));
  table_.load(1);
  const auto type = [this](const char* name, const char* plan) {
    ASSERT_TRUE(table_.setData(table_.index(rowNamed(name), Column::Plan), plan, Qt::EditRole));
  };
  const QString plans = QStringLiteral(
      "select NAME, PLAN from CARDSUBSCRIPTION where CARDID = 1 "
      "order by NAME");

  type("a", "first");
  type("b", "second");
  table_.post();
  EXPECT_EQ(rows(plans), (QStringList{"a|first", "b|second", "c|plan c"}));
  EXPECT_FALSE(table_.hasPendingRow());

  type("a", "fail");
  type("c", "third");
  // a and c are both pending; the failed post throws and leaves at least one row pending.
  EXPECT_THROW(table_.post(), db::DatabaseError);
  EXPECT_TRUE(table_.hasPendingRow());
  // Correcting a and posting once writes both a and c.
  type("a", "fixed");
  table_.post();
  EXPECT_EQ(rows(plans), (QStringList{"a|fixed", "b|second", "c|third"}));
  EXPECT_FALSE(table_.hasPendingRow());
}

// Another path deletes row a and moves rows b and c to card 2 while card 1's
// rows are shown: nothing changed or deleted here may reach card 2.
TEST_F(SubscriptionTableTest, RowsGoneFromTheCardMeanwhileNeverReachAnotherCard) {
  table_.load(1);
  // Row a is deleted and rows c and b moved to card 2 behind the table's back, after it was
  // loaded.
  connection_.exec(
      QStringLiteral("delete from CARDSUBSCRIPTION where ID = 11;"
                     "update CARDSUBSCRIPTION set CARDID = 2 where ID in (10, 13)"));
  const QString cardTwo = QStringLiteral(
      "select ID, NAME, PLAN, AMOUNT from CARDSUBSCRIPTION where CARDID = 2 order by ID");
  const QStringList before = rows(cardTwo);
  ASSERT_EQ(before.size(), 3);

  // Edits to a deleted row and to a moved row must change nothing of card 2, not even the moved
  // row's own plan.
  for (const char* name : {"a", "c"}) {
    ASSERT_TRUE(table_.setData(table_.index(rowNamed(name), Column::Plan), "typed", Qt::EditRole));
    table_.post();
    EXPECT_EQ(rows(cardTwo), before) << name << " changed";
  }
  table_.deleteRow(rowNamed("b"));
  EXPECT_EQ(rows(cardTwo), before) << "b deleted";
  // deleteAll empties the table but leaves the moved rows of card 2 in place.
  table_.deleteAll();
  EXPECT_EQ(table_.rowCount(), 0);
  EXPECT_EQ(rows(cardTwo), before) << "all deleted";
  EXPECT_EQ(rows("select count(*) from CARDSUBSCRIPTION where CARDID = 1"), QStringList{"0"});
}

// The CLI or another window deletes the card while its rows are shown: a row
// typed in then has no card, and is refused rather than stored for nothing.
TEST_F(SubscriptionTableTest, ARowTypedForACardDeletedMeanwhileIsRefused) {
  table_.load(1);
  const int row = table_.startNewRow();
  ASSERT_TRUE(table_.setData(table_.index(row, Column::Name), "new", Qt::EditRole));
  // Deletes the card and its subscriptions directly after the new row was typed.
  connection_.exec(QStringLiteral(
      "delete from CARDSUBSCRIPTION where CARDID = 1; delete from CREDITCARD where ID = 1"));

  // Posting throws CardDeleted, inserts nothing, and keeps the typed row pending.
  EXPECT_THROW(table_.post(), CardDeleted);
  EXPECT_EQ(rows("select count(*) from CARDSUBSCRIPTION where CARDID = 1"), QStringList{"0"});
  EXPECT_TRUE(table_.hasPendingRow());
}

}  // namespace
}  // namespace tresoria
