#include "client/core/DataFolder.h"

#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

class DataFolderTest : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  QTemporaryDir dir_;
};

TEST_F(DataFolderTest, AGivenFolderThenAPortableWalletThenTheUsersDataFolder) {
  const QString program = path("program");
  const QString userData = path("home/.local/share/Velkor Software/Tresoria");
  ASSERT_TRUE(QDir().mkpath(program));

  EXPECT_EQ(ChooseDataFolder(path("given"), program, userData), path("given"));
  EXPECT_EQ(ChooseDataFolder(std::nullopt, program, userData), userData)
      << "a program folder without a wallet is not used";

  // Only the database itself makes a portable wallet; a key file alone does not.
  QFile key(QDir(program).filePath(QStringLiteral("TRESORIA.KEY")));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.close();
  EXPECT_EQ(ChooseDataFolder(std::nullopt, program, userData), userData);

  QFile wallet(QDir(program).filePath(QStringLiteral("TRESORIA.DB3")));
  ASSERT_TRUE(wallet.open(QIODevice::WriteOnly));
  wallet.close();
  EXPECT_EQ(ChooseDataFolder(std::nullopt, program, userData), program);
  EXPECT_EQ(ChooseDataFolder(path("given"), program, userData), path("given"));
}

TEST_F(DataFolderTest, ANewFolderIsTheOwnersAloneAndAnExistingOneIsLeftAsItIs) {
  const QString fresh = path("home/.local/share/Velkor Software/Tresoria");
  ASSERT_NO_THROW(MakeDataFolder(fresh));
  EXPECT_EQ(QFileInfo(fresh).permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::ExeOther),
            QFile::Permissions());
  EXPECT_TRUE(QFileInfo(fresh).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner));

  const QString shared = path("shared");
  ASSERT_TRUE(QDir().mkdir(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup));
  ASSERT_NO_THROW(MakeDataFolder(shared));
  EXPECT_TRUE(QFileInfo(shared).permissions().testFlag(QFile::ReadGroup));

  QFile file(path("a file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_THROW(MakeDataFolder(path("a file/Tresoria")), FileError);
}

TEST(MainWindowTitleTest, NamesEveryFolderButTheUsualOne) {
  const QString home = QStringLiteral("/home/ann");
  const QString usual = QStringLiteral("/home/ann/.local/share/Velkor Software/Tresoria");
  struct Case {
    const char* folder;
    const char* title;
  };
  const Case cases[] = {
      {"/home/ann/.local/share/Velkor Software/Tresoria", "Tresoria"},
      {"/home/ann/.local/share/Velkor Software/Tresoria/", "Tresoria"},
      {"/home/ann/src/tresoria/build/client", "~/src/tresoria/build/client \u2014 Tresoria"},
      {"/home/annex/wallet", "/home/annex/wallet \u2014 Tresoria"},
      {"/media/usb/Tresoria", "/media/usb/Tresoria \u2014 Tresoria"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindowTitle(QString::fromUtf8(c.folder), usual, home), QString::fromUtf8(c.title))
        << c.folder;
  }
}

}  // namespace
}  // namespace tresoria
