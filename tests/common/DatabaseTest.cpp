/*
 * Tests db::Connection, Statement and Transaction on an encrypted SQLite file created fresh for
 * each test in a temporary folder. The tests cover named binding with or without the leading
 * colon, column lookup in any case, dates stored as yyyy-MM-dd text, and NULL of every type. They
 * also cover errors that carry the engine's text, rollback unless committed, waiting on another
 * writer's lock, a wrong key and missing files.
 */
#include "common/Database.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tresoria::db {
namespace {

using test::kPassphrase;

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only this open creates the file; the reopen later in the tests uses the default mode on a
    // file that exists.
    connection_.open(path_, kPassphrase, Connection::Mode::ReadWriteCreate);
    connection_.exec(
        QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Label TEXT, "
                       "Count INTEGER, Amount DOUBLE PRECISION, Day DATE)"));
  }

  // count(*) always yields one row, so next() is not checked.
  int RowCount() {
    Statement count(connection_, QStringLiteral("SELECT count(*) FROM T"));
    count.next();
    return static_cast<int>(count.integer(0));
  }

  QTemporaryDir dir_;
  // Declared after dir_, so dir_ is built first and its path exists when this initializer runs.
  QString path_ = dir_.filePath(QStringLiteral("test.db3"));
  Connection connection_;
};

struct RoundTrip {
  QString label;
  std::int64_t count;
  double amount;
  QDate day;
  const char* storedDay;  // the text the file holds, nullptr for NULL
};

TEST_F(DatabaseTest, BoundValuesReadBackUnchanged) {
  // The cases cover non-Latin and emoji text, leading and trailing blanks, a newline, both int64
  // limits, a leap day, the last day of year 9999, and an empty label with an invalid date.
  const RoundTrip cases[] = {
      {QStringLiteral("Пароль от почты"), 0, 0.0, QDate(2024, 2, 29), "2024-02-29"},
      {QStringLiteral("trailing blank "), -1, -1234.5625, QDate(1999, 12, 31), "1999-12-31"},
      {QStringLiteral(" leading and\nnew line"), std::numeric_limits<std::int64_t>::max(), 0.1,
       QDate(2000, 1, 1), "2000-01-01"},
      {QStringLiteral("€ 😀 ü"), std::numeric_limits<std::int64_t>::min(), 1e300,
       QDate(9999, 12, 31), "9999-12-31"},
      {QString(""), std::int64_t{1} << 40, 9.99, QDate(), nullptr},
  };

  // One statement reused through reset(), as the callers do for batches.
  Statement insert(connection_, QStringLiteral("INSERT INTO T (ID, Label, Count, Amount, Day) "
                                               "VALUES (:id, :label, :count, :amount, :day)"));
  int id = 0;
  for (const RoundTrip& c : cases) {
    // Names with and without the colon reach the same parameter. ++id makes the IDs 1 to 5, in the
    // order of cases.
    insert.bind(QStringLiteral(":id"), ++id)
        .bind(QStringLiteral("label"), c.label)
        .bind(QStringLiteral("count"), c.count)
        .bind(QStringLiteral(":amount"), c.amount)
        .bind(QStringLiteral("day"), c.day)
        .exec();
    // reset lets the same prepared statement run again with the next values.
    insert.reset();
  }

  Statement select(connection_,
                   QStringLiteral("SELECT Label, Count, Amount, Day, typeof(Label) AS LabelType "
                                  "FROM T ORDER BY ID"));
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    ASSERT_TRUE(select.next());
    // Column lookup ignores case: "label", "LABELTYPE" and "COUNT" all match.
    EXPECT_EQ(select.text(QStringLiteral("label")), c.label);
    // An empty text is a value, not a missing one.
    EXPECT_EQ(select.text(QStringLiteral("LABELTYPE")), "text");
    EXPECT_FALSE(select.isNull(QStringLiteral("Label")));
    EXPECT_EQ(select.integer(QStringLiteral("COUNT")), c.count);
    // Exact comparison: 0.1, -1234.5625 and 1e300 must come back bit for bit.
    EXPECT_EQ(select.real(QStringLiteral("amount")), c.amount);
    // An invalid QDate is stored as NULL and reads back invalid.
    EXPECT_EQ(select.date(QStringLiteral("day")), c.day);
    if (c.storedDay == nullptr) {
      EXPECT_TRUE(select.isNull(QStringLiteral("Day")));
    } else {
      EXPECT_EQ(select.text(QStringLiteral("Day")), c.storedDay);
    }
  }
  EXPECT_FALSE(select.next());
}

