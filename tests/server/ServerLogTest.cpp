// The log file moves aside at its size, so a client looping on connect cannot
// fill the disk, and the newest lines are always in the file itself.

#include "ServerTestSupport.h"

#include <QDir>

namespace tresoria::server::test {
namespace {

TEST(ServerLogTest, AFullLogMovesAsideAndOnlyAFewOldFilesAreKept) {
  QTemporaryDir dir;
  RecordingEventLog journal;
  const QString path = dir.filePath(QStringLiteral("TresoriaServer.log"));
  ServerLog log(path, journal, 1000);
  for (int i = 0; i < 500; ++i) {
    log.WriteLog(QStringLiteral("Connection from IP address = 127.0.0.1:%1").arg(40000 + i));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
            (QStringList{"TresoriaServer.log", "TresoriaServer.log.1", "TresoriaServer.log.2",
                         "TresoriaServer.log.3"}));
  qint64 total = 0;
  for (const QFileInfo& file : QDir(dir.path()).entryInfoList(QDir::Files)) {
    EXPECT_LT(file.size(), 1100) << file.fileName().toStdString();
    total += file.size();
  }
  EXPECT_LT(total, 4400);
  EXPECT_EQ(LogTexts(path).last(), QStringLiteral("Connection from IP address = 127.0.0.1:40499"));
  EXPECT_EQ(LogTexts(path + QStringLiteral(".1")).last().section(u':', 1).toInt() + 1,
            LogTexts(path).first().section(u':', 1).toInt())
      << "the moved file ends where the new one starts";
  EXPECT_TRUE(journal.texts().isEmpty());
}

}  // namespace
}  // namespace tresoria::server::test
