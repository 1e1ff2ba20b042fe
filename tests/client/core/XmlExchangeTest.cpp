// Records out to XML packet files and back, against a real database: the exact
// files of each kind, round trips, re-linking of children to new IDs, packets
// written by hand, and imports that fail without changing a record.

#include "client/core/XmlExchange.h"

#include "TestSupport.h"
#include "client/core/RecordKind.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace tresoria {
namespace {

// A file that cannot be opened reads as "(missing)", so a missing golden or export file fails the
// byte comparison instead of matching another empty file.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// In a void helper a failed ASSERT returns from here only; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Reads the case folder's seed.sql under TRESORIA_XML_CASES as UTF-8 SQL text.
QString Seed(const QString& name) {
  return QString::fromUtf8(
      FileBytes(QStringLiteral(TRESORIA_XML_CASES "/") + name + QStringLiteral("/seed.sql")));
}

// Picks the kind from the start of the case folder's name, so any name starting with "bank" seeds
// bank accounts; a name with no known start is taken as Web.
RecordKind KindOfCase(const QString& name) {
  if (name.startsWith(QLatin1String("card"))) {
    return RecordKind::Card;
  }
  if (name.startsWith(QLatin1String("bank"))) {
    return RecordKind::BankAccount;
  }
  if (name.startsWith(QLatin1String("computer"))) {
    return RecordKind::Computer;
  }
  return RecordKind::Web;
}

// The wallet folder dir_ and connection_ come from FreshDatabaseTest; every file written or
// exported here goes into that folder, which folderFiles lists.
class XmlExchangeTest : public test::FreshDatabaseTest {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }

  // One path per export file of the kind, in the order XmlExportFiles gives them, each named with
  // `stamp` inside `folder`.
  QStringList exportPaths(RecordKind kind, const QString& folder, const QString& stamp) {
    QStringList paths;
    for (const XmlExportFile& file : XmlExportFiles(kind)) {
      paths << QDir(folder).filePath(file.fileName(stamp));
    }
    return paths;
  }

  // Every record of a kind without its IDs: children name their parent, text
  // reads the same whether NULL or empty, numbers and dates show their NULLs.
  QStringList snapshot(RecordKind kind) {
    const std::vector<XmlExportFile>& files = XmlExportFiles(kind);
    QStringList all;
    for (const XmlExportFile& file : files) {
      QStringList columns;
      for (const db::Column* column : file.table.valueColumns()) {
        // Text columns fold NULL into '' while other columns fold it into '<NULL>', so a number or
        // date that comes back NULL still differs from one that has a value.
        columns << (column->type == db::ColumnType::Text
                        ? QStringLiteral("coalesce(c.%1, '')").arg(column->columnName())
                        : QStringLiteral("coalesce(c.%1, '<NULL>')").arg(column->columnName()));
      }
      const db::Column* reference = file.table.reference();
      const QString sql =
          reference == nullptr
              ? QStringLiteral("select %1 from %2 c")
                    .arg(columns.join(u','), file.table.tableName())
              : QStringLiteral("select p.NAME, %1 from %2 c join %3 p on p.ID = c.%4")
                    .arg(columns.join(u','), file.table.tableName(),
                         files.front().table.tableName(), reference->columnName());
      QStringList tableRows = rows(sql);
      tableRows.sort();
      all << file.table.tableName() << tableRows;
    }
    return all;
  }

  // Unlike snapshot, takes the schema and every table's rows with their IDs in rowid order, so any
  // change at all, even a renumbering or a new index, makes it differ.
  QStringList everything() {
    QStringList all = rows(QStringLiteral("select type, name from sqlite_master order by name"));
    for (const db::Table* table : db::AllTables()) {
      all << rows(QStringLiteral("select * from %1 order by rowid").arg(table->tableName()));
    }
    return all;
  }

