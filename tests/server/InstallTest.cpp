#include "ServerTestSupport.h"

#include "CommandLine.h"
#include "ServiceInstaller.h"

#include <QDir>

namespace tresoria::server::test {
namespace {

TEST(SwitchesTest, RecognisesTheThreeSwitchesAfterSlashOrDashInAnyCase) {
  const struct {
    QStringList arguments;
    bool install, uninstall, silent;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    const Switches switches = ParseSwitches(c.arguments);
    EXPECT_EQ(switches.install, c.install);
    EXPECT_EQ(switches.uninstall, c.uninstall);
    EXPECT_EQ(switches.silent, c.silent);
  }
}

class InstallTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString programFolder_ = dir_.filePath(QStringLiteral("opt/Tresoria 100%"));
  QString program_ = QDir(programFolder_).filePath(QStringLiteral("TresoriaServer"));
  RecordingSystemd systemd_;
};

TEST_F(InstallTest, WritesEnablesAndStartsASandboxedUnit) {
  WriteBytes(QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.INI")),
             "[DATABASEPATH]\nPATH=/srv/tresoria/TRESORIA.DB3\n[SERVER]\nDSPORT=21100\n");

  const InstallOutcome outcome = InstallService(systemd_, program_);

  EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
  EXPECT_EQ(systemd_.calls, (QStringList{QStringLiteral("writeUnit TresoriaServerMng.service"),
                                         QStringLiteral("reload"),
                                         QStringLiteral("enableNow TresoriaServerMng.service")}));
  const QStringList lines = systemd_.unitText.split(QLatin1Char('\n'));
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

TEST_F(InstallTest, WithoutSettingsOnlyTheProgramFolderIsWritable) {
  ASSERT_TRUE(InstallService(systemd_, program_).ok);
  EXPECT_TRUE(systemd_.unitText.contains(
      QStringLiteral("ReadWritePaths=\"") +
      QString(programFolder_).replace(QLatin1String("%"), QLatin1String("%%")) +
      QStringLiteral("\"\n")));
}

TEST_F(InstallTest, UninstallDisablesRemovesAndReloads) {
  const InstallOutcome outcome = UninstallService(systemd_);

  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(systemd_.calls, (QStringList{QStringLiteral("disableNow TresoriaServerMng.service"),
                                         QStringLiteral("removeUnit TresoriaServerMng.service"),
                                         QStringLiteral("reload")}));
}

TEST_F(InstallTest, AFailingStepIsReportedInWordsAndStopsTheRest) {
  systemd_.failingCall = QStringLiteral("reload");
  const InstallOutcome installed = InstallService(systemd_, program_);
  EXPECT_FALSE(installed.ok);
  EXPECT_EQ(installed.message,
            QStringLiteral("The service TresoriaServerMng was not installed: reload failed"));
  EXPECT_FALSE(systemd_.calls.contains(QStringLiteral("enableNow TresoriaServerMng.service")));

  systemd_.failingCall = QStringLiteral("disableNow");
  const InstallOutcome removed = UninstallService(systemd_);
  EXPECT_FALSE(removed.ok);
  EXPECT_TRUE(removed.message.startsWith(
      QStringLiteral("The service TresoriaServerMng was not removed: ")));
}

}  // namespace
}  // namespace tresoria::server::test
