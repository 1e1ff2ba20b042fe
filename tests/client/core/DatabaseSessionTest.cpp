#include "DatabaseSession.h"

#include "KeyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

TEST(DatabaseSessionTest, AFirstOpenMakesTheKeyAndAnUpToDateDatabase) {
  const QTemporaryDir dir;
  DatabaseSession session(dir.path());
  EXPECT_EQ(session.databasePath(), dir.filePath(QStringLiteral("TRESORIA.DB3")));
  session.open();
  ASSERT_TRUE(session.isOpen());
  db::Statement tables(session.connection(),
                       QStringLiteral("select count(*) from sqlite_master where type = 'table' "
                                      "and name <> 'sqlite_sequence'"));
  ASSERT_TRUE(tables.next());
  EXPECT_EQ(tables.integer(0), 8);
  EXPECT_TRUE(QFileInfo::exists(KeyFilePathFor(session.databasePath())));

  session.close();
  EXPECT_FALSE(session.isOpen());
  session.open();  // again, with the key made the first time
  EXPECT_TRUE(session.isOpen());
}

// An encrypted database whose key file is gone is an error to show, never a
// reason to make a new key.
TEST(DatabaseSessionTest, AnEncryptedDatabaseWithoutItsKeyIsRefusedWithAText) {
  const QTemporaryDir dir;
  {
    DatabaseSession first(dir.path());
    first.open();
  }
  const QString key = KeyFilePathFor(dir.filePath(QStringLiteral("TRESORIA.DB3")));
  ASSERT_TRUE(QFile::remove(key));
  DatabaseSession session(dir.path());
  try {
    session.open();
    ADD_FAILURE() << "opened without its key";
  } catch (const FileError& error) {
    EXPECT_FALSE(error.text().isEmpty());
  }
  EXPECT_FALSE(session.isOpen());
  EXPECT_FALSE(QFileInfo::exists(key));
}

}  // namespace
}  // namespace tresoria