  // The files in the wallet's folder, hidden ones too.
  QStringList folderFiles() const {
    // Hidden files are listed too, so a file an import leaves behind or removes shows up in a
    // comparison.
    return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  // Returns the text of the Error an import throws, or "(imported)" when none is thrown, which
  // none of the expected messages contains.
  QString importError(const QString& file) {
    try {
      ImportXml(connection_, file);
    } catch (const Error& error) {
      return error.text();
    }
    return QStringLiteral("(imported)");
  }
};

// Each case folder: the export of its seed, byte for byte, and the same
// records again after the files are imported.
TEST_F(XmlExchangeTest, EachCaseExportsItsExactFilesAndImportsThemBack) {
  const QDir cases(QStringLiteral(TRESORIA_XML_CASES));
  const QStringList names = cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // At least six case folders must exist, so an empty or misplaced TRESORIA_XML_CASES fails
  // instead of passing with nothing checked.
  ASSERT_GE(names.size(), 6);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const RecordKind kind = KindOfCase(name);
    // Every table is emptied before each case, so one case's records never reach the next one's
    // export.
    for (const db::Table* table : db::AllTables()) {
      connection_.exec(QStringLiteral("delete from ") + table->tableName());
    }
    // A folder whose name ends in "upgraded" starts from a database file removed and made again by
    // OpenLocalDatabase, not from the fixture's file.
    if (name.endsWith(QLatin1String("upgraded"))) {
      connection_.close();
      QFile::remove(path(QString::fromLatin1(db::kDatabaseFileName)));
      db::OpenLocalDatabase(connection_, path(QString::fromLatin1(db::kDatabaseFileName)),
                            QStringLiteral("test passphrase"));
    }
    connection_.exec(Seed(name));
    const QStringList before = snapshot(kind);

    const QString out = path(name);
    QDir().mkpath(out);
    // The stamp "123" names the exported files, while the golden files in the case folder are
    // named with an empty stamp.
    ExportXml(connection_, kind, exportPaths(kind, out, QStringLiteral("123")));
    for (const XmlExportFile& file : XmlExportFiles(kind)) {
      const QString expected = cases.filePath(name + QLatin1Char('/') + file.fileName({}));
      // TRESORIA_WRITE_GOLDEN=1 writes what the export gives, to review and commit.
      if (qEnvironmentVariableIsSet("TRESORIA_WRITE_GOLDEN")) {
        QFile::remove(expected);
        QFile::copy(QDir(out).filePath(file.fileName(QStringLiteral("123"))), expected);
      }
      EXPECT_EQ(FileBytes(QDir(out).filePath(file.fileName(QStringLiteral("123")))).toStdString(),
                FileBytes(expected).toStdString())
          << expected.toStdString();
    }

    // Only the kind's first file is named, yet the snapshot, child tables included, must read as
    // before the export, so its companions are taken from beside it.
    const XmlImportReport report =
        ImportXml(connection_,
                  QDir(out).filePath(XmlExportFiles(kind).front().fileName(QStringLiteral("123"))));
    EXPECT_EQ(report.kinds, std::vector<RecordKind>{kind});
    EXPECT_EQ(snapshot(kind), before);
  }
}

