// Backup, restore and sharing from the main window, with every dialog answered
// by script and the mail program stood in for by a recording xdg-email.

#include "ClientHarness.h"
#include "Eventually.h"
#include "FindWidget.h"
#include "StandInTool.h"
#include "client/core/DatabaseBackup.h"
#include "client/core/ItemText.h"
#include "common/FileStamp.h"
#include "common/TemporaryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <sys/wait.h>
#include <unistd.h>

namespace tresoria::test {
namespace {

// A fixed clock time, so the expectations can compute the proposed backup name and the name of the
// kept copy.
const QDateTime kShareTime(QDate(2026, 12, 16), QTime(10, 20, 30));

class BackupRestoreTest : public ClientHarness {
 protected:
  // The wallet starts with two web records, and the window reads its time from shareClock_.
  void SetUp() override {
    ClientHarness::SetUp();
    ASSERT_TRUE(out_.isValid());
    startWith({"insert into WEB (NAME) values ('mail'), ('bank')"});
    main().setClock(shareClock_);
  }

  // Reads the names as the web list shows them in column 1, so a restore is checked in the window
  // and not only in the database.
  QStringList names() {
    const RecordGrid& grid = Find<RecordGrid>(main(), "webList");
    QStringList texts;
    for (int row = 0; row < grid.records().rowCount(); ++row) {
      texts << grid.records().cell(row, 1);
    }
    return texts;
  }

  // A backup taken through the window, into the other folder.
  QString backUp() {
    const QString path = out_.filePath(QStringLiteral("saved.DB3"));
    dialogs_.fileAnswers = {path};
    Find<QAction>(main(), "backupAction").trigger();
    // Clearing the script lets the next step see only its own requests and messages.
    dialogs_.clear();
    return path;
  }

  QTemporaryDir out_;
  ManualClock shareClock_{kShareTime};
};

TEST_F(BackupRestoreTest, BackupProposesItsNameInTheDataFolderAndSaysWhere) {
  // With no file answer scripted, the request counts as cancelled and nothing is shown.
  Find<QAction>(main(), "backupAction").trigger();  // cancelled
  EXPECT_TRUE(dialogs_.shown.empty());

  dialogs_.fileAnswers = {out_.filePath(QStringLiteral("saved.DB3"))};
  Find<QAction>(main(), "backupAction").trigger();

  // The first of the two requests belongs to the cancelled attempt.
  ASSERT_EQ(dialogs_.fileRequests.size(), 2U);
  EXPECT_EQ(dialogs_.fileRequests[1].caption, QStringLiteral("Backup"));
  EXPECT_EQ(
      dialogs_.fileRequests[1].start,
      QDir(dataDir()).filePath(QStringLiteral("TRESORIA_") + FileStampText(kShareTime) + ".DB3"));
  EXPECT_EQ(dialogs_.fileRequests[1].filter, QStringLiteral("Database (*.db3 *.DB3)"));
  // The message names the folder with a trailing slash, not the file.
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Data backuped to:\n\r") + out_.path() + u'/'});
  db::Connection copy;
  // Opening the copy read-only with the session's passphrase shows that it is this wallet's
  // database.
  ASSERT_NO_THROW(copy.open(out_.filePath(QStringLiteral("saved.DB3")), session().passphrase(),
                            db::Connection::Mode::ReadOnly));
}

TEST_F(BackupRestoreTest, RestoreAfterYesBringsTheBackupBackIntoEveryList) {
  const QString saved = backUp();
  // Removing bank after the backup makes the restore visible in the list.
  seed(QStringLiteral("delete from WEB where NAME = 'bank'"));
  main().refillWebList();
  ASSERT_EQ(names(), QStringList{"mail"});

  dialogs_.fileAnswers = {saved};
  dialogs_.confirmAnswers = {true};
  Find<QAction>(main(), "restoreAction").trigger();

  EXPECT_EQ(dialogs_.fileRequests.back().caption, QStringLiteral("Restore"));
  EXPECT_EQ(dialogs_.fileRequests.back().start, dataDir());
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", "Data Restored Successfully."}));
  EXPECT_EQ(names(), (QStringList{"bank", "mail"}));
  EXPECT_TRUE(QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("Tresoria/TRESORIA_") +
                                                         FileStampText(kShareTime) + ".DB3")))
      << "the replaced database is kept";
}

