// Entry of the headless window tests: each test process gets its own settings
// and runtime folders, so no test reads what another wrote.

#include "client/core/Formats.h"
#include "client/core/PasswordHash.h"
#include "common/Database.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QTemporaryDir home;
  const QByteArray runtime = (home.path() + QStringLiteral("/runtime")).toUtf8();
  QDir().mkpath(QString::fromUtf8(runtime));
  QFile::setPermissions(QString::fromUtf8(runtime),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime);
  qputenv("QT_QPA_PLATFORM", "offscreen");

  tresoria::formats::FixProgramFormats();
  // Every window test registers an owner; the real cost would only slow them.
  tresoria::SetHashCost(tresoria::HashCost::LeastForTests);
  // Each client run opens its wallet several times; no other program opens it.
  tresoria::db::SetKeyCost(tresoria::db::KeyCost::LeastForTests);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