TEST_F(XmlExchangeTest, ChildrenFollowTheirParentsNewIdAndOrphansStayBehind) {
  // Card 50 already exists, so the imported cards get 51 and 52 and card 50 is gone afterwards;
  // the packet's idold 7 only ties the children to card A.
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (50, 'old', 'X', '1')"));
  // Field names differ in case from the columns, and the row marked RowState 4 is still stored.
  WriteFile(path(QStringLiteral("CARD_9.XML")),
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"idold\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"comment\" fieldtype=\"string\" WIDTH=\"500\"/>"
            "<FIELD attrname=\"Cardnumber\" fieldtype=\"string\" WIDTH=\"16\"/>"
            "<FIELD attrname=\"CardType\" fieldtype=\"string\" WIDTH=\"100\"/>"
            "<FIELD attrname=\"cardvalid\" fieldtype=\"string\"/><FIELD attrname=\"CVC\" "
            "fieldtype=\"string\"/><FIELD attrname=\"PIN\" fieldtype=\"string\"/>"
            "<FIELD attrname=\"CARDHOLDER\" fieldtype=\"string\"/>"
            "<FIELD attrname=\"name\" fieldtype=\"string\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW RowState=\"4\" idold=\"7\" name=\"A\" CardType=\"Visa\" Cardnumber=\"1\"/>"
            "<ROW idold=\"8\" name=\"B\" CardType=\"Visa\" Cardnumber=\"2\"/>"
            "</ROWDATA></DATAPACKET>");
  // Subscriptions 1 and 3 name card 7, so both end on card 51; subscription 2 names card 99, which
  // no card in the packet has, and is dropped. SUBDATE "20240101" is stored as 2024-01-01, and
  // PLAN, absent from every row, is stored as empty text rather than NULL.
  WriteFile(path(QStringLiteral("CARDSUBSCRIPTION_9.XML")),
            "<DATAPACKET><METADATA><FIELDS>"
            "<FIELD attrname=\"PASS\" fieldtype=\"string\"/><FIELD attrname=\"user\" "
            "fieldtype=\"string\"/><FIELD attrname=\"SUBDATE\" fieldtype=\"date\"/>"
            "<FIELD attrname=\"comment\" fieldtype=\"string\"/><FIELD attrname=\"currency\" "
            "fieldtype=\"string\"/><FIELD attrname=\"amount\" fieldtype=\"r8\"/>"
            "<FIELD attrname=\"url\" fieldtype=\"string\"/><FIELD attrname=\"plan\" "
            "fieldtype=\"string\"/><FIELD attrname=\"name\" fieldtype=\"string\"/>"
            "<FIELD attrname=\"cardid\" fieldtype=\"i4\"/><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
            "</FIELDS></METADATA><ROWDATA>"
            "<ROW ID=\"1\" cardid=\"7\" name=\"s1\" amount=\"2.5\" SUBDATE=\"20240101\"/>"
            "<ROW ID=\"2\" cardid=\"99\" name=\"orphan\"/>"
            "<ROW ID=\"3\" cardid=\"7\" name=\"s2\"/>"
            "</ROWDATA></DATAPACKET>");

  // The import must leave the connection's cache_size as it found it.
  const QStringList cacheBefore = rows(QStringLiteral("PRAGMA cache_size"));
  const XmlImportReport report = ImportXml(connection_, path(QStringLiteral("CARD_9.XML")));
  EXPECT_EQ(rows(QStringLiteral("PRAGMA cache_size")), cacheBefore);

  EXPECT_EQ(rows(QStringLiteral("select ID, NAME, CARDTYPE, CARDNUMBER, CVC, PIN from CREDITCARD "
                                "order by NAME")),
            (QStringList{"51|A|Visa|1||", "52|B|Visa|2||"}))
      << "new IDs from the database; text nulls stored as empty text";
  EXPECT_EQ(rows(QStringLiteral("select CARDID, NAME, AMOUNT, SUBDATE, PLAN is null from "
                                "CARDSUBSCRIPTION order by ID")),
            (QStringList{"51|s1|2.5|2024-01-01|0", "51|s2|<NULL>|<NULL>|0"}));
  // Two entries: CREDITCARD with 2 rows and the subscriptions with 2, the orphan not counted.
  ASSERT_EQ(report.stored.size(), 2U);
  EXPECT_EQ(report.stored[0].table, QStringLiteral("CREDITCARD"));
  EXPECT_EQ(report.stored[0].rows, 2);
  EXPECT_EQ(report.stored[1].rows, 2);
}