TEST_F(BackupRestoreTest, AStartRemovesWhatAKilledWriteLeftAndKeepsWhatAnotherProgramWrites) {
  // One writer died with its copy (a child process that ends without cleaning
  // up), one is still at work (held here).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      TemporaryFile left(databasePath());
      ::_exit(0);  // no destructor runs
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit status 0 means the file was made; 1 means TemporaryFile threw.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // live stays open for the whole test, standing for a write that is still in progress.
  const TemporaryFile live(databasePath());
  const auto leftovers = [this] {
    return QDir(dataDir()).entryList({QStringLiteral(".TRESORIA.DB3.*")},
                                     QDir::Files | QDir::Hidden);
  };
  // Both the left-over file and the live temporary file must exist before the client starts.
  ASSERT_EQ(leftovers().size(), 2);

  startClient();

  EXPECT_EQ(leftovers(), QStringList{QFileInfo(live.fileName()).fileName()});
}

TEST_F(BackupRestoreTest, RestoreAnsweredNoOrRefusedLeavesTheDatabaseAsItWas) {
  // A file with a database extension that is not a database, to reach the refusal.
  const QString foreign = out_.filePath(QStringLiteral("list.db3"));
  {
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a wallet");
  }
  const QString saved = backUp();
  seed(QStringLiteral("insert into WEB (NAME) values ('new')"));
  main().refillWebList();

  dialogs_.fileAnswers = {saved};
  dialogs_.confirmAnswers = {false};
  Find<QAction>(main(), "restoreAction").trigger();
  // Answering No shows nothing after the question.
  EXPECT_EQ(dialogs_.texts(), QStringList{"Are your sure?"});

  dialogs_.clear();
  dialogs_.fileAnswers = {foreign};
  dialogs_.confirmAnswers = {true};
  Find<QAction>(main(), "restoreAction").trigger();
  // The question comes first and the refusal second.
  ASSERT_EQ(dialogs_.shown.size(), 2U);
  EXPECT_EQ(dialogs_.shown[1].kind, ScriptedDialogs::Kind::Error);
  EXPECT_TRUE(dialogs_.shown[1].text.startsWith(
      QStringLiteral("The file is not a Tresoria database of this wallet")))
      << dialogs_.last().toStdString();

  // The database and the list are both checked.
  EXPECT_EQ(rows("select NAME from WEB order by NAME"), (Rows{"bank", "mail", "new"}));
  EXPECT_EQ(names(), (QStringList{"bank", "mail", "new"}));
}

// Another program writing the wallet holds the backup up while the window
// keeps answering; Cancel comes before the backup could copy a page.
TEST_F(BackupRestoreTest, ABackupRunsBesideTheWindowAndCancelLeavesNothingBehind) {
  const QString path = out_.filePath(QStringLiteral("saved.DB3"));
  db::Connection writer;
  writer.open(databasePath(), session().passphrase());
  // An exclusive transaction on a second connection keeps the backup from reading, so it waits.
  writer.exec(QStringLiteral("begin exclusive"));
  int ticks = 0;
  QTimer heartbeat;
  // The heartbeat ticks only while the window's event loop keeps turning during the backup.
  QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
  heartbeat.start(10);
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* progress = qobject_cast<QProgressDialog*>(window);
          progress != nullptr && progress->isVisible() && ticks > 5) {
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("Backup"));
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        writer.exec(QStringLiteral("rollback"));
        cancel.stop();
      }
    }
  });
  cancel.start(5);

  dialogs_.fileAnswers = {path};
  Find<QAction>(main(), "backupAction").trigger();

  EXPECT_GT(ticks, 5) << "the window's events ran during the backup";
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  // Nothing is left in the output folder, not even a hidden temporary file.
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

  // With the lock released, a second backup succeeds and holds both records.
  EXPECT_EQ(backUp(), path);
  db::Connection copy;
  copy.open(path, session().passphrase(), db::Connection::Mode::ReadOnly);
  db::Statement count(copy, QStringLiteral("select count(*) from WEB"));
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.integer(0), 2);
}

class ShareTest : public ClientHarness {
 protected:
  void SetUp() override {
    ClientHarness::SetUp();
    // The name, URL and password hold &, #, ?, % and Cyrillic letters, so the tests see how each
    // reaches the mail program.
    startWith(
        {"insert into WEB (NAME, URL, USER, PASS) values ('Поща & co', "
         "'https://a.bg/?x=1&y=2#top', 'me', '50% off?')",
         "insert into BANKACCOUNT (NAME) values ('main')"});
  }

  StandInTool mail_{QStringLiteral("xdg-email")};
};

