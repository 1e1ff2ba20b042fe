/*
 * Tests how the data folder is chosen, checked and created on real files in a temporary folder,
 * and how the window title names it. ChooseDataFolder ranks a given folder, then a remembered one,
 * then the program folder, then the user's data folder, by whether TRESORIA.DB3 is present.
 * CheckWalletFolder takes a folder only when its key file opens the wallet there, and reports a
 * locked wallet as busy. MakeDataFolder creates an owner-only folder and leaves an existing
 * folder's permissions alone. MainWindowTitle shows any folder but the usual one, shortening the
 * home prefix to "~".
 */
#include "client/core/DataFolder.h"

#include "common/Database.h"
#include "common/Error.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

// The passphrase is written raw to the key path derived from the database path, so a key that does
// not fit can be placed beside a copied database.
void WriteKeyFile(const QString& databasePath, const QByteArray& passphrase) {
  QFile key(KeyFilePathFor(databasePath));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write(passphrase);
}

class DataFolderTest : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  QTemporaryDir dir_;
};

TEST_F(DataFolderTest, GivenThenRememberedThenPortableThenTheUsersDataFolder) {
  const QString program = path("program");
  const QString remembered = path("stick/wallet");
  const QString userData = path("home/.local/share/Velkor Software/Tresoria");
  ASSERT_TRUE(QDir().mkpath(program));
  ASSERT_TRUE(QDir().mkpath(remembered));
  // Creates an empty file and returns whether it could be opened.
  const auto touch = [](const QString& folder, const char* name) {
    QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::WriteOnly);
  };
  using Reason = DataFolderReason;
  const auto expect = [&](const std::optional<QString>& given, const QString& remember,
                          const QString& folder, Reason reason) {
    const DataFolderChoice choice = ChooseDataFolder(given, remember, program, userData);
    EXPECT_EQ(choice.folder, folder);
    EXPECT_EQ(choice.reason, reason);
  };

  // A given folder wins even though nothing exists there.
  expect(path("given"), remembered, path("given"), Reason::Given);
  // Neither the remembered folder nor the program's holds a wallet yet; a key
  // file alone does not make one.
  ASSERT_TRUE(touch(program, "TRESORIA.KEY"));
  expect(std::nullopt, remembered, userData, Reason::UserDataFolder);

  // Traced order: with only a key file in the program folder the user data folder is chosen; once
  // TRESORIA.DB3 is there, the program folder wins over a remembered folder with no database, and
  // also when nothing is remembered; a database in the remembered folder then beats the program
  // folder.
  ASSERT_TRUE(touch(program, "TRESORIA.DB3"));
  expect(std::nullopt, remembered, program, Reason::ProgramFolder);
  expect(std::nullopt, QString(), program, Reason::ProgramFolder);

  ASSERT_TRUE(touch(remembered, "TRESORIA.DB3"));
  expect(std::nullopt, remembered, remembered, Reason::Remembered);
  expect(path("given"), remembered, path("given"), Reason::Given);
}

// A folder is opened only when its wallet opens: each refusal says why, and
// reads nothing but the files.
TEST_F(DataFolderTest, AFolderIsTakenForAWalletOnlyWhenItsKeyOpensIt) {
  const QString good = path("good");
  ASSERT_TRUE(QDir().mkpath(good));
  const QString goodDatabase = QDir(good).filePath(QStringLiteral("TRESORIA.DB3"));
  {
    // The block closes the connection before the check; ReadOrCreatePassphrase also writes the key
    // file the check needs.
    db::Connection connection;
    db::OpenLocalDatabase(connection, goodDatabase, ReadOrCreatePassphrase(goodDatabase));
  }
  // A zero wait makes a locked wallet fail at once.
  ASSERT_NO_THROW(CheckWalletFolder(good, std::chrono::milliseconds::zero()));
  {
    // Another program writing to a good wallet makes it busy, not foreign.
    db::Connection writer;
    db::OpenLocalDatabase(writer, goodDatabase, ReadPassphrase(goodDatabase));
    // The exclusive lock keeps the check from reading, and it must answer with kWalletBusy, not
    // with a claim that the key does not fit.
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
      CheckWalletFolder(good, std::chrono::milliseconds::zero());
      ADD_FAILURE() << "taken while another program writes";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), QString::fromLatin1(db::kWalletBusy));
    }
  }

  // The same database bytes as good, with a key file holding another phrase.
  const QString other = path("other");  // a wallet beside another wallet's key
  ASSERT_TRUE(QDir().mkpath(other));
  const QString otherDatabase = QDir(other).filePath(QStringLiteral("TRESORIA.DB3"));
  ASSERT_TRUE(QFile::copy(goodDatabase, otherDatabase));
  WriteKeyFile(otherDatabase, "another pass phrase");

  // 4096 'x' bytes are not a database; the check at the end shows they are still the same bytes
  // afterwards.
  const QString junk = path("junk");
  ASSERT_TRUE(QDir().mkpath(junk));
  QFile junkFile(QDir(junk).filePath(QStringLiteral("TRESORIA.DB3")));
  ASSERT_TRUE(junkFile.open(QIODevice::WriteOnly));
  junkFile.write(QByteArray(4096, 'x'));
  junkFile.close();
  WriteKeyFile(junkFile.fileName(), "some key");

  // A good database copied without any key file.
  const QString keyless = path("keyless");
  ASSERT_TRUE(QDir().mkpath(keyless));
  ASSERT_TRUE(QFile::copy(goodDatabase, QDir(keyless).filePath(QStringLiteral("TRESORIA.DB3"))));

  const struct {
    QString folder;
    const char* reason;
  } refused[] = {
      {path("empty"), "holds no wallet: there is no TRESORIA.DB3 in it."},
      {keyless, "has no key file TRESORIA.KEY beside it"},
      {other, "is not a wallet that its key file opens"},
      {junk, "is not a wallet that its key file opens"},
  };
  // The empty folder is created here, after the table that names it.
  ASSERT_TRUE(QDir().mkpath(path("empty")));
  for (const auto& c : refused) {
    SCOPED_TRACE(c.folder.toStdString());
    try {
      CheckWalletFolder(c.folder, std::chrono::milliseconds::zero());
      ADD_FAILURE() << "taken";
    } catch (const Error& error) {
      EXPECT_TRUE(error.text().contains(QString::fromUtf8(c.reason))) << error.text().toStdString();
    }
  }
  QFile stillJunk(junkFile.fileName());
  ASSERT_TRUE(stillJunk.open(QIODevice::ReadOnly));
  EXPECT_EQ(stillJunk.readAll(), QByteArray(4096, 'x'));
}

// A new folder gets owner read, write and execute and none of the tested group or other bits. An
// existing folder keeps its group read bit, and a path under a plain file throws FileError.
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
  // The trailing slash still counts as the usual folder. "~" replaces the home prefix only at a
  // folder boundary, so "/home/annex" keeps its full path.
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