TEST_F(XmlExchangeTest, ComputersBringTheirAddressesAndAccountsFromBothCompanions) {
  connection_.exec(Seed(QStringLiteral("computer")));
  // Exports all the computer files with stamp "-5", then drops an address from the database and
  // removes the password file, so the import must take each table from its file.
  ExportXml(connection_, RecordKind::Computer,
            exportPaths(RecordKind::Computer, dir_.path(), QStringLiteral("-5")));
  connection_.exec(QStringLiteral("delete from COMPUTERIP where NAME = 'wifi'"));
  ASSERT_TRUE(QFile::remove(path(QStringLiteral("COMPUTERPASSWORD_-5.XML"))));

  ImportXml(connection_, path(QStringLiteral("COMPUTER_-5.XML")));

  // The address 'wifi', deleted after the export, comes back from the exported address file.
  EXPECT_EQ(rows(QStringLiteral("select p.NAME, i.NAME from COMPUTERIP i join PCOMPUTER p on "
                                "p.ID = i.RID order by i.NAME")),
            (QStringList{"Router|lan", "Desk|wifi", "Desk|wired"}));
  EXPECT_EQ(rows(QStringLiteral("select count(*) from COMPUTERPASSWORD")), QStringList{"0"})
      << "a missing companion brings none, and the old ones are gone";
}

TEST_F(XmlExchangeTest, AFileOfNoKindChangesNothing) {
  connection_.exec(Seed(QStringLiteral("card")));
  ExportXml(connection_, RecordKind::Card,
            exportPaths(RecordKind::Card, dir_.path(), QStringLiteral("1")));
  connection_.exec(QStringLiteral("delete from CARDSUBSCRIPTION where NAME = 'News'"));
  const QStringList before = everything();

  // CARDSUBSCRIPTION's file is a companion, not the file of a kind, so importing it alone reports
  // no kind and even the deleted 'News' subscription stays deleted.
  const XmlImportReport report =
      ImportXml(connection_, path(QStringLiteral("CARDSUBSCRIPTION_1.XML")));

  EXPECT_TRUE(report.kinds.empty());
  EXPECT_EQ(everything(), before);
}

TEST_F(XmlExchangeTest, AnEmptyPacketEmptiesTheKindWithItsChildren) {
  connection_.exec(Seed(QStringLiteral("card")));
  // A card packet with no rows and no subscription file beside it removes every card and every
  // subscription.
  WriteFile(path(QStringLiteral("CARD_1.XML")),
            "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"CARDTYPE\" fieldtype=\"string\"/>"
            "</FIELDS></METADATA><ROWDATA/></DATAPACKET>");
  ImportXml(connection_, path(QStringLiteral("CARD_1.XML")));
  EXPECT_EQ(rows(QStringLiteral("select (select count(*) from CREDITCARD), "
                                "(select count(*) from CARDSUBSCRIPTION)")),
            QStringList{"0|0"});
}

// Many cards with two subscriptions each, stored in the reverse of their
// order in the files, so that every child is looked up across the whole file.
TEST_F(XmlExchangeTest, ManyCardsKeepTheirSubscriptionsAcrossTheWholeFile) {
  // Cards get IDs 10 to 30000 while their names run from 'card 03000' down to 'card 00001', and
  // the second subscriptions are inserted in descending name order, so IDs, names and row order
  // never line up between the files.
  connection_.exec(QStringLiteral(
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, COMMENT) "
      "select 10 * i, printf('card %05d', 3001 - i), 'Visa', i, 'note ' || i from n;"
      "insert into CARDSUBSCRIPTION (CARDID, NAME, AMOUNT, SUBDATE) "
      "select ID, 'first of ' || NAME, ID / 10 + 0.5, '2024-01-31' from CREDITCARD;"
      "insert into CARDSUBSCRIPTION (CARDID, NAME) select ID, 'second of ' || NAME "
      "from CREDITCARD order by NAME desc"));
  const QStringList before = snapshot(RecordKind::Card);
  ExportXml(connection_, RecordKind::Card,
            exportPaths(RecordKind::Card, dir_.path(), QStringLiteral("7")));
  // At over 256 KiB, the subscription file has to be read in many pieces.
  ASSERT_GT(QFileInfo(path(QStringLiteral("CARDSUBSCRIPTION_7.XML"))).size(), 256 * 1024)
      << "many pieces of the reader's input";
  const QStringList files = folderFiles();

  const XmlImportReport report = ImportXml(connection_, path(QStringLiteral("CARD_7.XML")));

  EXPECT_EQ(snapshot(RecordKind::Card), before);
  ASSERT_EQ(report.stored.size(), 2U);
  // 3000 cards and 3000 × 2 = 6000 subscriptions.
  EXPECT_EQ(report.stored[0].rows, 3000);
  EXPECT_EQ(report.stored[1].rows, 6000);
  EXPECT_EQ(folderFiles(), files) << "the import leaves no file behind";
}

