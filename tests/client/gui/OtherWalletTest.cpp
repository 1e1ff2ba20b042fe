// A newcomer's first login, and a wallet in another folder opened from the
// login window or the main window's menu.

#include "ClientHarness.h"
#include "Eventually.h"
#include "FindWidget.h"
#include "client/ClientRun.h"
#include "client/core/DataFolder.h"

#include <QDir>
#include <QMenu>

namespace tresoria::test {
namespace {

// Fixture that, besides the harness's own client, can build a full ClientRun and owns a second
// temporary folder where a separate wallet can be made.
class OtherWalletTest : public ClientHarness {
 protected:
  QString secondFolder() const { return second_.path(); }
  // The second wallet's database path: registerOwner with this path creates a wallet there, and
  // the key-file test copies a bare database to it instead.
  QString secondDatabase() const { return second_.filePath(QStringLiteral("TRESORIA.DB3")); }

  // The program's run, as its start makes it, on this test's wallet.
  void startRun() {
    // dialogs_ and clock_ come from the harness, so the canned answers and the test clock reach
    // this run as well; the callback only records that the run ended in ended_.
    run_ = std::make_unique<ClientRun>(
        dialogs_, dataDir(), [this] { ended_ = true; }, clock_);
    run_->start(dataDir());
    // Called before the login window is driven; the wallet-switch test calls it again after the
    // run has moved to the second folder.
    run_->client().session().finishOpening();
  }

  LoginWindow& runLogin() { return run_->client().windows().login(); }

  QTemporaryDir second_;
  // Declared after second_, so it is destroyed first and the run is gone before the second folder
  // is deleted.
  std::unique_ptr<ClientRun> run_;
};

// The note appears only for a wallet with no owner yet; once an owner is registered, the login
// window is back to its design size.
TEST_F(OtherWalletTest, ANewWalletSaysSoAndWhereAndOneWithAnOwnerDoesNot) {
  startClient();
  const QLabel& note = Find<QLabel>(login(), "newWalletNote");
  EXPECT_TRUE(note.isVisible());
  EXPECT_TRUE(note.text().startsWith(QStringLiteral("New wallet in ")));
  EXPECT_TRUE(note.text().contains(ShownFolder(dataDir(), QDir::homePath())))
      << note.text().toStdString();
  // Taller than the 108 of the design, because the note adds to the window.
  EXPECT_GT(login().height(), 108);
  EXPECT_TRUE(dialogs_.shown.empty());

  registerOwner(QStringLiteral("pw"));
  startClient();
  EXPECT_FALSE(Find<QLabel>(login(), "newWalletNote").isVisible());
  EXPECT_FALSE(Find<QToolButton>(login(), "openWalletButton").isVisible());
  EXPECT_EQ(login().size(), QSize(335, 108));  // the design's, where nothing is added
}

TEST_F(OtherWalletTest, AnotherWalletOpensAtItsLoginAndIsTheOneTheNextStartOpens) {
  registerOwner(QStringLiteral("pw"));
  // A different password for the second wallet, so the later login with "second" proves which
  // wallet the login window is opening.
  registerOwner(QStringLiteral("second"), secondDatabase());
  {
    db::Connection second;
    // The braces close this connection before the run starts; the row lets the main window's grid
    // show which wallet was opened.
    db::OpenLocalDatabase(second, secondDatabase(), ReadPassphrase(secondDatabase()));
    second.exec(QStringLiteral("insert into WEB (NAME) values ('Only in the second')"));
  }
  startRun();
  QToolButton& openWallet = Find<QToolButton>(runLogin(), "openWalletButton");
  ASSERT_TRUE(openWallet.isVisible());

  // The folder dialog that the open-wallet button brings up returns this answer.
  dialogs_.fileAnswers = {secondFolder()};
  QTest::mouseClick(&openWallet, Qt::LeftButton);
  // The switch may finish after the click returns, so the check waits for it.
  EXPECT_EVENTUALLY_EQ(run_->client().session().dataDir(), QDir(secondFolder()).absolutePath());
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.texts().join(u'|').toStdString();
  EXPECT_EQ(Settings().text(Setting::LastWallet), QDir(secondFolder()).absolutePath());
  EXPECT_TRUE(runLogin().isVisible());

  // The second wallet's own password, lists and title.
  run_->client().session().finishOpening();
  Find<QLineEdit>(runLogin(), "passwordEdit").setText(QStringLiteral("second"));
  QTest::mouseClick(&Find<QToolButton>(runLogin(), "loginButton"), Qt::LeftButton);
  MainWindow& main = run_->client().windows().main();
  ASSERT_TRUE(main.isVisible()) << dialogs_.texts().join(u'|').toStdString();
  EXPECT_EQ(main.gridOf(RecordKind::Web).records().cell(0, 1),
            QStringLiteral("Only in the second"));
  EXPECT_TRUE(main.windowTitle().startsWith(ShownFolder(secondFolder(), QDir::homePath())))
      << main.windowTitle().toStdString();

  // The next start, without a folder given, opens it again.
  EXPECT_EQ(
      ChooseDataFolder(std::nullopt, Settings().text(Setting::LastWallet), dataDir(), dataDir())
          .folder,
      QDir(secondFolder()).absolutePath());
}

TEST_F(OtherWalletTest, AFolderWithoutItsKeyFileIsRefusedAndTheWalletStaysOpen) {
  registerOwner(QStringLiteral("pw"));
  // Only the database is copied, so the second folder has no key file for it.
  ASSERT_TRUE(QFile::copy(databasePath(), secondDatabase()));  // no key file beside it
  startRun();
  Find<QLineEdit>(runLogin(), "passwordEdit").setText(QStringLiteral("pw"));
  QTest::mouseClick(&Find<QToolButton>(runLogin(), "loginButton"), Qt::LeftButton);
  MainWindow& main = run_->client().windows().main();
  ASSERT_TRUE(main.isVisible());

  // From the main window's menu this time.
  dialogs_.clear();
  dialogs_.fileAnswers = {secondFolder()};
  ASSERT_TRUE(Find<QAction>(main, "openWalletAction").isVisible());
  // The menu action is triggered directly rather than clicked in the menu.
  Find<QAction>(main, "openWalletAction").trigger();
  ASSERT_EQ(dialogs_.texts().size(), 1);
  EXPECT_TRUE(dialogs_.texts().front().contains(QStringLiteral("has no key file TRESORIA.KEY")))
      << dialogs_.texts().front().toStdString();
  // Lets any queued reaction to the refusal run before the checks that the first wallet is still
  // open.
  QCoreApplication::processEvents();
  EXPECT_EQ(run_->client().session().dataDir(), QDir(dataDir()).absolutePath());
  EXPECT_TRUE(run_->client().session().isOpen());
  EXPECT_TRUE(main.isVisible());
  // A refused folder is neither remembered for the next start nor given a key file.
  EXPECT_FALSE(Settings().isStored(Setting::LastWallet));
  EXPECT_FALSE(QFileInfo::exists(KeyFilePathFor(secondDatabase())));
}

}  // namespace
}  // namespace tresoria::test