TEST_F(DatabaseTest, BindNullStoresNullForEveryType) {
  // No ID is given, so the INTEGER PRIMARY KEY numbers the rows in insert order, which ORDER BY ID
  // relies on.
  Statement insert(connection_, QStringLiteral("INSERT INTO T (Label, Count, Amount, Day) "
                                               "VALUES (:label, :count, :amount, :day)"));
  // Bound values stay until re-bound: first a full row, then nulls over it.
  insert.bind(QStringLiteral("label"), QStringLiteral("x"))
      .bind(QStringLiteral("count"), 5)
      .bind(QStringLiteral("amount"), 2.5)
      .bind(QStringLiteral("day"), QDate(2020, 5, 17))
      .exec();
  insert.reset();
  // bindNull takes the column's type, one for each of text, integer, float and date.
  insert.bindNull(QStringLiteral("label"), ValueType::Text)
      .bindNull(QStringLiteral(":count"), ValueType::Integer)
      .bindNull(QStringLiteral("amount"), ValueType::Float)
      .bindNull(QStringLiteral("day"), ValueType::Date)
      .exec();

  EXPECT_EQ(test::Rows(connection_, QStringLiteral("SELECT Label, Count, Amount, Day FROM T "
                                                   "ORDER BY ID")),
            (QStringList{"x|5|2.5|2020-05-17", "<NULL>|<NULL>|<NULL>|<NULL>"}));

  Statement select(connection_, QStringLiteral("SELECT * FROM T ORDER BY ID DESC"));
  ASSERT_TRUE(select.next());
  for (const char* column : {"label", "COUNT", "Amount", "day"}) {
    EXPECT_TRUE(select.isNull(QString::fromLatin1(column))) << column;
  }
  // Reading a NULL as text gives an empty string rather than throwing, and as a date gives an
  // invalid QDate.
  EXPECT_EQ(select.text(QStringLiteral("Label")), QString());
  EXPECT_FALSE(select.date(QStringLiteral("Day")).isValid());
}

// The stored yyyy-mm-dd is read without a format parse; every other text
// reads as that parse reads it.
TEST(DateFromStorageTest, ReadsAsTheFormatParseDoes) {
  const char* const texts[] = {
      "2026-02-01",          "2024-02-29", "2023-02-29",
      "2026-02-30",          "2026-13-01", "2026-00-10",
      "2026-01-00",          "0000-01-01", "0001-01-01",
      "9999-12-31",          "2026-1-05",  "2026-01-5x",
      "2026/01/05",          "20260105",   "",
      "abcd-ef-gh",          "-202-01-01", "2026-01-05T10:00:00",
      "2026-01-05 trailing",
  };
  for (const char* text : texts) {
    const QString stored = QString::fromLatin1(text);
    // The expected value parses only the first 10 characters, so text after a full date, as in
    // "2026-01-05T10:00:00", is ignored, and impossible days such as 2023-02-29 must fail the same
    // way.
    EXPECT_EQ(DateFromStorage(stored), QDate::fromString(stored.left(10), "yyyy-MM-dd")) << text;
  }
  // Every day from 1900 to 2099 must survive DateToStorage followed by DateFromStorage.
  for (QDate day(1900, 1, 1); day.year() < 2100; day = day.addDays(1)) {
    ASSERT_EQ(DateFromStorage(DateToStorage(day)), day);
  }
}

TEST_F(DatabaseTest, UnknownNamesThrow) {
  Statement insert(connection_, QStringLiteral("INSERT INTO T (Label) VALUES (:label)"));
  // A name that matches no parameter throws instead of being ignored.
  EXPECT_THROW(insert.bind(QStringLiteral("lable"), QStringLiteral("x")), DatabaseError);
  EXPECT_THROW(insert.bindNull(QStringLiteral(":missing"), ValueType::Text), DatabaseError);

  connection_.exec(QStringLiteral("INSERT INTO T (Label) VALUES ('a')"));
  Statement select(connection_, QStringLiteral("SELECT Label AS Title FROM T"));
  ASSERT_TRUE(select.next());
  // The alias is the column's name now, so the table's name Label no longer matches.
  EXPECT_EQ(select.text(QStringLiteral("tItLe")), "a");
  EXPECT_THROW(select.text(QStringLiteral("Label")), DatabaseError);
  EXPECT_THROW(select.isNull(QStringLiteral("Titles")), DatabaseError);
}

