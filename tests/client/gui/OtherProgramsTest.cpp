// The window beside other programs on one wallet: the command-line tool's
// imports and restores, and other writers, never cost an edit.

#include "CliProcess.h"
#include "ClientHarness.h"
#include "Eventually.h"
#include "KeyCost.h"
#include "client/core/DatabaseSession.h"
#include "client/core/EditRecord.h"

#include <QDir>
#include <QSignalSpy>

namespace tresoria::test {
namespace {

class OtherProgramsTest : public ClientHarness {
 protected:
  // The command-line tool opens the wallet at the programs' key cost.
  StandardKeyCost standardCost_;
  QTemporaryDir files_;

  CliRun cli(const QStringList& command) { return RunCliOn(dataDir(), command); }

  // The web accounts out to a packet, through the command-line tool.
  QString exportAccounts() {
    const CliRun run = cli({QStringLiteral("export-xml"), QStringLiteral("web"), files_.path()});
    EXPECT_EQ(run.status, 0) << run;
    return run.out.section(QLatin1Char('\n'), 0, 0);
  }

  QStringList gridNames(RecordKind kind) {
    const RecordGrid& grid = main().gridOf(kind);
    QStringList texts;
    for (int row = 0; row < grid.records().rowCount(); ++row) {
      texts << grid.records().cell(row, 1);
    }
    return texts;
  }

  // The names as another program reads them from the file, in order.
  QStringList storedNames() {
    db::Connection connection;
    connection.open(databasePath(), session().passphrase(), db::Connection::Mode::ReadOnly);
    return test::Rows(connection, QStringLiteral("select NAME from WEB order by NAME"), QString());
  }

  static void Save(RecordEditor& editor) {
    QTest::mouseClick(&Find<QToolButton>(editor, "saveButton"), Qt::LeftButton);
  }
  static QLineEdit& NameEdit(RecordEditor& editor) { return Find<QLineEdit>(editor, "nameEdit"); }
};

// An import gives every record a new ID under the open editor; its Save used to
// update nothing and close without a word.
TEST_F(OtherProgramsTest, AnEditOfARecordAnImportReplacedIsStoredAsNewOnlyWhenTheUserSays) {
  startWith({"insert into WEB (NAME, URL) values ('Mail', 'mail.org')",
             "insert into WEB (NAME) values ('Bank')"});
  const QString accounts = exportAccounts();
  showPage(RecordKind::Web);
  selectRow(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& editor) {
    NameEdit(editor).setText(QStringLiteral("Mail, renamed here"));
    const CliRun imported = cli({QStringLiteral("import-xml"), accounts});
    ASSERT_EQ(imported.status, 0) << imported;

    dialogs_.confirmAnswers = {false};
    Save(editor);
    EXPECT_EQ(dialogs_.texts(), QStringList{kChangedElsewhere});
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(NameEdit(editor).text(), QStringLiteral("Mail, renamed here"));
    EXPECT_EQ(storedNames(), (QStringList{"Bank", "Mail"}));

    dialogs_.clear();
    dialogs_.confirmAnswers = {true};
    Save(editor);
    EXPECT_EQ(dialogs_.texts(), QStringList{kChangedElsewhere});
    EXPECT_FALSE(editor.isVisible());
  }));
  EXPECT_EQ(storedNames(), (QStringList{"Bank", "Mail", "Mail, renamed here"}));
  EXPECT_EVENTUALLY_EQ(gridNames(RecordKind::Web),
                       (QStringList{"Bank", "Mail", "Mail, renamed here"}));
}

