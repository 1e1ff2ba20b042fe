// The menu's exports and imports, driven through the main window with every
// dialog answered by script.

#include "ClientHarness.h"
#include "Eventually.h"
#include "FindWidget.h"
#include "StandInTool.h"
#include "client/core/BitwardenCsv.h"
#include "common/FileStamp.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <string>

namespace tresoria::test {
namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(10, 20, 30));

// The fixture seeds two cards with IDs 3 and 4, three subscriptions (one with a NULL amount), one
// web account and one computer. Tests depend on these counts.
class ExchangeMenuTest : public ClientHarness {
 protected:
  void SetUp() override {
    ClientHarness::SetUp();
    // Later steps write into out_, so a failed temporary folder stops the test before any export
    // runs.
    ASSERT_TRUE(out_.isValid());
    startWith(
        {"insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (3, 'Visa', "
         "'Visa', '4111'), (4, 'Amex', 'Amex', '3782')",
         "insert into CARDSUBSCRIPTION (CARDID, NAME, AMOUNT) values (3, 'music', 9.5), "
         "(4, 'cloud', NULL), (3, 'news', 1)",
         "insert into WEB (NAME, USER, PASS) values ('mail', 'me', 'pw')",
         "insert into PCOMPUTER (NAME, HOST) values ('desk', 'desk.lan')"});
    // With the clock fixed, stamp() matches the stamp the window puts into proposed and written
    // file names.
    main().setClock(nowClock_);
  }

  // Names are sorted with QDir::Name, so expected lists must be in that order, not in the order of
  // export.
  QStringList written() const { return QDir(out_.path()).entryList(QDir::Files, QDir::Name); }

  QString stamp() const { return FileStampText(kNow); }

  // Holds every exported file. Its path is also given as the answer to folder and file dialogs.
  QTemporaryDir out_;
  ManualClock nowClock_{kNow};
};

// The expected prefixes are already in sorted order: CARDSUBSCRIPTION_ comes before CARD_ because
// 'S' sorts before '_', and for the same reason COMPUTERIP_ and COMPUTERPASSWORD_ come before
// COMPUTER_.
TEST_F(ExchangeMenuTest, EachPageWritesItsFilesWithOneStamp) {
  const struct {
    RecordKind kind;
    QStringList prefixes;
  } pages[] = {
      {RecordKind::Card, {"CARDSUBSCRIPTION_", "CARD_"}},
      {RecordKind::Computer, {"COMPUTERIP_", "COMPUTERPASSWORD_", "COMPUTER_"}},
  };
  for (const auto& page : pages) {
    // Emptying the folder for each page keeps the listing from counting the previous page's files.
    QDir(out_.path()).removeRecursively();
    QDir().mkpath(out_.path());
    showPage(page.kind);
    // Clearing after showPage leaves only the export's own requests and messages to check.
    dialogs_.clear();
    // These pages are answered with a folder rather than a file. The success message then names
    // that folder with a trailing '/'.
    dialogs_.fileAnswers = {out_.path()};

    Find<QAction>(main(), "exportXmlAction").trigger();

    QStringList expected;
    for (const QString& prefix : page.prefixes) {
      expected << prefix + stamp() + QStringLiteral(".XML");
    }
    EXPECT_EQ(written(), expected);
    EXPECT_EQ(dialogs_.texts(),
              QStringList{QStringLiteral("Data exportet to:\n\r") + out_.path() + u'/'});
  }
}

// Unlike the card and computer pages, the web page asks for a single file. It proposes ACCOUNT_
// plus the stamp inside the data folder, but writes wherever the answer points.
TEST_F(ExchangeMenuTest, TheWebPageProposesItsFileNameInTheDataFolder) {
  showPage(RecordKind::Web);
  const QString chosen = out_.filePath(QStringLiteral("mine.XML"));
  dialogs_.fileAnswers = {chosen};

  Find<QAction>(main(), "exportXmlAction").trigger();

  ASSERT_EQ(dialogs_.fileRequests.size(), 1U);
  EXPECT_EQ(dialogs_.fileRequests[0].caption, QStringLiteral("Export To XML"));
  EXPECT_EQ(dialogs_.fileRequests[0].start,
            QDir(dataDir()).filePath(QStringLiteral("ACCOUNT_") + stamp() + ".XML"));
  EXPECT_EQ(written(), QStringList{"mine.XML"});
  EXPECT_EQ(dialogs_.last(), QStringLiteral("Data exportet to:\n\r") + out_.path() + u'/');

  dialogs_.clear();
  // An empty answer list acts as a cancelled file dialog, so the second trigger must show no
  // message at all.
  dialogs_.fileAnswers = {};
  Find<QAction>(main(), "exportXmlAction").trigger();
  EXPECT_TRUE(dialogs_.shown.empty()) << "a cancelled dialog exports nothing";
}

