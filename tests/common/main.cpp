#include "common/Database.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv) {
  // A fixed zone east of UTC without daylight saving: a stamp taken from UTC
  // instead of the wall clock shows, and no test date falls into a gap.
  qputenv("TZ", "TRE-3");
  tzset();

  // Each run gets its own temporary, runtime and settings folders, so that runs
  // side by side never meet in a shared folder and nothing is left behind.
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tresoria-common-XXXXXX"));
  if (!root.isValid()) {
    return 2;
  }
  for (const char* name : {"tmp", "runtime", "config"}) {
    QDir(root.path()).mkpath(QString::fromLatin1(name));
  }
  qputenv("TMPDIR", QFile::encodeName(root.filePath(QStringLiteral("tmp"))));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
  QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // Each test opens its files many times; the real cost is proven in KeyCostTest.
  tresoria::db::SetKeyCost(tresoria::db::KeyCost::LeastForTests);

  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
