// The configurator's window, headless: the INI page with its dialogs answered
// by script, the service page over a systemd stand-in, and a stand-in server
// program that notes how it was started.

#include "FindWidget.h"
#include "configurator/ConfiguratorWindow.h"

#include "Eventually.h"
#include "FileBytes.h"
#include "RecordingSystemd.h"
#include "ScriptedDialogs.h"
#include "StandInTool.h"
#include "UrlCatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace tresoria::test {
namespace {

class ConfiguratorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server program lies in the configurator's folder, with the INI file.
    server_.emplace(QStringLiteral("TresoriaServer"));
    folder_ = server_->folder();
  }

  // Builds the window anew from the fixture's current members, so whatever is on disk and in
  // systemd_ at this moment is what it reads. root goes into the context unchanged; the tests that
  // pass false expect the not-root label and the extra not-root line under failures.
  void open(bool root = true) {
    window_.emplace(ConfiguratorContext{folder_, systemd_, dialogs_, root, system_});
    window_->show();
  }
  ConfiguratorWindow& w() { return *window_; }
  // This name has an upper-case extension, while the first test writes a lower-case name and
  // expects that file to be found, so the tests expect the INI file to be found whatever the case
  // of its name.
  QString ini() const { return QDir(folder_).filePath(QStringLiteral("TresoriaServer.INI")); }
  // Queues a single Yes before clicking Save. A plain click has no Yes queued, and the first test
  // uses that to check that a question answered No writes nothing.
  void save() {
    dialogs_.confirmAnswers = {true};
    Find<QPushButton>(w(), "saveButton").click();
  }

  RecordingSystemd systemd_;
  ScriptedDialogs dialogs_;
  std::optional<StandInTool> server_;
  QString folder_;
  // Declared before system_ because system_'s initializer reads this directory's paths, and
  // members are constructed in declaration order.
  QTemporaryDir systemDir_;
  // The installed layout's folders.
  SystemFolders system_{systemDir_.filePath(QStringLiteral("etc/tresoria")),
                        systemDir_.filePath(QStringLiteral("var/log/tresoria"))};
  std::optional<ConfiguratorWindow> window_;
};

// The INI file is found under a lower-case name, and the window opens on the configuration page. A
// Save answered No leaves the bytes alone, and a Save answered Yes rewrites only the DSPORT value.
TEST_F(ConfiguratorWindowTest, TheIniBesideItIsReadAndSavedAfterYes) {
  WriteBytes(QDir(folder_).filePath(QStringLiteral("tresoriaserver.ini")),
             "[DATABASEPATH]\nPATH=/data/T.DB3\n[SERVER]\nDSPORT=8080\n; kept\n");
  open();
  const QString found = QDir(folder_).filePath(QStringLiteral("tresoriaserver.ini"));
  EXPECT_EQ(w().windowTitle(), QStringLiteral("TresoriaServer configurator"));
  EXPECT_EQ(Find<QTabWidget>(w(), "pageTabs").currentWidget(),
            &Find<QWidget>(w(), "configurationPage"));
  EXPECT_EQ(Find<QLabel>(w(), "iniFileLabel").text(), QString::fromUtf8("INI файл: ") + found);
  EXPECT_EQ(Find<QLineEdit>(w(), "pathEdit").text(), QStringLiteral("/data/T.DB3"));
  EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").text(), QStringLiteral("8080"));

  Find<QLineEdit>(w(), "portEdit").setText(QStringLiteral("65535"));
  Find<QPushButton>(w(), "saveButton").click();  // answered No
  EXPECT_EQ(ReadBytes(found),
            QByteArray("[DATABASEPATH]\nPATH=/data/T.DB3\n[SERVER]\nDSPORT=8080\n; kept\n"));

  save();
  // Both questions are recorded, the one answered No as well as the one answered Yes, and only the
  // second is followed by the success message.
  EXPECT_EQ(dialogs_.texts(),
            (QStringList{"Are you sure?", "Are you sure?", "Changes saved successfully."}));
  // The sections, their order and the trailing "; kept" line survive the save, so the file is
  // updated in place rather than rebuilt from the form.
  EXPECT_EQ(ReadBytes(found),
            QByteArray("[DATABASEPATH]\nPATH=/data/T.DB3\n[SERVER]\nDSPORT=65535\n; kept\n"));
}

