/*
 * Checks two helpers on real files in a temporary folder: telling a plain database file from an
 * encrypted one, and encrypting a plain file in place. Each test builds its file through the test
 * support helpers. After encryption the file is opened again with the passphrase, and its rows and
 * schema objects are compared with what the plain file held.
 */
#include "common/EncryptionTool.h"

#include "TestSupport.h"
#include "common/Database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria::db {
namespace {

using test::kPassphrase;

class EncryptionToolTest : public ::testing::Test {
 protected:
  // Declared before path_ so that the folder exists when path_ is built from it, since members are
  // initialised in declaration order.
  QTemporaryDir dir_;
  QString path_ = dir_.filePath(QStringLiteral("test.db3"));
};

TEST_F(EncryptionToolTest, PlainAndEmptyFilesAreToldFromEncryptedOnes) {
  const QString table = QStringLiteral("CREATE TABLE T (A TEXT); INSERT INTO T VALUES ('a')");
  test::MakePlainDatabase(path_, table);
  EXPECT_TRUE(IsPlainDatabaseFile(path_));

  const QString empty = dir_.filePath(QStringLiteral("empty.db3"));
  // A zero-byte file counts as plain, so it is not mistaken for an encrypted one.
  test::WriteBytes(empty, {});
  EXPECT_TRUE(IsPlainDatabaseFile(empty));

  const QString encrypted = dir_.filePath(QStringLiteral("encrypted.db3"));
  test::MakeEncryptedDatabase(encrypted, kPassphrase, table);
  EXPECT_FALSE(IsPlainDatabaseFile(encrypted));
}

TEST_F(EncryptionToolTest, EncryptInPlaceKeepsDataAndLeavesNoTemporaryFile) {
  // The index and the view are there to show that schema objects other than tables survive the
  // encryption, not only rows.
  test::MakePlainDatabase(path_, QStringLiteral("CREATE TABLE T (A TEXT, B INTEGER);"
                                                "CREATE INDEX IA ON T (A);"
                                                "CREATE VIEW V AS SELECT A FROM T;"
                                                "INSERT INTO T VALUES ('Ёлка', 1), (NULL, 2)"));

  EncryptInPlace(path_, kPassphrase);

  // Only the database file is left, so any temporary copy made while encrypting was removed or
  // renamed over it.
  EXPECT_EQ(test::FolderEntries(dir_.path()), QStringList{"test.db3"});
  EXPECT_FALSE(IsPlainDatabaseFile(path_));
  EXPECT_FALSE(test::HasPlainHeader(path_));
  Connection connection;
  connection.open(path_, kPassphrase);
  // The non-ASCII text and the NULL must come back unchanged; the Rows helper shows NULL as
  // "<NULL>".
  EXPECT_EQ(test::Rows(connection, QStringLiteral("SELECT A, B FROM T ORDER BY B")),
            (QStringList{"Ёлка|1", "<NULL>|2"}));
  EXPECT_EQ(test::Rows(connection, QStringLiteral("SELECT type || ':' || name FROM sqlite_master "
                                                  "ORDER BY name")),
            (QStringList{"index:IA", "table:T", "view:V"}));
}

}  // namespace
}  // namespace tresoria::db