// A restore renames another file over the wallet; the window used to keep
// writing to the removed one ("attempt to write a readonly database").
TEST_F(OtherProgramsTest, AfterARestoreOfTheToolTheWindowShowsAndSavesTheRestoredWallet) {
  startWith({"insert into WEB (NAME) values ('Kept')"});
  const QString backup = files_.filePath(QStringLiteral("backup.DB3"));
  const CliRun backedUp = cli({QStringLiteral("backup"), backup});
  ASSERT_EQ(backedUp.status, 0) << backedUp;
  seed(QStringLiteral("insert into WEB (NAME) values ('Added after the backup')"));
  main().refillWebList();
  showPage(RecordKind::Web);
  selectRow(0);
  ASSERT_EQ(gridNames(RecordKind::Web), (QStringList{"Added after the backup", "Kept"}));
  selectRow(1);

  // Saved at once, before the window could notice the new file on its own.
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& editor) {
    const CliRun restored = cli({QStringLiteral("restore"), backup});
    ASSERT_EQ(restored.status, 0) << restored;
    NameEdit(editor).setText(QStringLiteral("Kept, edited"));
    Save(editor);
    EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
    EXPECT_FALSE(editor.isVisible());
  }));
  EXPECT_EQ(storedNames(), QStringList{"Kept, edited"});
  EXPECT_EVENTUALLY_EQ(gridNames(RecordKind::Web), QStringList{"Kept, edited"});

  // And on its own, with nothing pending. (Two restores within a second would
  // want one dated copy's name.)
  ASSERT_TRUE(QDir(dataDir() + QStringLiteral("/Tresoria")).removeRecursively());
  const CliRun again = cli({QStringLiteral("restore"), backup});
  ASSERT_EQ(again.status, 0) << again;
  EXPECT_EVENTUALLY_EQ(gridNames(RecordKind::Web), QStringList{"Kept"});
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

TEST_F(OtherProgramsTest, TheListsFollowAnotherProgramsWritesButReadNothingWhileLocked) {
  startWith({"insert into WEB (NAME) values ('One')", "insert into WEB (NAME) values ('Two')"});
  showPage(RecordKind::Web);
  selectRow(1);
  db::Connection other;
  other.open(databasePath(), session().passphrase());
  other.exec(QStringLiteral("insert into WEB (NAME) values ('Three')"));
  EXPECT_EVENTUALLY_EQ(gridNames(RecordKind::Web), (QStringList{"One", "Three", "Two"}));
  EXPECT_EQ(main().gridOf(RecordKind::Web).selectedId(), 2);

  client().clientLock().lock();
  ASSERT_EQ(gridNames(RecordKind::Web), QStringList{});
  QSignalSpy noticed(&session(), &DatabaseSession::changedElsewhere);
  other.exec(QStringLiteral("insert into WEB (NAME) values ('Four')"));
  ASSERT_TRUE(noticed.wait(5000));
  EXPECT_EQ(gridNames(RecordKind::Web), QStringList{});
}

// An import renumbered the records a moment ago: the ID the grid holds names
// another record now, so the first Delete only shows the new rows.
TEST_F(OtherProgramsTest, ADeleteRightAfterAnotherProgramsWriteDeletesOnlyWhatWasShown) {
  startWith({"insert into WEB (ID, NAME) values (1, 'One')",
             "insert into WEB (ID, NAME) values (2, 'Two')"});
  showPage(RecordKind::Web);
  selectRow(1);  // "Two", ID 2
  db::Connection other;
  other.open(databasePath(), session().passphrase());
  other.exec(
      QStringLiteral("delete from WEB; insert into WEB (ID, NAME) values (1, 'Two'), "
                     "(2, 'Imported')"));
  dialogs_.confirmAnswers = {true, true};
  QTest::mouseClick(&Find<QToolButton>(main(), "deleteButton"), Qt::LeftButton);
  EXPECT_EQ(storedNames(), (QStringList{"Imported", "Two"}));
  EXPECT_EQ(gridNames(RecordKind::Web), (QStringList{"Imported", "Two"}));

  selectRow(0);
  QTest::mouseClick(&Find<QToolButton>(main(), "deleteButton"), Qt::LeftButton);
  EXPECT_EQ(storedNames(), QStringList{"Two"});
}

TEST_F(OtherProgramsTest, ASaveWhileAnotherProgramWritesSaysTheWalletIsBusyAndKeepsTheText) {
  startWith({"insert into WEB (NAME) values ('Mail')"});
  session().setBusyWait(std::chrono::milliseconds::zero());
  db::Connection other;
  other.open(databasePath(), session().passphrase());
  other.exec(QStringLiteral("BEGIN IMMEDIATE"));
  showPage(RecordKind::Web);
  selectRow(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](RecordEditor& editor) {
    NameEdit(editor).setText(QStringLiteral("Mail 2"));
    Save(editor);
    EXPECT_EQ(dialogs_.texts(), QStringList{QString::fromLatin1(db::kWalletBusy)});
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(NameEdit(editor).text(), QStringLiteral("Mail 2"));

    other.commit();
    dialogs_.clear();
    Save(editor);
    EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
    EXPECT_FALSE(editor.isVisible());
  }));
  EXPECT_EQ(storedNames(), QStringList{"Mail 2"});
}

}  // namespace
}  // namespace tresoria::test