// A port that cannot be saved is refused before the question; an empty one is
// asked about and then fails at the conversion.
TEST_F(ConfiguratorWindowTest, ABadOrEmptyPortWritesNothing) {
  WriteBytes(ini(), "[DATABASEPATH]\nPATH=/a.DB3\n[SERVER]\nDSPORT=80\n");
  open();
  // Focus can only be checked once the window is active, so the test waits for activation before
  // any hasFocus call.
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  // The path is changed too, so any write that got through would alter the bytes compared below.
  Find<QLineEdit>(w(), "pathEdit").setText(QStringLiteral("/changed.DB3"));
  using Kind = ScriptedDialogs::Kind;
  const struct {
    const char* port;
    std::vector<Kind> kinds;
    QStringList texts;
    bool focusOnPort;
  } cases[] = {
      {"0", {Kind::Error}, {"Invalid port."}, true},
      {"65536", {Kind::Error}, {"Invalid port."}, true},
      {"70000", {Kind::Error}, {"Invalid port."}, true},
      {"99999", {Kind::Error}, {"Invalid port."}, true},
      {"",
       {Kind::Confirm, Kind::Error},
       {"Are you sure?", "'' is not a valid integer value"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    // Cleared for each case, so the kinds and texts compared below belong to this port alone.
    dialogs_.clear();
    Find<QLineEdit>(w(), "portEdit").setText(QString::fromLatin1(c.port));
    // Focus is put on Save first, so focus found on the port edit afterwards was moved there by
    // the window.
    Find<QPushButton>(w(), "saveButton").setFocus();
    // save() queues a Yes, yet the four bad ports show only an Error and no Confirm, which proves
    // the range check runs before the question. The empty port gets past that check and fails
    // after the Yes.
    save();
    std::vector<Kind> kinds;
    for (const auto& message : dialogs_.shown) {
      kinds.push_back(message.kind);
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(dialogs_.texts(), c.texts);
    EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").hasFocus(), c.focusOnPort);
    // In every case, including the empty port after its Yes, the file keeps its original bytes.
    EXPECT_EQ(ReadBytes(ini()), QByteArray("[DATABASEPATH]\nPATH=/a.DB3\n[SERVER]\nDSPORT=80\n"));
  }
  EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").maxLength(), 17);
  Find<QLineEdit>(w(), "portEdit").clear();
  // Sent as real key events, so any key filtering in the edit takes part. The letter and the minus
  // are dropped, and 8a0-8 becomes 808.
  QTest::keyClicks(&Find<QLineEdit>(w(), "portEdit"), QStringLiteral("8a0-8"));
  EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").text(), QStringLiteral("808")) << "digits only";
}

// A host name is refused with a single message and no question, and the file is unchanged. An
// empty address is then saved as an empty BINDADDRESS= line; the key stays in the file rather than
// being dropped.
TEST_F(ConfiguratorWindowTest, ABindAddressIsShownCheckedBeforeTheQuestionAndSaved) {
  WriteBytes(ini(), "[DATABASEPATH]\nPATH=/a.DB3\n[SERVER]\nDSPORT=80\nBINDADDRESS=127.0.0.1\n");
  open();
  QLineEdit& address = Find<QLineEdit>(w(), "bindAddressEdit");
  EXPECT_EQ(address.text(), QStringLiteral("127.0.0.1"));

  address.setText(QStringLiteral("server.lan"));
  save();
  EXPECT_EQ(dialogs_.texts(), QStringList{"Invalid bind address."});
  EXPECT_EQ(
      ReadBytes(ini()),
      QByteArray("[DATABASEPATH]\nPATH=/a.DB3\n[SERVER]\nDSPORT=80\nBINDADDRESS=127.0.0.1\n"));

  dialogs_.clear();
  address.clear();
  save();
  // Only the last message is checked here, since the confirm question comes before it.
  EXPECT_EQ(dialogs_.last(), QStringLiteral("Changes saved successfully."));
  EXPECT_EQ(ReadBytes(ini()),
            QByteArray("[DATABASEPATH]\nPATH=/a.DB3\n[SERVER]\nDSPORT=80\nBINDADDRESS=\n"));
}

// With no INI file beside it, the configurator edits the one the installed
// server reads, with that server's default path, and writes nothing beside.
TEST_F(ConfiguratorWindowTest, WithoutAnIniBesideItEditsTheInstalledOne) {
  const QString installed = QDir(system_.config).filePath(QStringLiteral("TresoriaServer.ini"));
  ASSERT_TRUE(QDir().mkpath(system_.config));
  open();
  EXPECT_EQ(Find<QLabel>(w(), "iniFileLabel").text(), QString::fromUtf8("INI файл: ") + installed);
  EXPECT_EQ(Find<QLineEdit>(w(), "pathEdit").text(),
            QStringLiteral("/var/lib/tresoria/TRESORIA.DB3"));
  EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").text(), QStringLiteral("21100"));

  Find<QLineEdit>(w(), "portEdit").setText(QStringLiteral("21101"));
  save();
  EXPECT_EQ(dialogs_.last(), QStringLiteral("Changes saved successfully."));
  EXPECT_EQ(
      ReadBytes(installed),
      QByteArray("[DATABASEPATH]\nPATH=/var/lib/tresoria/TRESORIA.DB3\n[SERVER]\nDSPORT=21101\n"));
  // No INI file of any case appears beside the program after the save.
  EXPECT_EQ(QDir(folder_).entryList({QStringLiteral("*.ini")}, QDir::Files), QStringList());

  // One beside it wins from then on.
  WriteBytes(ini(), "[DATABASEPATH]\nPATH=/opt/t/T.DB3\n[SERVER]\nDSPORT=7\n");
  // The old window is reset so the new one searches the folder again and finds the INI file that
  // was just written there.
  window_.reset();
  open();
  EXPECT_EQ(Find<QLabel>(w(), "iniFileLabel").text(), QString::fromUtf8("INI файл: ") + ini());
  EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").text(), QStringLiteral("7"));
  Find<QPushButton>(w(), "defaultsButton").click();
  // Defaults here give /srv/tresoria, unlike the /var/lib/tresoria path shown for the installed
  // INI, so the default path depends on which INI file is being edited.
  EXPECT_EQ(Find<QLineEdit>(w(), "pathEdit").text(), QStringLiteral("/srv/tresoria/TRESORIA.DB3"));
}

// An INI file with no settings shows the defaults. Opening another INI file then makes it the file
// being edited, and Save writes only to it. The database chooser opens in the folder of the path
// currently shown.
TEST_F(ConfiguratorWindowTest, OpenAnotherIniOrTheDefaultsThenSave) {
  WriteBytes(ini(), "; nothing set yet\n");
  open();  // no settings yet: the defaults
  EXPECT_EQ(Find<QLineEdit>(w(), "pathEdit").text(), QStringLiteral("/srv/tresoria/TRESORIA.DB3"));
  EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").text(), QStringLiteral("21100"));

  const QString other = QDir(folder_).filePath(QStringLiteral("other.ini"));
  WriteBytes(other, "[DATABASEPATH]\nPATH=/o.DB3\n[SERVER]\nDSPORT=9\n");
  // Queues the path that the next file dialog will return; fileRequests records what the window
  // asked that dialog for.
  dialogs_.fileAnswers = {other};
  Find<QPushButton>(w(), "openIniButton").click();
  EXPECT_EQ(dialogs_.fileRequests.back().filter, QStringLiteral("INI file (*.ini *.INI)"));
  // The dialog starts at the program's own path inside the folder, not at the INI file being
  // edited.
  EXPECT_EQ(dialogs_.fileRequests.back().start,
            QDir(folder_).filePath(QStringLiteral("TresoriaServer")));
  EXPECT_EQ(Find<QLabel>(w(), "iniFileLabel").text(), QStringLiteral("INI file: ") + other);
  EXPECT_EQ(Find<QLineEdit>(w(), "portEdit").text(), QStringLiteral("9"));

  Find<QPushButton>(w(), "defaultsButton").click();
  save();
  EXPECT_EQ(
      ReadBytes(other),
      QByteArray("[DATABASEPATH]\nPATH=/srv/tresoria/TRESORIA.DB3\n[SERVER]\nDSPORT=21100\n"));
  EXPECT_EQ(ReadBytes(ini()), QByteArray("; nothing set yet\n"))
      << "only the chosen file is written";

  dialogs_.fileAnswers = {QStringLiteral("/var/lib/tresoria/new.DB3")};
  Find<QPushButton>(w(), "chooseDatabaseButton").click();
  EXPECT_EQ(dialogs_.fileRequests.back().filter, QStringLiteral("Tresoria Database (*.DB3 *.db3)"));
  // This is the folder of the path Defaults filled in, /srv/tresoria/TRESORIA.DB3, and it keeps a
  // trailing slash.
  EXPECT_EQ(dialogs_.fileRequests.back().start, QStringLiteral("/srv/tresoria/"));
  EXPECT_EQ(Find<QLineEdit>(w(), "pathEdit").text(), QStringLiteral("/var/lib/tresoria/new.DB3"));
}

// Each service state maps to one radio item, 0 to 6. NotInstalled keeps whichever item was
// selected before, here 6 from Paused, and Unreachable clears the selection to -1. Clicking an
// item does not change the service; the selection goes back to the state read.
TEST_F(ConfiguratorWindowTest, TheServicePageShowsEachStateAndAClickSnapsBack) {
  open();
  const struct {
    ServiceState state;
    int item;
  } states[] = {
      {ServiceState::Stopped, 0},      {ServiceState::Starting, 1},     {ServiceState::Stopping, 2},
      {ServiceState::Running, 3},      {ServiceState::Continuing, 4},   {ServiceState::Pausing, 5},
      {ServiceState::Paused, 6},       {ServiceState::NotInstalled, 6},  // kept as it was
      {ServiceState::Unreachable, -1},
  };
  systemd_.state = ServiceState::Running;
  Find<QTabWidget>(w(), "pageTabs").setCurrentWidget(&Find<QWidget>(w(), "servicePage"));
  // Showing the service page reads the state by itself, with no Refresh: Running gives item 3.
  EXPECT_EQ(w().selectedStatus(), 3);
  for (const auto& s : states) {
    systemd_.state = s.state;
    Find<QPushButton>(w(), "refreshButton").click();
    EXPECT_EQ(w().selectedStatus(), s.item) << static_cast<int>(s.state);
  }
  EXPECT_EQ(Find<QGroupBox>(w(), "statusGroupBox").title(),
            QString::fromUtf8("      TresoriaServerMng сървис състояние      "));
  EXPECT_EQ(Find<QButtonGroup>(w(), "statusGroup").button(6)->text(),
            QStringLiteral("TresoriaServerMng service is paused."));

  systemd_.state = ServiceState::Running;
  Find<QPushButton>(w(), "refreshButton").click();
  // Item 0, Stopped, is clicked while systemd says Running. The selection returns to 3 and no
  // dialog appears, so a click is not taken as a command.
  QTest::mouseClick(Find<QButtonGroup>(w(), "statusGroup").button(0), Qt::LeftButton);
  EXPECT_EQ(w().selectedStatus(), 3);
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ConfiguratorWindowTest, StartAndStopAskSystemdAndSayWhenRefused) {
  open();
  systemd_.state = ServiceState::Starting;
  Find<QPushButton>(w(), "startButton").click();
  // The start request names the full unit, TresoriaServerMng.service.
  EXPECT_TRUE(systemd_.calls.contains(QStringLiteral("start TresoriaServerMng.service")));
  // After the start, the state is read again, and Starting gives item 1.
  EXPECT_EQ(w().selectedStatus(), 1);
  EXPECT_TRUE(dialogs_.shown.empty());

  // failingCall makes just the systemd call with that name fail. Each refused call produces one
  // message, and the two halves of each message are joined by "\n\r".
  systemd_.failingCall = QStringLiteral("start");
  Find<QPushButton>(w(), "startButton").click();
  systemd_.failingCall = QStringLiteral("stop");
  Find<QPushButton>(w(), "stopButton").click();
  EXPECT_EQ(
      dialogs_.texts(),
      (QStringList{"Failed to start TresoriaServerMng service!\n\rCheck if it is installed!",
                   "Failed to stop TresoriaServerMng service!\n\rCheck if it is installed!"}));
}

// What keeps the page from showing a state is said in words, on the page and
// under a refused start or stop.
TEST_F(ConfiguratorWindowTest, TheServicePageSaysWhyItShowsNoState) {
  const QString noSystemd = QStringLiteral("systemd is not running on this machine.");
  const QString notInstalled = QStringLiteral("The service TresoriaServerMng is not installed.");
  const struct {
    bool running;
    ServiceState state;
    QString cause;
  } cases[] = {
      {false, ServiceState::Unreachable, noSystemd},
      {true, ServiceState::Unreachable, noSystemd},
      {true, ServiceState::NotInstalled, notInstalled},
      {true, ServiceState::Stopped, {}},
      {true, ServiceState::Running, {}},
      {true, ServiceState::Paused, {}},
  };
  const QString startFailed =
      QStringLiteral("Failed to start TresoriaServerMng service!\n\rCheck if it is installed!");
  const QString stopFailed =
      QStringLiteral("Failed to stop TresoriaServerMng service!\n\rCheck if it is installed!");
  const QString line = QStringLiteral("\n\r");
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    systemd_.running = c.running;
    systemd_.state = c.state;
    const auto shows = [&](const char* after) {
      SCOPED_TRACE(after);
      EXPECT_EQ(Find<QLabel>(w(), "serviceCauseLabel").text(), c.cause);
      EXPECT_EQ(Find<QLabel>(w(), "serviceCauseLabel").isHidden(), c.cause.isEmpty());
    };
    // Shown and refreshed.
    Find<QTabWidget>(w(), "pageTabs").setCurrentWidget(&Find<QWidget>(w(), "configurationPage"));
    // "stale" is planted before each step, so shows() proves that this very step rewrote or hid
    // the label.
    Find<QLabel>(w(), "serviceCauseLabel").setText(QStringLiteral("stale"));
    Find<QTabWidget>(w(), "pageTabs").setCurrentWidget(&Find<QWidget>(w(), "servicePage"));
    shows("page shown");
    Find<QLabel>(w(), "serviceCauseLabel").setText(QStringLiteral("stale"));
    Find<QPushButton>(w(), "refreshButton").click();
    shows("Refresh");

    dialogs_.clear();
    // When systemd is not running, no call is made to fail, yet the test still expects both
    // failure messages; the failure comes from systemd being down.
    systemd_.failingCall = c.running ? QStringLiteral("start") : QString();
    Find<QLabel>(w(), "serviceCauseLabel").setText(QStringLiteral("stale"));
    Find<QPushButton>(w(), "startButton").click();
    shows("Start");
    systemd_.failingCall = c.running ? QStringLiteral("stop") : QString();
    Find<QLabel>(w(), "serviceCauseLabel").setText(QStringLiteral("stale"));
    Find<QPushButton>(w(), "stopButton").click();
    shows("Stop");
    systemd_.failingCall.clear();
    // Each failure message gets "\n\r" plus the cause, but only when the page shows a cause.
    const QString tail = c.cause.isEmpty() ? QString() : line + c.cause;
    EXPECT_EQ(dialogs_.texts(), (QStringList{startFailed + tail, stopFailed + tail}));
  }

  // Without root both further lines are there, the cause first.
  window_.reset();
  systemd_.running = false;
  // Without root, the failure message carries the cause line and then the not-root line, each
  // after its own "\n\r".
  open(false);
  dialogs_.clear();
  Find<QPushButton>(w(), "startButton").click();
  EXPECT_EQ(
      dialogs_.texts(),
      QStringList{startFailed + line + noSystemd + line +
                  QStringLiteral("TresoriaServerConf is not running as root, which this needs.")});
}

// The label follows the state read once the server program has ended.
TEST_F(ConfiguratorWindowTest, InstallAndUninstallUpdateTheCause) {
  const QString notInstalled = QStringLiteral("The service TresoriaServerMng is not installed.");
  // The test takes the absence of any QProcess child under the window to mean that the server
  // program has ended.
  const auto programEnded = [this] { return w().findChildren<QProcess*>().isEmpty(); };
  open();
  Find<QTabWidget>(w(), "pageTabs").setCurrentWidget(&Find<QWidget>(w(), "servicePage"));
  EXPECT_EQ(Find<QLabel>(w(), "serviceCauseLabel").text(), notInstalled);

  Find<QPushButton>(w(), "installButton").click();
  // This is set after the click but before the program ends, and the label still follows it. So
  // the state is read once the program has finished, not when Install is clicked.
  systemd_.state = ServiceState::Running;  // what the server program did
  EXPECT_EVENTUALLY_TRUE(programEnded());
  EXPECT_TRUE(Find<QLabel>(w(), "serviceCauseLabel").isHidden());
  EXPECT_EQ(w().selectedStatus(), 3);

  Find<QPushButton>(w(), "uninstallButton").click();
  // Right after Uninstall is clicked, while the program still runs, the label keeps its earlier
  // hidden state.
  EXPECT_TRUE(Find<QLabel>(w(), "serviceCauseLabel").isHidden());
  systemd_.state = ServiceState::NotInstalled;
  EXPECT_EVENTUALLY_TRUE(programEnded());
  EXPECT_EQ(Find<QLabel>(w(), "serviceCauseLabel").text(), notInstalled);
  EXPECT_FALSE(Find<QLabel>(w(), "serviceCauseLabel").isHidden());
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

TEST_F(ConfiguratorWindowTest, InstallAndUninstallRunTheServerProgramAndShowWhatItSaid) {
  open();
  for (const char* which : {"install", "uninstall"}) {
    SCOPED_TRACE(which);
    server_->reset();
    dialogs_.clear();
    (QByteArray(which) == "install" ? Find<QPushButton>(w(), "installButton")
                                    : Find<QPushButton>(w(), "uninstallButton"))
        .click();
    EXPECT_EVENTUALLY_TRUE(server_->ran());
    // Exactly one argument is passed, the action name after a slash: "/install" or "/uninstall".
    EXPECT_EQ(server_->arguments(), QStringList{QLatin1Char('/') + QLatin1String(which)});
    EXPECT_EVENTUALLY_EQ(StandInTool::running(), 0);
    EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  }

  // A nonzero exit status from the program produces exactly one Error dialog.
  server_->setStatus(1);
  dialogs_.clear();
  Find<QPushButton>(w(), "installButton").click();
  EXPECT_EVENTUALLY_EQ(dialogs_.shown.size(), 1U);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);

  // With the program gone, the message quotes w().serverProgram and then the argument, after the
  // not-found line.
  server_->remove();
  dialogs_.clear();
  Find<QPushButton>(w(), "installButton").click();
  EXPECT_EVENTUALLY_EQ(
      dialogs_.texts(),
      QStringList{QStringLiteral("Error: The specified file was not found.\n\r\"") +
                  w().serverProgram + QStringLiteral("\" /install")});
}

TEST_F(ConfiguratorWindowTest, ThePathsMenuActsOnlyOnTheFocusedEditAndOpensItsFolder) {
  open();
  // Emitting aboutToShow lets the menu set its actions' enabled states as it would just before
  // opening. The texts of the enabled actions are then collected in menu order.
  const auto enabled = [this] {
    emit Find<QMenu>(w(), "pathMenu").aboutToShow();
    QStringList on;
    for (const QAction* action : Find<QMenu>(w(), "pathMenu").actions()) {
      if (action->isEnabled()) {
        on << action->text();
      }
    }
    return on;
  };
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  Find<QPushButton>(w(), "saveButton").setFocus();
  // While focus is on a button, every path action is off.
  EXPECT_EQ(enabled(), QStringList());
  Find<QLineEdit>(w(), "pathEdit").setFocus();
  ASSERT_TRUE(Find<QLineEdit>(w(), "pathEdit").hasFocus());
  EXPECT_EQ(enabled(),
            (QStringList{"Undo", "Cut", "Copy", "Paste", "Select ALL", "Open folder in Explorer"}));
  Find<QLineEdit>(w(), "pathEdit").clear();
  // With an empty edit, only Undo and Paste stay enabled, since there is nothing to cut, copy,
  // select or open.
  EXPECT_EQ(enabled(), (QStringList{"Undo", "Paste"}));

  UrlCatcher desktop;
  // URLs with the file scheme are routed to the catcher's open slot, so nothing is launched on the
  // desktop.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
  Find<QLineEdit>(w(), "pathEdit").setText(QStringLiteral("/srv/tres oria/TRESORIA.DB3"));
  ASSERT_TRUE(enabled().contains(QStringLiteral("Open folder in Explorer")));
  Find<QAction>(w(), "openFolderAction").trigger();
  // Removed right after the trigger, so no handler pointing at the local catcher outlives it.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  // The URL that is opened is the folder of the path, not the file itself, with the space encoded
  // as %20.
  EXPECT_EQ(desktop.opened, QStringList{"file:///srv/tres%20oria"});
}

// Without root, the label is shown, and a save to a folder that does not exist ends its failure
// message with the not-root line. Reopened as root, the label is hidden.
TEST_F(ConfiguratorWindowTest, WithoutRootItSaysSoWhereItMatters) {
  open(false);
  EXPECT_FALSE(Find<QLabel>(w(), "notRootLabel").isHidden());
  // The gone/ folder is never created, so the save after the Yes has to fail; that failure is the
  // second of the two messages.
  dialogs_.fileAnswers = {QDir(folder_).filePath(QStringLiteral("gone/x.ini"))};
  Find<QPushButton>(w(), "openIniButton").click();
  save();
  ASSERT_EQ(dialogs_.shown.size(), 2U);
  EXPECT_TRUE(dialogs_.shown[1].text.endsWith(
      QStringLiteral("\n\rTresoriaServerConf is not running as root, which this needs.")))
      << dialogs_.last().toStdString();

  window_.reset();
  open(true);
  EXPECT_TRUE(Find<QLabel>(w(), "notRootLabel").isHidden());
}

}  // namespace
}  // namespace tresoria::test