// The export taken first is the snapshot. Afterwards the 'news' subscription is deleted and a card
// 'new' is added, so the import has to bring back three subscriptions and two cards.
TEST_F(ExchangeMenuTest, AnImportReplacesTheKindOnlyAfterYesAndRefillsItsList) {
  showPage(RecordKind::Card);
  dialogs_.fileAnswers = {out_.path()};
  Find<QAction>(main(), "exportXmlAction").trigger();
  seed(QStringLiteral("delete from CARDSUBSCRIPTION where NAME = 'news'"));
  seed(QStringLiteral(
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('new', 'MC', '5')"));
  // Refilling makes the list reflect the seeded changes before the import, so the later tab title
  // proves that the import refilled it.
  main().refillCardList();
  const Rows before = rows("select NAME from CREDITCARD order by NAME");
  const QString cards = out_.filePath(QStringLiteral("CARD_") + stamp() + ".XML");

  dialogs_.clear();
  dialogs_.fileAnswers = {cards};
  // Answering no to the confirmation must leave the card table exactly as it was before.
  dialogs_.confirmAnswers = {false};
  Find<QAction>(main(), "importXmlAction").trigger();
  EXPECT_EQ(rows("select NAME from CREDITCARD order by NAME"), before);
  EXPECT_EQ(dialogs_.texts(), QStringList{"Are your sure?"});

  dialogs_.clear();
  dialogs_.fileAnswers = {cards};
  dialogs_.confirmAnswers = {true};
  Find<QAction>(main(), "importXmlAction").trigger();
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", "Data Imported Successfully."}));
  EXPECT_EQ(rows("select c.NAME, s.NAME from CARDSUBSCRIPTION s join CREDITCARD c on c.ID = "
                 "s.CARDID order by s.NAME"),
            (Rows{"Amex|cloud", "Visa|music", "Visa|news"}));
  // The tab title carries the card count: after the import there are two cards (Amex and Visa),
  // hence "Card - 2".
  EXPECT_EQ(
      Find<QTabWidget>(main(), "pageTabs")
          .tabText(
              Find<QTabWidget>(main(), "pageTabs").indexOf(&Find<QWidget>(main(), "cardPage"))),
      QStringLiteral("Card - 2"));
}

// The file declares only an EMAIL field. The confirmation is answered yes, so the error comes from
// reading the file, and the web table and its grid must still hold the single seeded account.
TEST_F(ExchangeMenuTest, AFailedImportSaysWhyAndChangesNothing) {
  const QString broken = out_.filePath(QStringLiteral("ACCOUNT_1.XML"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"EMAIL\" fieldtype=\"string\"/>"
      "</FIELDS></METADATA><ROWDATA><ROW EMAIL=\"a\"/></ROWDATA></DATAPACKET>");
  file.close();
  dialogs_.fileAnswers = {broken};
  dialogs_.confirmAnswers = {true};

  Find<QAction>(main(), "importXmlAction").trigger();

  // Two dialogs are expected: the confirmation first, then the error at index 1.
  ASSERT_EQ(dialogs_.shown.size(), 2U);
  EXPECT_EQ(dialogs_.shown[1].kind, ScriptedDialogs::Kind::Error);
  EXPECT_EQ(dialogs_.shown[1].text,
            QStringLiteral("Import failed!\r\nACCOUNT_1.XML: Field 'NAME' not found"));
  EXPECT_EQ(rows("select NAME, USER from WEB"), Rows{"mail|me"});
  EXPECT_EQ(Find<RecordGrid>(main(), "webList").model()->rowCount(), 1);
}

// The menu's import from another password manager: one entry, the filter of
// each format, the plan asked about before anything is written.
TEST_F(ExchangeMenuTest, AnotherManagersExportIsAddedOnlyAfterYesAndShownInTheLists) {
  // The action has to be in the main menu itself, not only reachable by name.
  const QAction& action = Find<QAction>(main(), "importOtherManagerAction");
  EXPECT_TRUE(Find<QMenu>(main(), "mainMenu").actions().contains(&action));
  EXPECT_EQ(action.text(), QStringLiteral("Import from another password manager\u2026"));
  const QString path = out_.filePath(QStringLiteral("vault.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "{\"encrypted\": false, \"items\": ["
      "{\"type\": 1, \"name\": \"Forum\", \"login\": {\"username\": \"me\", \"password\": \"x\"}},"
      "{\"type\": 1, \"name\": \"mail\", \"login\": {\"username\": \"me\", \"password\": \"pw\"}},"
      "{\"type\": 3, \"name\": \"MC\", \"card\": {\"brand\": \"MC\", \"number\": \"5500\"}},"
      "{\"type\": 2, \"name\": \"Note\"}]}");
  file.close();
  // The plan for the four items: Forum is new, mail duplicates the seeded account ("already
  // here"), MC is a new card, and the type 2 note is skipped.
  const QString plan =
      QStringLiteral("1 web account, 1 card; 1 already here; 1 secure note skipped");

  dialogs_.fileAnswers = {path};
  // Filter index 3 selects the fourth entry, Bitwarden JSON, counting from zero in the filter
  // string checked below.
  dialogs_.filterAnswers = {3};
  dialogs_.confirmAnswers = {false};
  Find<QAction>(main(), "importOtherManagerAction").trigger();
  ASSERT_EQ(dialogs_.fileRequests.size(), 1U);
  EXPECT_EQ(dialogs_.fileRequests[0].caption, action.text());
  EXPECT_EQ(dialogs_.fileRequests[0].filter,
            QStringLiteral("KeePassXC XML (*.xml *.XML);;KeePassXC CSV (*.csv *.CSV);;"
                           "Bitwarden CSV (*.csv *.CSV);;Bitwarden JSON (*.json *.JSON)"));
  EXPECT_EQ(dialogs_.texts(), QStringList{plan + QStringLiteral(".\n\rAdd them to the wallet?")});
  // After a no, nothing is added, so WEB still holds only the seeded account.
  EXPECT_EQ(rows("select NAME from WEB order by NAME"), Rows{"mail"});

  dialogs_.clear();
  dialogs_.fileAnswers = {path};
  dialogs_.filterAnswers = {3};
  dialogs_.confirmAnswers = {true};
  Find<QAction>(main(), "importOtherManagerAction").trigger();
  EXPECT_EQ(dialogs_.texts(),
            (QStringList{plan + QStringLiteral(".\n\rAdd them to the wallet?"),
                         QStringLiteral("Data Imported Successfully.\n\r") + plan + u'.'}));
  // Only Forum is added. The existing mail row keeps its values, and MC joins the two seeded
  // cards.
  EXPECT_EQ(rows("select NAME, USER, PASS from WEB order by NAME"),
            (Rows{"Forum|me|x", "mail|me|pw"}));
  EXPECT_EQ(rows("select NAME, CARDTYPE, CARDNUMBER from CREDITCARD order by NAME"),
            (Rows{"Amex|Amex|3782", "MC|MC|5500", "Visa|Visa|4111"}));
  EXPECT_EQ(Find<RecordGrid>(main(), "webList").model()->rowCount(), 2);
  EXPECT_EQ(Find<RecordGrid>(main(), "cardList").model()->rowCount(), 3);
}

TEST_F(ExchangeMenuTest, ABrokenExportOfAnotherManagerSaysWhereAndAsksNothing) {
  const QString path = out_.filePath(QStringLiteral("vault.csv"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\"\n\"Root\",\"One\",\"u\",\"p\",\"o\"\n"
      "\"Root\",\"Two, cut short\n");
  file.close();
  dialogs_.fileAnswers = {path};
  dialogs_.filterAnswers = {1};
  dialogs_.confirmAnswers = {true};

  Find<QAction>(main(), "importOtherManagerAction").trigger();

  ASSERT_EQ(dialogs_.shown.size(), 1U);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
  EXPECT_EQ(dialogs_.shown[0].text,
            QStringLiteral("Import failed!\r\nvault.csv, line 3: the file ends inside a quoted "
                           "field."));
  EXPECT_EQ(rows("select NAME from WEB"), Rows{"mail"});
}

TEST_F(ExchangeMenuTest, TheLoginExportProposesItsNameAndWritesAFileOnlyItsOwnerReads) {
  // The login export ignores the active page; the card page only shows that.
  showPage(RecordKind::Card);  // whatever the page
  const QString chosen = out_.filePath(QStringLiteral("logins.CSV"));
  dialogs_.fileAnswers = {chosen};

  Find<QAction>(main(), "exportCsvAction").trigger();

  ASSERT_EQ(dialogs_.fileRequests.size(), 1U);
  EXPECT_EQ(dialogs_.fileRequests[0].caption, QStringLiteral("CSV Export Bitwarden"));
  EXPECT_EQ(dialogs_.fileRequests[0].start,
            QDir(dataDir()).filePath(BitwardenCsvFileName(stamp())));
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Data exportet to:\n\r") + out_.path() + u'/'});
  QFile file(chosen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Only the seeded mail account is a web login. Splitting on '\n' gives the header, that row, and
  // the empty piece after the final newline: three pieces in all.
  EXPECT_EQ(file.readAll().split('\n').size(), 3) << "the header, one account, the end";
  // The masked bits must be zero, so neither group nor others may read the file.
  EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// The desktop's opener is a stand-in (see StandInTool).
class SpreadsheetButtonTest : public ExchangeMenuTest {
 protected:
  // The opener stands in for xdg-open, so tests can read its arguments, set its exit status or
  // remove it.
  StandInTool opener_{QStringLiteral("xdg-open")};
};

TEST_F(SpreadsheetButtonTest, TheActivePageIsWrittenWhereTheUserSaysAndOpened) {
  showPage(RecordKind::Card);
  // The answer has no extension. The test expects ".xlsx" to be appended, giving cards.xlsx.
  dialogs_.fileAnswers = {out_.filePath(QStringLiteral("cards"))};

  Find<QToolButton>(main(), "excelButton").click();

  ASSERT_EQ(dialogs_.fileRequests.size(), 1U);
  EXPECT_EQ(dialogs_.fileRequests[0].caption, QStringLiteral("Export to Excel"));
  EXPECT_EQ(dialogs_.fileRequests[0].start,
            QDir(dataDir()).filePath(QStringLiteral("CARD_") + stamp() + ".xlsx"));
  EXPECT_EQ(dialogs_.fileRequests[0].filter, QStringLiteral("Excel Workbook (*.xlsx)"));
  const QString path = out_.filePath(QStringLiteral("cards.xlsx"));
  EXPECT_EQ(written(), QStringList{"cards.xlsx"});
  // The opener is checked with the eventual macros, because its run may finish after click()
  // returns.
  EXPECT_EVENTUALLY_EQ(opener_.arguments(), QStringList{path});
  EXPECT_EVENTUALLY_EQ(StandInTool::running(), 0);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.last().toStdString();
}

TEST_F(SpreadsheetButtonTest, WhenNothingOpensTheWorkbookTheUserIsToldWhereItIs) {
  showPage(RecordKind::Web);
  const QString path = out_.filePath(QStringLiteral("web.xlsx"));
  // The cases run in this order on purpose: setStatus(3) first makes the opener exit with an
  // error, then remove() takes it away for the last case. Both must lead to the same information
  // message.
  for (const char* opener : {"ends with an error", "missing"}) {
    SCOPED_TRACE(opener);
    if (QByteArray(opener) == "missing") {
      opener_.remove();
    } else {
      opener_.setStatus(3);
    }
    dialogs_.clear();
    dialogs_.fileAnswers = {path};

    Find<QToolButton>(main(), "excelButton").click();

    EXPECT_EVENTUALLY_EQ(
        dialogs_.texts(),
        QStringList{QStringLiteral("The workbook was saved to ") + path +
                    QString::fromUtf8(".\n\rНа този компютър не е инсталиран Excel!")});
    EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Information);
    // The same path is reused each time, so one workbook remains, and it is still written when
    // opening it fails.
    EXPECT_EQ(written(), QStringList{"web.xlsx"});
  }
}

TEST_F(SpreadsheetButtonTest, AWorkbookThatCannotBeWrittenSaysWhyAndOpensNothing) {
  // The folder in this path does not exist, so writing fails. The error must appear and the opener
  // must never be started.
  dialogs_.fileAnswers = {out_.filePath(QStringLiteral("no such folder/web.xlsx"))};

  Find<QToolButton>(main(), "excelButton").click();

  ASSERT_EQ(dialogs_.shown.size(), 1U);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
  EXPECT_TRUE(dialogs_.last().startsWith(QStringLiteral("Cannot write")))
      << dialogs_.last().toStdString();
  EXPECT_EQ(StandInTool::running(), 0);
  EXPECT_FALSE(opener_.ran());
}

}  // namespace
}  // namespace tresoria::test