// One import that must fail: `name` names the test, `file` is the file imported, and `says` must
// appear in the error text.
struct FailedImport {
  const char* name;
  const char* file;
  QByteArray bytes;
  const char* companion;  // written beside it when not empty
  QByteArray companionBytes;
  const char* says;
};

class XmlImportFailureTest : public XmlExchangeTest,
                             public ::testing::WithParamInterface<FailedImport> {};

// Wraps field definitions and rows in a packet with the Version 2.0 header and an empty PARAMS.
QByteArray Packet(const QByteArray& fields, const QByteArray& rows) {
  return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
         "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// Makes one string.uni field of width 100 for each space-separated name; StringFields("NAME URL")
// gives two fields.
QByteArray StringFields(const QByteArray& names) {
  QByteArray fields;
  for (const QByteArray& name : names.split(' ')) {
    fields += "<FIELD attrname=\"" + name + "\" fieldtype=\"string.uni\" WIDTH=\"100\"/>";
  }
  return fields;
}

// One card with IDOLD 1, the parent for the subscription companions written beside it in the
// failing cases.
const QByteArray kCard =
    Packet(StringFields("NAME CARDTYPE CARDNUMBER CARDVALID CVC PIN CARDHOLDER COMMENT") +
               "<FIELD attrname=\"IDOLD\" fieldtype=\"i4\"/>",
           "<ROW IDOLD=\"1\" CARDTYPE=\"Visa\" CARDNUMBER=\"1\"/>");
// AMOUNT is left out, so each use adds it either as r8 or as a string whose text still has to read
// as a number.
const QByteArray kSubscriptionFields =
    StringFields("NAME Plan URL CURRENCY COMMENT USER PASS") +
    "<FIELD attrname=\"CARDID\" fieldtype=\"i4\"/><FIELD attrname=\"SUBDATE\" fieldtype=\"date\"/>";

// The bank accounts "IBAN 1" to "IBAN <count>", then `last` as the last row.
QByteArray ManyBankAccounts(int count, const QByteArray& last) {
  QByteArray rows;
  for (int i = 1; i <= count; ++i) {
    rows += "<ROW NAME=\"account " + QByteArray::number(i) + "\" IBAN=\"IBAN " +
            QByteArray::number(i) + "\" AMOUNT=\"" + QByteArray::number(i) + ".25\"/>";
  }
  return Packet(StringFields("NAME BANKTYPE IBAN BIG CURRENCY COMMENT") +
                    "<FIELD attrname=\"AMOUNT\" fieldtype=\"r8\"/>",
                rows + last);
}

// Cards with IDOLD 1 to `count`.
QByteArray ManyCards(int count) {
  QByteArray rows;
  for (int i = 1; i <= count; ++i) {
    rows += "<ROW IDOLD=\"" + QByteArray::number(i) + "\" CARDTYPE=\"Visa\" CARDNUMBER=\"" +
            QByteArray::number(i) + "\"/>";
  }
  return Packet(StringFields("NAME CARDTYPE CARDNUMBER CARDVALID CVC PIN CARDHOLDER COMMENT") +
                    "<FIELD attrname=\"IDOLD\" fieldtype=\"i4\"/>",
                rows);
}

// One subscription for each of those cards, in the reverse order: the first
// row is the last card's, with `lastAmount`.
QByteArray ManySubscriptions(int count, const QByteArray& lastAmount) {
  QByteArray rows;
  for (int i = count; i >= 1; --i) {
    rows += "<ROW CARDID=\"" + QByteArray::number(i) + "\" NAME=\"for " + QByteArray::number(i) +
            "\" AMOUNT=\"" + (i == count ? lastAmount : QByteArray("1.5")) + "\"/>";
  }
  return Packet(kSubscriptionFields + StringFields("AMOUNT"), rows);
}

// Seeds all four kinds, so every kind has records a failed import must keep; afterwards the
// database, the folder's files and the connection's transaction state must all be as before.
TEST_P(XmlImportFailureTest, LeavesEveryRecordAsItWas) {
  for (const char* name : {"web", "card", "bank", "computer"}) {
    connection_.exec(Seed(QLatin1String(name)));
  }
  const QStringList before = everything();
  WriteFile(path(QLatin1String(GetParam().file)), GetParam().bytes);
  // An empty companion name means no second file is written.
  if (*GetParam().companion != '\0') {
    WriteFile(path(QLatin1String(GetParam().companion)), GetParam().companionBytes);
  }

  const QStringList files = folderFiles();

  const QString error = importError(path(QLatin1String(GetParam().file)));

  EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().says))) << error.toStdString();
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(folderFiles(), files);
  EXPECT_FALSE(connection_.inTransaction());
}