TEST_F(ShareTest, ShareFilesAttachesEveryChosenFile) {
  const QStringList files{QStringLiteral("/tmp/a b.db3"), QStringLiteral("/tmp/x;y&z.XML"),
                          QStringLiteral("/tmp/третий.CSV")};
  dialogs_.manyFileAnswers = {files};

  Find<QToolButton>(main(), "shareFilesButton").click();

  ASSERT_EQ(dialogs_.fileRequests.size(), 1U);
  EXPECT_EQ(dialogs_.fileRequests[0].caption, QStringLiteral("Share Files"));
  EXPECT_EQ(dialogs_.fileRequests[0].filter, QStringLiteral("All Files (*)"));
  EXPECT_EVENTUALLY_TRUE(mail_.ran());
  // Each file follows its own --attach as a separate argument, so the spaces, ; and & in the names
  // pass through unchanged.
  EXPECT_EQ(
      mail_.arguments(),
      (QStringList{"--utf8", "--subject", "Tresoria", "--body", "Send from Tresoria", "--attach",
                   files[0], "--attach", files[1], "--attach", files[2], "someone@example.com"}));
  EXPECT_EVENTUALLY_EQ(StandInTool::running(), 0);
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ShareTest, ShareItemSendsTheSelectedItemsTextWithRealLineBreaks) {
  showPage(RecordKind::Web);
  // Selects the first row, so shareItemButton has an item to send.
  Find<RecordGrid>(main(), "webList")
      .setCurrentIndex(Find<RecordGrid>(main(), "webList").model()->index(0, 1));
  // ItemText with CR LF gives the exact body expected; the password line shows % and ? sent as
  // they are.
  const QString text =
      ItemText(db(), RecordKind::Web, *Find<RecordGrid>(main(), "webList").selectedId(),
               QStringLiteral("\r\n"));
  ASSERT_TRUE(text.contains(QStringLiteral("50% off?\r\n")));

  Find<QToolButton>(main(), "shareItemButton").click();

  EXPECT_EVENTUALLY_TRUE(mail_.ran());
  EXPECT_EQ(mail_.arguments(), (QStringList{"--utf8", "--subject", "Tresoria", "--body", text,
                                            "someone@example.com"}));
}

TEST_F(ShareTest, ShareItemOnAnEmptyPageSendsAnEmptyBodyAndWithNoRecordsAtAllNothing) {
  showPage(RecordKind::Card);
  // The card page has no records, yet sharing still starts the mail program, here with an empty
  // body (argument 4 follows --body).
  Find<QAction>(main(), "shareItemContextAction").trigger();
  EXPECT_EVENTUALLY_TRUE(mail_.ran());
  EXPECT_EQ(mail_.arguments()[4], QString());
  EXPECT_EVENTUALLY_EQ(StandInTool::running(), 0);

  mail_.reset();
  // With no records on any page, nothing starts and nothing is shown.
  seed(QStringLiteral("delete from WEB; delete from BANKACCOUNT"));
  main().refillWebList();
  main().refillBankAccountList();
  Find<QAction>(main(), "shareItemAction").trigger();
  EXPECT_EQ(StandInTool::running(), 0);
  EXPECT_FALSE(mail_.ran());
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ShareTest, WithoutXdgEmailTheLinkGoesToTheDesktopEncodedOnce) {
  mail_.remove();
  const StandInTool opener(QStringLiteral("xdg-open"));
  dialogs_.manyFileAnswers = {{QStringLiteral("/tmp/a&b.db3")}};

  Find<QAction>(main(), "shareFilesAction").trigger();

  // Without xdg-email the mailto link goes to xdg-open, and the & in the path is encoded once as
  // %26; each attachment ends with a semicolon.
  EXPECT_EVENTUALLY_EQ(
      opener.arguments(),
      QStringList{"mailto:someone@example.com?subject=Tresoria&body=Send%20from%20Tresoria"
                  "&Attach=/tmp/a%26b.db3;"});
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ShareTest, WhenNoMailProgramTakesItTheUserIsTold) {
  for (const char* program : {"ends with an error", "missing, and no mailto handler"}) {
    SCOPED_TRACE(program);
    if (QByteArray(program).startsWith("missing")) {
      mail_.remove();
    } else {
      // Status 3 stands for a mail program that ends with an error.
      mail_.setStatus(3);
    }
    dialogs_.clear();
    showPage(RecordKind::Web);

    Find<QToolButton>(main(), "shareItemButton").click();
    // The pointer shows the wait for a helper that runs, and only for that.
    const bool helperRuns = !QByteArray(program).startsWith("missing");
    EXPECT_EQ(QApplication::overrideCursor() != nullptr, helperRuns);
    if (helperRuns) {
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    }

    // Both failures end with the same message, and the busy pointer is gone afterwards.
    EXPECT_EVENTUALLY_EQ(dialogs_.texts(),
                         QStringList{QStringLiteral("Няма програма за изпращане на e-mail.")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

}  // namespace
}  // namespace tresoria::test
