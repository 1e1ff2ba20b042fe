/*
 * Chooses the portable layout only when FindServerIniFile names an existing file beside the
 * program; otherwise the installed folders, whose INI path may not exist yet.
 */
#include "ini/ServerLayout.h"

#include "ini/ServerIni.h"

#include <QDir>
#include <QFileInfo>

namespace tresoria {

ServerLayout ChooseServerLayout(const QString& programFolder, const SystemFolders& system) {
  const QString beside = FindServerIniFile(programFolder);
  if (QFileInfo(beside).isFile()) {
    return {false, beside, QDir::cleanPath(programFolder)};
  }
  return {true, FindServerIniFile(system.config), QDir::cleanPath(system.log)};
}

}  // namespace tresoria