// Each case's name becomes its test name. MoreFieldsThanAPacketMayHave defines 6 + 251 = 257
// fields, one over 256; BrokenFile keeps only the first 60 bytes of a packet;
// CutShortAfterManyRows removes the last 12 bytes, cutting the closing tag after 3000 rows;
// TwoCardsWithOneNumber gives two cards the CARDNUMBER 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlImportFailureTest,
    ::testing::Values(
        FailedImport{"WebWithoutComment",
                     "ACCOUNT_1.XML",
                     Packet(StringFields("NAME URL EMAIL USER PASS"), "<ROW NAME=\"a\"/>"),
                     "",
                     {},
                     "ACCOUNT_1.XML: Field 'COMMENT' not found"},
        FailedImport{"CardWithoutItsOldId",
                     "CARD_1.XML",
                     Packet(StringFields("NAME CARDTYPE CARDNUMBER"), "<ROW CARDTYPE=\"V\"/>"),
                     "",
                     {},
                     "CARD_1.XML: Field 'IDOLD' not found"},
        FailedImport{"AmountThatIsNoNumber",
                     "BANKACCOUNT_1.XML",
                     Packet(StringFields("NAME BANKTYPE IBAN BIG CURRENCY COMMENT") +
                                "<FIELD attrname=\"AMOUNT\" fieldtype=\"r8\"/>",
                            "<ROW NAME=\"a\" AMOUNT=\"abc\"/>"),
                     "",
                     {},
                     "\"abc\" in AMOUNT is not a number."},
        FailedImport{"AmountTextThatIsNoNumber", "CARD_1.XML", kCard, "CARDSUBSCRIPTION_1.XML",
                     Packet(kSubscriptionFields + StringFields("AMOUNT"),
                            "<ROW CARDID=\"1\" AMOUNT=\"12 EUR\"/>"),
                     "CARDSUBSCRIPTION_1.XML, row 1: \"12 EUR\" in AMOUNT is not a number."},
        FailedImport{"SubscriptionDateThatIsNoDate", "CARD_1.XML", kCard, "CARDSUBSCRIPTION_1.XML",
                     Packet(kSubscriptionFields + "<FIELD attrname=\"AMOUNT\" fieldtype=\"r8\"/>",
                            "<ROW CARDID=\"1\" SUBDATE=\"2024-01-01\"/>"),
                     "is not a date."},
        FailedImport{"TwoCardsWithOneNumber",
                     "CARD_1.XML",
                     Packet(StringFields("NAME CARDTYPE CARDNUMBER CARDVALID CVC PIN CARDHOLDER "
                                         "COMMENT IDOLD"),
                            "<ROW IDOLD=\"1\" CARDTYPE=\"Visa\" CARDNUMBER=\"1\"/>"
                            "<ROW IDOLD=\"2\" CARDTYPE=\"Visa\" CARDNUMBER=\"1\"/>"),
                     "",
                     {},
                     "UNIQUE constraint failed"},
        FailedImport{"BrokenFile",
                     "ACCOUNT_1.XML",
                     Packet(StringFields("EMAIL"), "<ROW EMAIL=\"a\"/>").left(60),
                     "",
                     {},
                     "ACCOUNT_1.XML is not a data packet"},
        FailedImport{"BrokenCompanion", "CARD_1.XML", kCard, "CARDSUBSCRIPTION_1.XML",
                     "<DATAPACKET><METADATA>",
                     "CARDSUBSCRIPTION_1.XML is not a data packet: it ends before"},
        FailedImport{"BrokenAddressCompanion", "COMPUTER_1.XML",
                     Packet(StringFields("NAME HOST"), ""), "COMPUTERIP_1.XML", "not xml at all",
                     "COMPUTERIP_1.XML is not a data packet"},
        FailedImport{"SubscriptionsWithoutTheirCard", "CARD_1.XML", kCard, "CARDSUBSCRIPTION_1.XML",
                     Packet(StringFields("NAME Plan URL CURRENCY COMMENT USER PASS AMOUNT SUBDATE"),
                            "<ROW NAME=\"s\"/>"),
                     "CARDSUBSCRIPTION_1.XML: Field 'CARDID' not found"},
        FailedImport{"MoreFieldsThanAPacketMayHave",
                     "ACCOUNT_1.XML",
                     Packet(StringFields("NAME URL EMAIL USER PASS COMMENT") +
                                StringFields(QByteArray("X ").repeated(251).trimmed()),
                            "<ROW NAME=\"a\"/>"),
                     "",
                     {},
                     "ACCOUNT_1.XML is refused: it defines more than 256 fields, the most a data "
                     "packet may have."},
        // Late in a long file, after thousands of rows were stored.
        FailedImport{"UniqueClashInTheLastRow",
                     "BANKACCOUNT_1.XML",
                     ManyBankAccounts(3000, "<ROW NAME=\"again\" IBAN=\"IBAN 1\"/>"),
                     "",
                     {},
                     "UNIQUE constraint failed: BANKACCOUNT.IBAN"},
        FailedImport{"NoNumberInTheLastRow",
                     "BANKACCOUNT_1.XML",
                     ManyBankAccounts(3000, "<ROW NAME=\"last\" AMOUNT=\"abc\"/>"),
                     "",
                     {},
                     "BANKACCOUNT_1.XML, row 3001: \"abc\" in AMOUNT is not a number."},
        FailedImport{"CutShortAfterManyRows",
                     "BANKACCOUNT_1.XML",
                     ManyBankAccounts(3000, "").chopped(12),
                     "",
                     {},
                     "BANKACCOUNT_1.XML is not a data packet: it ends before the packet does."},
        FailedImport{"LastCardsSubscriptionFails", "CARD_1.XML", ManyCards(3000),
                     "CARDSUBSCRIPTION_1.XML", ManySubscriptions(3000, "12 EUR"),
                     "CARDSUBSCRIPTION_1.XML, row 1: \"12 EUR\" in AMOUNT is not a number."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tresoria
