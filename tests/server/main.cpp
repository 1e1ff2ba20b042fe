#include "common/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // Each run gets its own temporary and runtime folders, so that runs side by
  // side never meet and nothing is left behind.
  QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tresoria-server-XXXXXX"));
  if (!root.isValid()) {
    return 2;
  }
  for (const char* name : {"tmp", "runtime"}) {
    QDir(root.path()).mkpath(QString::fromLatin1(name));
  }
  qputenv("TMPDIR", QFile::encodeName(root.filePath(QStringLiteral("tmp"))));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("runtime"))));
  QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // Logins and probes open the database again and again. Suites that start the
  // real program write its files at the real cost (StandardKeyCost).
  tresoria::db::SetKeyCost(tresoria::db::KeyCost::LeastForTests);

  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
