/*
 * TemporaryFile makes a hidden file beside a target, named after the target with a .tmp- suffix,
 * with mode 0600. Leaving scope deletes the file and any -journal file beside it, unless replace()
 * has moved it onto the target. IsTemporaryFileName recognises these names, including an older
 * form without the .tmp- part. RemoveOrphanedTemporaryFiles deletes such files and journals when
 * their writer is gone, keeps those of a live TemporaryFile, and returns the names it removed.
 * Write failures raise FileError naming the target and the system's reason.
 */
#include "common/TemporaryFile.h"

#include "TestSupport.h"
#include "common/EncryptionTool.h"
#include "common/Error.h"
#include "common/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace tresoria {
namespace {

using test::FolderEntries;
using test::ReadBytes;
using test::WriteBytes;

class TemporaryFileTest : public ::testing::Test {
 protected:
  // QTemporaryDir can fail to create its folder; every test depends on it.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

TEST_F(TemporaryFileTest, IsHiddenBesideItsTargetForItsOwnerAndGoneUnlessRenamed) {
  const QString target = path(QStringLiteral("TRESORIA.DB3"));
  QString name;
  {
    TemporaryFile file(target);
    name = file.fileName();
    EXPECT_EQ(QFileInfo(name).absolutePath(), dir_.path());
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral(".TRESORIA.DB3.tmp-")))
        << name.toStdString();
    EXPECT_TRUE(IsTemporaryFileName(QFileInfo(name).fileName()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &info), 0);
    // Masking with 07777 also covers the set-id and sticky bits, so exactly owner read/write is
    // required.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // A journal an engine left beside it goes with it.
    WriteBytes(name + QStringLiteral("-journal"), "j");
  }
  // Both the file and the journal written beside it are gone once the object leaves scope.
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList());

  {
    TemporaryFile file(target);
    file.write("whole", 5);
    // After replace(), the destructor has nothing left to delete and the target holds exactly the
    // written bytes.
    file.replace();
  }
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{QStringLiteral("TRESORIA.DB3")});
  EXPECT_EQ(ReadBytes(target), QByteArray("whole"));
}

TEST_F(TemporaryFileTest, NamesOfOursAndOfOlderVersionsAreToldFromOthers) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {".TRESORIA.DB3.tmp-Ab3dE9", true},
      {".TRESORIA.DB3.tmp-Ab3dE9-journal", true},
      {".ACCOUNT_123.XML.tmp-000000", true},
      {"..TRESORIA.DB3.tmp-aaaaaa.tmp-bbbbbb", true},
      {".TRESORIA.DB3.Ab3dE9", true},  // an older version's restore
      {".TRESORIA.DB3.Ab3dE9-journal", true},
      {"TRESORIA.DB3", false},
      {"TRESORIA.DB3-journal", false},  // the wallet's own: SQLite's to roll back
      {".TRESORIA.DB3.tmp-Ab3dE", false},
      {".TRESORIA.DB3.tmp-Ab3dE99", false},
      {".notes.Ab3dE9", false},
      {"notes.tmp-Ab3dE9", false},
  };
  // Together these cases set the rules: a leading dot, exactly six characters after the .tmp-
  // marker (five or seven fail), and an optional -journal. The target's own journal and names
  // without the dot don't qualify.
  for (const auto& entry : cases) {
    EXPECT_EQ(IsTemporaryFileName(QString::fromLatin1(entry.name)), entry.ours) << entry.name;
  }
}

TEST_F(TemporaryFileTest, TheSweepTakesWhatNobodyHoldsAndLeavesTheRest) {
  const QString target = path(QStringLiteral("TRESORIA.DB3"));
  WriteBytes(target, "wallet");
  WriteBytes(target + QStringLiteral("-journal"), "hot");
  WriteBytes(path(QStringLiteral("notes.txt")), "mine");

  // A writer that died: a child process makes the file and ends without its cleanup.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      TemporaryFile file(target);
      file.write("part", 4);
      WriteBytes(file.fileName() + QStringLiteral("-journal"), "j");
      ::_exit(0);  // no destructor runs
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  QStringList orphaned = FolderEntries(dir_.path()).filter(QStringLiteral(".tmp-"));
  // Exactly two leftovers are expected from the child: its file and its journal.
  ASSERT_EQ(orphaned.size(), 2) << orphaned.join(' ').toStdString();
  // A journal whose file is gone, and an older version's copy.
  WriteBytes(path(QStringLiteral(".x.XML.tmp-qwerty-journal")), "j");
  WriteBytes(path(QStringLiteral(".TRESORIA.DB3.QwErTy")), "old");
  orphaned << QStringLiteral(".x.XML.tmp-qwerty-journal") << QStringLiteral(".TRESORIA.DB3.QwErTy");

  // A writer still at work, with its journal.
  const TemporaryFile live(target);
  WriteBytes(live.fileName() + QStringLiteral("-journal"), "j");
  const QString liveName = QFileInfo(live.fileName()).fileName();
  const QStringList kept{liveName, liveName + QStringLiteral("-journal"),
                         QStringLiteral("TRESORIA.DB3"), QStringLiteral("TRESORIA.DB3-journal"),
                         QStringLiteral("notes.txt")};

  QStringList removed = RemoveOrphanedTemporaryFiles(dir_.path());
  removed.sort();
  orphaned.sort();
  EXPECT_EQ(removed, orphaned);
  QStringList left = kept;
  left.sort();
  EXPECT_EQ(FolderEntries(dir_.path()), left);
  // A second sweep finds nothing, so removal is complete after one pass.
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(dir_.path()), QStringList());
}

TEST_F(TemporaryFileTest, AFileEncryptedInPlaceUnderItsNameStaysLocked) {
  TemporaryFile copy(path(QStringLiteral("TRESORIA.DB3")));
  test::MakePlainDatabase(copy.fileName(),
                          QStringLiteral("create table T (a); insert into T values (1)"));
  // The TemporaryFile is passed along, and the sweep below leaves the encrypted file in place.
  db::EncryptInPlace(copy.fileName(), test::kPassphrase, &copy);

  EXPECT_FALSE(test::HasPlainHeader(copy.fileName()));
  EXPECT_EQ(RemoveOrphanedTemporaryFiles(dir_.path()), QStringList());
  // Only the temporary file remains; nothing else was left beside it during encryption.
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{QFileInfo(copy.fileName()).fileName()});
}

TEST_F(TemporaryFileTest, AFailedWriteNamesTheTargetAndTheSystemsReason) {
  // /dev/full takes nothing: every write fails with ENOSPC.
  TemporaryFile file(path(QStringLiteral("a.csv")));
  const FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  // The object's own descriptor now points at /dev/full, so its next write fails inside the code
  // under test.
  ASSERT_EQ(::dup2(full.get(), file.handle()), file.handle());
  try {
    file.write("x", 1);
    FAIL() << "the write succeeded";
  } catch (const FileError& error) {
    // The message names the target path, not the hidden temporary name.
    EXPECT_EQ(error.text(), QStringLiteral("Cannot write \"%1\": No space left on device")
                                .arg(path(QStringLiteral("a.csv"))));
  }
}

}  // namespace
}  // namespace tresoria
