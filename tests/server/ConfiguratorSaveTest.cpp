// What the configurator saves is what the real server starts with.

#include "ServerTestSupport.h"

#include "KeyCost.h"
#include "configurator/core/ConfiguratorIni.h"
#include "ini/ServerIni.h"

#include <QDir>
#include <QProcess>

namespace tresoria::server::test {
namespace {

// A program folder is set up whose INI file names another database and an old port. WriteIniValues
// then replaces both values, and the started server must log the new port and accept a login on
// it.
TEST(ConfiguratorSaveTest, TheServerStartsOnThePortTheConfiguratorSaved) {
  const tresoria::test::StandardKeyCost keyCost;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString database = folder.filePath(QStringLiteral("data/TRESORIA.DB3"));
  ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("data"))));
  MakeServerDatabase(database, kUser, kPassword, QStringLiteral("saved"));
  const int oldPort = FreePort();
  const QString program =
      SetUpProgramFolder(folder.path(), QStringLiteral("TresoriaServer.INI"),
                         folder.filePath(QStringLiteral("elsewhere.DB3")), oldPort);
  ASSERT_FALSE(program.isEmpty());
  int port = FreePort();
  // The new port must differ from the old one, or the log line could not tell whether the saved
  // value was used.
  while (port == oldPort) {
    port = FreePort();
  }

  // FindServerIniFile locates the INI file that SetUpProgramFolder wrote, so the values go where
  // the program reads them.
  configurator::WriteIniValues(FindServerIniFile(folder.path()), database, QString::number(port));

  QProcess server;
  server.setProgram(program);
  server.start();
  ASSERT_TRUE(server.waitForStarted(5000));
  EXPECT_TRUE(WaitForLogText(
      folder.filePath(QStringLiteral("TresoriaServer.log")),
      QStringLiteral("TresoriaServer is started and waiting for requests on port: ") +
          QString::number(port)));
  wire::RemoteClient client;
  EXPECT_EQ(ErrorText([&] {
              client.connectToServer(QStringLiteral("127.0.0.1"), port, kUser, kPassword,
                                     kPassphrase);
            }),
            QString());
  server.kill();
  server.waitForFinished(5000);
}

}  // namespace
}  // namespace tresoria::server::test