TEST_F(DatabaseTest, EngineErrorsCarryTheEngineText) {
  try {
    // Preparing happens in the constructor, so the error is thrown there.
    Statement(connection_, QStringLiteral("SELECT Nope FROM T"));
    ADD_FAILURE() << "prepared a statement on a missing column";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.text(), "no such column: Nope");
  }
  try {
    connection_.exec(
        QStringLiteral("INSERT INTO T (ID) VALUES (1); INSERT INTO T (ID) VALUES (1)"));
    ADD_FAILURE() << "stored a duplicate key";
  } catch (const DatabaseError& error) {
    EXPECT_EQ(error.text(), "UNIQUE constraint failed: T.ID");
  }
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  {
    Transaction transaction(connection_);
    connection_.exec(QStringLiteral("INSERT INTO T (Label) VALUES ('dropped')"));
    EXPECT_TRUE(connection_.inTransaction());
  }
  EXPECT_FALSE(connection_.inTransaction());
  EXPECT_EQ(RowCount(), 0);

  // The second insert breaks the key, so commit() is never reached, and the destructor also rolls
  // back the first row.
  try {
    Transaction transaction(connection_);
    connection_.exec(QStringLiteral("INSERT INTO T (ID, Label) VALUES (1, 'a')"));
    connection_.exec(QStringLiteral("INSERT INTO T (ID, Label) VALUES (1, 'b')"));
    transaction.commit();
  } catch (const DatabaseError&) {
  }
  EXPECT_FALSE(connection_.inTransaction());
  EXPECT_EQ(RowCount(), 0);

  {
    Transaction transaction(connection_);
    connection_.exec(QStringLiteral("INSERT INTO T (Label) VALUES ('kept')"));
    transaction.commit();
  }
  EXPECT_FALSE(connection_.inTransaction());
  // Reopening shows that the committed row reached the file.
  connection_.close();
  connection_.open(path_, kPassphrase);
  EXPECT_EQ(test::Rows(connection_, QStringLiteral("SELECT Label FROM T")), QStringList{"kept"});
}

// Another program's write holds the lock: a writer waits its time, telling
// once that it waits, then gives up with words instead of the engine's text; a
// transaction that cannot have the lock never half-starts.
TEST_F(DatabaseTest, AWriterWaitsForTheLockThenSaysTheWalletIsBusy) {
  Connection other;
  other.open(path_, kPassphrase);
  // BEGIN IMMEDIATE takes the write lock at once and holds it until the ROLLBACK below.
  other.exec(QStringLiteral("BEGIN IMMEDIATE"));
  int notices = 0;
  connection_.setBusyNotice([&notices] { ++notices; });
  // A short wait keeps the test quick. The notice must run once per blocked write, not once per
  // retry.
  connection_.setBusyWait(std::chrono::milliseconds(30));
  for (const char* write : {"insert into T (Label) values ('x')", "transaction"}) {
    SCOPED_TRACE(write);
    notices = 0;
    try {
      if (QByteArray(write) == "transaction") {
        // Building the Transaction itself asks for the lock, so the constructor throws and no
        // transaction is left open.
        Transaction transaction(connection_);
      } else {
        connection_.exec(QString::fromLatin1(write));
      }
      ADD_FAILURE() << "wrote past another writer";
    } catch (const BusyError& error) {
      EXPECT_EQ(error.text(), QString::fromLatin1(kWalletBusy));
    }
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(connection_.inTransaction());
  }
  other.exec(QStringLiteral("ROLLBACK"));
  // Once the other writer lets go, the same connection writes at once: being busy does not stick.
  connection_.exec(QStringLiteral("insert into T (Label) values ('after')"));
  EXPECT_EQ(RowCount(), 1);
}

TEST_F(DatabaseTest, WrongKeyFailsAtOpen) {
  connection_.close();
  try {
    connection_.open(path_, test::kOtherPassphrase);
    ADD_FAILURE() << "opened with a wrong key";
  } catch (const DatabaseError& error) {
    // The engine's own text is kept for a wrong key, and the connection is left closed.
    EXPECT_EQ(error.text(), "file is encrypted or is not a database");
  }
  EXPECT_FALSE(connection_.isOpen());
}

TEST(ConnectionTest, OpeningAMissingFileWithoutCreateFailsAndCreatesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing.db3"));
  // Neither mode, with or without a key, may create the file. The empty folder at the end shows no
  // side file was left either.
  for (const auto mode : {Connection::Mode::ReadWrite, Connection::Mode::ReadOnly}) {
    Connection connection;
    EXPECT_THROW(connection.open(path, kPassphrase, mode), DatabaseError);
    EXPECT_THROW(connection.openPlain(path, mode), DatabaseError);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(QFile::exists(path));
  }
  EXPECT_TRUE(test::FolderEntries(dir.path()).isEmpty());
}

TEST(ConnectionTest, ClosedConnectionThrowsInsteadOfCrashing) {
  // Never opened: every use must throw, and inTransaction is simply false.
  Connection connection;
  EXPECT_THROW(connection.exec(QStringLiteral("SELECT 1")), DatabaseError);
  EXPECT_THROW(Statement(connection, QStringLiteral("SELECT 1")), DatabaseError);
  EXPECT_FALSE(connection.inTransaction());
}

}  // namespace
}  // namespace tresoria::db
