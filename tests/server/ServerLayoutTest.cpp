// Which layout the server and its configurator take: an INI file beside the
// program, in any letter case, wins; without one, the system's folders serve.

#include "FileBytes.h"
#include "ini/ServerLayout.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria::test {
namespace {

// Each case builds a program folder and system folders in a temporary directory, then checks which
// INI path and log folder ChooseServerLayout picks.
TEST(ServerLayoutTest, AnIniBesideTheProgramWinsElseTheSystemFoldersServe) {
  const struct {
    const char* name;
    QStringList besideFiles;  // in the program's folder
    QStringList besideFolders;
    bool systemIni;  // TresoriaServer.ini in the configuration folder
    bool installed;
    const char* iniName;  // in the program's or the configuration folder
  } cases[] = {
      {"beside", {"TresoriaServer.ini"}, {}, false, false, "TresoriaServer.ini"},
      {"beside, as the configurator names it",
       {"TresoriaServer.INI"},
       {},
       false,
       false,
       "TresoriaServer.INI"},
      {"beside, lower case", {"tresoriaserver.ini"}, {}, false, false, "tresoriaserver.ini"},
      {"beside wins over the system's",
       {"TresoriaServer.ini"},
       {},
       true,
       false,
       "TresoriaServer.ini"},
      {"none beside",
       {"TresoriaServer", "TresoriaServer.log"},
       {},
       true,
       true,
       "TresoriaServer.ini"},
      {"none anywhere", {}, {}, false, true, "TresoriaServer.ini"},
      {"a folder of that name is no file",
       {},
       {"TresoriaServer.ini"},
       false,
       true,
       "TresoriaServer.ini"},
      {"another name",
       {"TresoriaServer.ini.bak", "Tresoria.ini"},
       {},
       false,
       true,
       "TresoriaServer.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    // The program's folder and the system's configuration and log folders all lie inside the
    // temporary directory, so no real system folder is read.
    const QString program = dir.filePath(QStringLiteral("opt/tresoria"));
    const SystemFolders system{dir.filePath(QStringLiteral("etc/tresoria")),
                               dir.filePath(QStringLiteral("var/log/tresoria"))};
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(system.config));
    for (const QString& file : c.besideFiles) {
      // Content does not matter. Only whether a file of that name exists decides the layout.
      WriteBytes(QDir(program).filePath(file), "[SERVER]\n");
    }
    for (const QString& folder : c.besideFolders) {
      // The folder case shows an entry with the INI's name is not enough: it must be a file.
      ASSERT_TRUE(QDir(program).mkdir(folder));
    }
    if (c.systemIni) {
      // The system INI is only ever written under this exact name.
      WriteBytes(QDir(system.config).filePath(QStringLiteral("TresoriaServer.ini")), "[SERVER]\n");
    }

    const ServerLayout layout = ChooseServerLayout(program, system);

    EXPECT_EQ(layout.installed, c.installed);
    // When installed, the path is always TresoriaServer.ini in the configuration folder, even with
    // no file there. Beside the program, the name keeps the letter case found on disk.
    EXPECT_EQ(layout.iniPath,
              QDir(c.installed ? system.config : program).filePath(QString::fromLatin1(c.iniName)));
    // The log folder follows the same choice: the program's folder when an INI is beside it,
    // otherwise the system's log folder.
    EXPECT_EQ(layout.logFolder, c.installed ? system.log : program);
  }
}

}  // namespace
}  // namespace tresoria::test
