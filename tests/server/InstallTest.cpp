/*
 * Tests the command-line switch parser, and the installer and uninstaller of the systemd service,
 * inside a temporary folder tree. The installer writes through a recording systemd object that
 * keeps the calls it received, the unit files, the enabled units and the unit text. Tests read
 * those back afterwards. Failure cases make one named call fail, then check that the steps already
 * done are undone in reverse and that no unit remains.
 */
#include "ServerTestSupport.h"

#include "server/CommandLine.h"
#include "server/ServiceInstaller.h"

#include <QDir>
#include <QFileInfo>

namespace tresoria::server::test {
namespace {

TEST(SwitchesTest, RecognisesTheThreeSwitchesAfterSlashOrDashInAnyCase) {
  // help and version default to false, so most cases give only three flags. A single "/" or "-" in
  // any case marks install, uninstall or silent. Bare words and "--install" count for nothing.
  // Help is "--help" or "-h" only: "--HELP" and "/help" are ignored.
  const struct {
    QStringList arguments;
    bool install, uninstall, silent, help = false, version = false;
  } cases[] = {
      {{QStringLiteral("/install")}, true, false, false},
      {{QStringLiteral("-INSTALL"), QStringLiteral("/Silent")}, true, false, true},
      {{QStringLiteral("/uninstall")}, false, true, false},
      {{QStringLiteral("-UnInstall"), QStringLiteral("-silent")}, false, true, true},
      {{QStringLiteral("install"), QStringLiteral("--install"), QStringLiteral("/other")},
       false,
       false,
       false},
      {{}, false, false, false},
      {{QStringLiteral("--help")}, false, false, false, true},
      {{QStringLiteral("-h")}, false, false, false, true},
      {{QStringLiteral("--version")}, false, false, false, false, true},
      {{QStringLiteral("--HELP"), QStringLiteral("/help")}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    const Switches switches = ParseSwitches(c.arguments);
    EXPECT_EQ(switches.install, c.install);
    EXPECT_EQ(switches.uninstall, c.uninstall);
    EXPECT_EQ(switches.silent, c.silent);
    EXPECT_EQ(switches.help, c.help);
    EXPECT_EQ(switches.version, c.version);
  }
}

class InstallTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  // The blank and the percent sign in the program folder make the unit quote the path and double
  // the "%", since systemd reads "%" as the start of a specifier.
  QString programFolder_ = dir_.filePath(QStringLiteral("opt/Tresoria 100%"));
  QString program_ = QDir(programFolder_).filePath(QStringLiteral("TresoriaServer"));
  RecordingSystemd systemd_;
  // Where a package's unit would lie, and the installed layout's folders.
  InstallerFolders folders_{{dir_.filePath(QStringLiteral("lib/systemd/system")),
                             dir_.filePath(QStringLiteral("usr/lib/systemd/system"))},
                            {dir_.filePath(QStringLiteral("etc/tresoria")),
                             dir_.filePath(QStringLiteral("var/log/tresoria"))}};
  // This is the unit's file name, shared by every installer and uninstaller case.
  inline static const QString kUnit = QStringLiteral("TresoriaServerMng.service");
};

TEST_F(InstallTest, WritesEnablesAndStartsASandboxedUnit) {
  // The INI beside the program is found under the upper-case extension too. Its PATH supplies the
  // database folder that the unit may write.
  WriteBytes(QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.INI")),
             "[DATABASEPATH]\nPATH=/srv/tresoria/TRESORIA.DB3\n[SERVER]\nDSPORT=21100\n");

  const InstallOutcome outcome = InstallService(systemd_, program_, folders_);

  EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
  // Install runs in this order: check that systemd answers, write the unit, reload, then enable
  // and start in one call.
  EXPECT_EQ(systemd_.calls,
            (QStringList{
                QStringLiteral("reachable"), QStringLiteral("writeUnit TresoriaServerMng.service"),
                QStringLiteral("reload"), QStringLiteral("enableNow TresoriaServerMng.service")}));
  EXPECT_EQ(systemd_.unitFiles, QStringList{kUnit});
  EXPECT_EQ(systemd_.enabledUnits, QStringList{kUnit});
  const QStringList lines = systemd_.unitText.split(QLatin1Char('\n'));
  // The folder is wrapped in quotes, with each "%" doubled, to make the form the unit's lines must
  // contain.
  const QString quotedFolder =
      QLatin1Char('"') + QString(programFolder_).replace(QLatin1String("%"), QLatin1String("%%")) +
      QLatin1Char('"');
  for (const QString& expected :
       {QStringLiteral("Description=Tresoria replicator server."), QStringLiteral("Type=notify"),
        QStringLiteral("ExecStart=") + quotedFolder.chopped(1) +
            QStringLiteral("/TresoriaServer\""),
        QStringLiteral("ReadWritePaths=") + quotedFolder + QStringLiteral(" \"/srv/tresoria\""),
        QStringLiteral("ProtectSystem=strict"), QStringLiteral("NoNewPrivileges=yes"),
        QStringLiteral("WantedBy=multi-user.target")}) {
    EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n"
                                          << systemd_.unitText.toStdString();
  }
}

// The service may write where its log and its database lie, as its layout and
// INI file say; settings that cannot be read leave the database's folder out.
TEST_F(InstallTest, TheUnitMayWriteTheLogFolderAndTheDatabaseFolder) {
  const QString beside = QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.ini"));
  const QString system =
      QDir(folders_.system.config).filePath(QStringLiteral("TresoriaServer.ini"));
  const QByteArray settings =
      "[DATABASEPATH]\nPATH=/var/lib/wallets/TRESORIA.DB3\n[SERVER]\nDSPORT=1\n";
  const struct {
    const char* name;
    QString ini;  // empty: none
    QByteArray text;
    QStringList writable;
  } cases[] = {
      {"beside, unreadable", beside, "[SERVER]\n", {programFolder_}},
      {"beside", beside, settings, {programFolder_, QStringLiteral("/var/lib/wallets")}},
      {"installed", system, settings, {folders_.system.log, QStringLiteral("/var/lib/wallets")}},
      {"installed, none", QString(), {}, {folders_.system.log}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts clean: no INI in either place, and no log folder. That way the check after
    // the install shows the installer made the log folder itself.
    QFile::remove(beside);
    QFile::remove(system);
    QDir(folders_.system.log).removeRecursively();
    if (!c.ini.isEmpty()) {
      WriteBytes(c.ini, c.text);
    }
    // A fresh recorder forgets the unit and the calls from the previous round, so a repeated
    // install is not seen as already done.
    systemd_ = RecordingSystemd();

    ASSERT_TRUE(InstallService(systemd_, program_, folders_).ok);

    QStringList quoted;
    // folder is taken by copy because replace() changes the string it is called on.
    for (QString folder : c.writable) {
      quoted << QLatin1Char('"') + folder.replace(QLatin1String("%"), QLatin1String("%%")) +
                    QLatin1Char('"');
    }
    // The ReadWritePaths line must match as a whole line: the quoted folders in this order,
    // separated by single blanks.
    EXPECT_TRUE(systemd_.unitText.contains(QStringLiteral("\nReadWritePaths=") +
                                           quoted.join(QLatin1Char(' ')) + QLatin1Char('\n')))
        << systemd_.unitText.toStdString();
    EXPECT_TRUE(QFileInfo(c.writable.first()).isDir()) << "the sandbox needs the log's folder";
  }
}

// A unit that the package put there is the package's to enable, start, stop
// and remove: the switches say so and change nothing.
TEST_F(InstallTest, BesideThePackagesUnitBothSwitchesChangeNothing) {
  // Both package unit folders are tried, once with install and once with uninstall.
  for (const QString& folder : folders_.packageUnits) {
    for (const bool install : {true, false}) {
      SCOPED_TRACE((folder + (install ? " install" : " uninstall")).toStdString());
      const QString unitFile = QDir(folder).filePath(kUnit);
      // Any file with the unit's name counts as the package's unit, even one this short.
      WriteBytes(unitFile, "[Service]\n");
      systemd_ = RecordingSystemd();

      const InstallOutcome outcome = install ? InstallService(systemd_, program_, folders_)
                                             : UninstallService(systemd_, folders_);

      EXPECT_TRUE(outcome.ok);
      EXPECT_EQ(outcome.message,
                QStringLiteral("The service TresoriaServerMng comes with the package "
                               "tresoria-server, which manages it: nothing was changed."));
      // The recorder must have no calls at all, not even the reachability check, and the package's
      // file must stay byte for byte.
      EXPECT_TRUE(systemd_.calls.isEmpty()) << systemd_.calls.join(QLatin1Char(',')).toStdString();
      EXPECT_EQ(ReadBytes(unitFile), QByteArray("[Service]\n"));
      // The file is removed so that the next round finds only its own.
      QFile::remove(unitFile);
    }
  }
}

TEST_F(InstallTest, WithoutSystemdInstallWritesNothing) {
  // With running false the reachability check fails. Install stops right there, with no unit
  // written.
  systemd_.running = false;

  const InstallOutcome outcome = InstallService(systemd_, program_, folders_);

  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, QStringLiteral("The service TresoriaServerMng was not installed: "
                                            "systemd is not running on this machine."));
  EXPECT_EQ(systemd_.calls, QStringList{QStringLiteral("reachable")});
  EXPECT_TRUE(systemd_.unitFiles.isEmpty());
}

TEST_F(InstallTest, AFailedInstallTakesBackWhatItDid) {
  // Each case makes one step fail and lists every call recorded. If writing the unit fails,
  // nothing needs undoing. If the reload fails, the unit is removed with no second reload. If
  // enable-and-start fails, the unit is disabled, removed and reloaded.
  const struct {
    const char* failing;
    QStringList calls;
  } cases[] = {
      {"writeUnit", {"reachable", "writeUnit " + kUnit}},
      {"reload", {"reachable", "writeUnit " + kUnit, "reload", "removeUnit " + kUnit}},
      // The start was refused after the unit was linked for boot.
      {"enableNow",
       {"reachable", "writeUnit " + kUnit, "reload", "enableNow " + kUnit, "disableNow " + kUnit,
        "removeUnit " + kUnit, "reload"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    systemd_ = RecordingSystemd();
    // The recorder makes the call with this name fail. All other calls succeed.
    systemd_.failingCall = QString::fromLatin1(c.failing);

    const InstallOutcome outcome = InstallService(systemd_, program_, folders_);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, QStringLiteral("The service TresoriaServerMng was not installed: ") +
                                   c.failing + QStringLiteral(" failed"));
    EXPECT_EQ(systemd_.calls, c.calls);
    EXPECT_TRUE(systemd_.unitFiles.isEmpty());
    EXPECT_TRUE(systemd_.enabledUnits.isEmpty());
  }
}

TEST_F(InstallTest, UninstallDisablesRemovesAndReloads) {
  ASSERT_TRUE(InstallService(systemd_, program_, folders_).ok);
  // The install's calls are cleared so that only the uninstall's calls are compared.
  systemd_.calls.clear();

  const InstallOutcome outcome = UninstallService(systemd_, folders_);

  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, QStringLiteral("The service TresoriaServerMng is removed."));
  EXPECT_EQ(systemd_.calls, (QStringList{QStringLiteral("reachable"), "disableNow " + kUnit,
                                         "removeUnit " + kUnit, QStringLiteral("reload")}));
  EXPECT_TRUE(systemd_.unitFiles.isEmpty());
  EXPECT_TRUE(systemd_.enabledUnits.isEmpty());
}

// systemctl still unlinks the unit for boot without systemd; only the stop and
// the reload need it.
TEST_F(InstallTest, WithoutSystemdUninstallStillRemovesTheUnitAndSaysWhatMayLinger) {
  // With an installed unit and no systemd, the disable and the removal still succeed, and the
  // message warns that systemd may still know the service. With no unit, the same two calls are
  // made and the outcome is a failure.
  const struct {
    bool installed;
    bool ok;
    QString message;
  } cases[] = {
      {true, true,
       QStringLiteral("The service TresoriaServerMng is removed. systemd could not be asked, so "
                      "it may still know the service until it reloads its units or the machine "
                      "restarts.")},
      {false, false,
       QStringLiteral("The service TresoriaServerMng was not removed: it is not installed.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed);
    systemd_ = RecordingSystemd();
    if (c.installed) {
      ASSERT_TRUE(InstallService(systemd_, program_, folders_).ok);
    }
    // systemd stops answering only after the install, so the unit really exists at the moment of
    // the uninstall.
    systemd_.running = false;
    systemd_.calls.clear();

    const InstallOutcome outcome = UninstallService(systemd_, folders_);

    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.message, c.message);
    // Without systemd the reload is left out, but the disable and the removal are still attempted.
    EXPECT_EQ(systemd_.calls, (QStringList{QStringLiteral("reachable"), "disableNow " + kUnit,
                                           "removeUnit " + kUnit}));
    EXPECT_TRUE(systemd_.unitFiles.isEmpty());
    EXPECT_TRUE(systemd_.enabledUnits.isEmpty());
  }
}

TEST_F(InstallTest, ARefusedDisableKeepsTheUnitAndSaysWhy) {
  ASSERT_TRUE(InstallService(systemd_, program_, folders_).ok);
  // When the disable fails, the uninstall stops before the removal, so the unit file stays.
  systemd_.failingCall = QStringLiteral("disableNow");

  const InstallOutcome removed = UninstallService(systemd_, folders_);

  EXPECT_FALSE(removed.ok);
  EXPECT_EQ(removed.message,
            QStringLiteral("The service TresoriaServerMng was not removed: disableNow failed"));
  EXPECT_EQ(systemd_.unitFiles, QStringList{kUnit});
}

}  // namespace
}  // namespace tresoria::server::test
