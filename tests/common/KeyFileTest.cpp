/*
 * Checks how the passphrase kept in a key file beside the database is read or created.
 * ReadOrCreatePassphrase creates a key only when there is no key file and the database is absent,
 * empty or plain. An encrypted or unrecognised database makes it throw FileError and leaves the
 * folder as it was. An existing key file is read with its line ending dropped and is never
 * rewritten, and an empty one is refused. ReadPassphrase only reads, and two GeneratePassphrase
 * calls give different values.
 */
#include "common/KeyFile.h"

#include "TestSupport.h"
#include "common/Database.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <sys/stat.h>

namespace tresoria {
namespace {

class KeyFileTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString databasePath_ = dir_.filePath(QStringLiteral("TRESORIA.DB3"));
  // Built from dir_, which is declared first, so the key file's path lies in the same temporary
  // folder as the database.
  QString keyPath_ = dir_.filePath(QString::fromLatin1(kKeyFileName));
};

// Returns 0 when stat fails, so a missing file never matches 0600.
unsigned PermissionBits(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    return 0;
  }
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so
  // that 0600 compares exactly.
  return info.st_mode & 07777;
}

// --- No key file yet ------------------------------------------------------------

struct MissingKeyCase {
  const char* name;
  std::function<void(const QString& databasePath)> makeDatabase;  // empty: no database
  bool keyCreated;
};

// Names the case in failure messages and test listings.
void PrintTo(const MissingKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class MissingKeyTest : public KeyFileTest, public ::testing::WithParamInterface<MissingKeyCase> {};

TEST_P(MissingKeyTest, CreatesAKeyOnlyWhileNoDataIsLockedAway) {
  const MissingKeyCase& c = GetParam();
  if (c.makeDatabase) {
    c.makeDatabase(databasePath_);
  }
  // Taken after the database is made, so a refused case can prove that nothing at all was added to
  // the folder.
  const QStringList before = test::FolderEntries(dir_.path());

  if (!c.keyCreated) {
    EXPECT_THROW(ReadOrCreatePassphrase(databasePath_), FileError);
    EXPECT_FALSE(QFile::exists(keyPath_));
    EXPECT_EQ(test::FolderEntries(dir_.path()), before);
    return;
  }

  const QString passphrase = ReadOrCreatePassphrase(databasePath_);
  // A created key is 23 ASCII letters and digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{23}$")).match(passphrase).hasMatch())
      << passphrase.toStdString();
  ASSERT_TRUE(QFile::exists(keyPath_));
  // Only the owner may read or write the new key file.
  EXPECT_EQ(PermissionBits(keyPath_), 0600u);
  // The file may end with a line break, hence the trim before comparing.
  EXPECT_EQ(QString::fromUtf8(test::ReadBytes(keyPath_)).trimmed(), passphrase);
  // The key alone is created; the database is none of its business.
  EXPECT_EQ(QFile::exists(databasePath_), static_cast<bool>(c.makeDatabase));

  // Asking again reads the key just written rather than making a new one.
  EXPECT_EQ(ReadOrCreatePassphrase(databasePath_), passphrase);
  EXPECT_EQ(ReadPassphrase(databasePath_), passphrase);
}

// Keys are created for no database, a zero-byte file or a plain one. They are refused beside an
// encrypted database and beside a file of repeated bytes that is no database.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingKeyTest,
    ::testing::Values(
        MissingKeyCase{"NoDatabase", {}, true},
        MissingKeyCase{"EmptyDatabaseFile", [](const QString& path) { test::WriteBytes(path, {}); },
                       true},
        MissingKeyCase{"PlainDatabase",
                       [](const QString& path) {
                         test::MakePlainDatabase(
                             path, QStringLiteral("CREATE TABLE WEB (ID INTEGER PRIMARY KEY, URL "
                                                  "TEXT); INSERT INTO WEB (URL) VALUES ('x')"));
                       },
                       true},
        MissingKeyCase{"EncryptedDatabase",
                       [](const QString& path) {
                         test::MakeEncryptedDatabase(
                             path, test::kPassphrase,
                             QStringLiteral("CREATE TABLE WEB (ID INTEGER PRIMARY KEY, URL TEXT)"));
                       },
                       false},
        MissingKeyCase{
            "ForeignFile",
            [](const QString& path) { test::WriteBytes(path, QByteArray(4096, '\x5a')); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyFileTest, ReadPassphraseNeverCreatesAKey) {
  // With no key file this throws, whatever the database state.
  EXPECT_THROW(ReadPassphrase(databasePath_), FileError);
  EXPECT_FALSE(QFile::exists(keyPath_));
}

TEST_F(KeyFileTest, GeneratedPassphrasesDiffer) {
  EXPECT_NE(GeneratePassphrase(), GeneratePassphrase());
}

// --- An existing key file -------------------------------------------------------

struct ExistingKeyCase {
  const char* name;
  QByteArray content;
  // When set, this is the value both readers must return.
  const char* passphrase;  // nullptr: the file must be refused
};

void PrintTo(const ExistingKeyCase& c, std::ostream* os) {
  *os << c.name;
}

class ExistingKeyTest : public KeyFileTest,
                        public ::testing::WithParamInterface<ExistingKeyCase> {};

TEST_P(ExistingKeyTest, IsReadAndNeverReplaced) {
  const ExistingKeyCase& c = GetParam();
  // An encrypted database beside it: with a key present that is no obstacle.
  test::MakeEncryptedDatabase(databasePath_, test::kPassphrase,
                              QStringLiteral("CREATE TABLE WEB (ID INTEGER PRIMARY KEY)"));
  // Written after the database, so the key file already exists when the readers run.
  test::WriteBytes(keyPath_, c.content);

  if (c.passphrase == nullptr) {
    EXPECT_THROW(ReadOrCreatePassphrase(databasePath_), FileError);
  } else {
    EXPECT_EQ(ReadOrCreatePassphrase(databasePath_), c.passphrase);
    EXPECT_EQ(ReadPassphrase(databasePath_), c.passphrase);
  }
  // The key file must stay byte for byte as written, even when its line ending was dropped on
  // reading or its content was refused.
  EXPECT_EQ(test::ReadBytes(keyPath_), c.content);
}

// Trailing "\n" and "\r\n" are dropped. Non-ASCII content is read as UTF-8 and kept. A file that
// is empty, or holds only a newline, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingKeyTest,
    ::testing::Values(
        ExistingKeyCase{"NoNewline", "Kx7pQ2mZ9rT4vB8nW3cY5dL", "Kx7pQ2mZ9rT4vB8nW3cY5dL"},
        ExistingKeyCase{"Newline", "Kx7pQ2mZ9rT4vB8nW3cY5dL\n", "Kx7pQ2mZ9rT4vB8nW3cY5dL"},
        ExistingKeyCase{"CarriageReturn", "Kx7pQ2mZ9rT4vB8nW3cY5dL\r\n", "Kx7pQ2mZ9rT4vB8nW3cY5dL"},
        ExistingKeyCase{"NonAscii", "ключ-42\n", "ключ-42"}, ExistingKeyCase{"Empty", "", nullptr},
        ExistingKeyCase{"OnlyNewline", "\n", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tresoria
