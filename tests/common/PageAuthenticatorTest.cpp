// Pages authenticated as they pass by must agree with the cipher: every page it
// writes passes, in pieces of any size, and any change to a page fails there.

#include "common/PageAuthenticator.h"

#include "TestSupport.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tresoria::db {
namespace {

using test::kOtherPassphrase;
using test::kPassphrase;
using test::ReadBytes;
// Every offset below is built from this page size, and the damage texts count pages from 1, so
// zero-based page i is reported as page i + 1.
constexpr int kPage = PageAuthenticator::kPageSize;

// Feeds the bytes in pieces of `piece` bytes, with a shorter last piece. For example, 10000 bytes
// with a piece of 4097 go in as 4097, 4097 and 1806, so page boundaries fall inside pieces.
PageCheck Check(const QByteArray& bytes, const QString& passphrase = kPassphrase,
                qint64 piece = 64 * 1024) {
  PageAuthenticator pages(passphrase);
  for (qint64 at = 0; at < bytes.size(); at += piece) {
    pages.add(bytes.constData() + at, std::min(piece, bytes.size() - at));
  }
  return pages.result();
}

class PageAuthenticatorTest : public ::testing::Test {
 protected:
  // A wallet with overflow pages, an index and free pages, as the client leaves it.
  static void SetUpTestSuite() {
    // The folder is made once for the whole suite and lives until TearDownTestSuite deletes it, so
    // every test reads the same wallet bytes.
    folder_ = new QTemporaryDir;
    const QString path = folder_->filePath(QStringLiteral("TRESORIA.DB3"));
    Connection connection;
    OpenLocalDatabase(connection, path, kPassphrase);
    // Blobs of up to 2499 bytes fill overflow pages, the index adds index pages, and deleting
    // every third row leaves free pages. The file therefore holds every kind of page the client
    // writes.
    connection.exec(QStringLiteral(
        "CREATE TABLE FILLER (X); "
        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3000) "
        "INSERT INTO FILLER SELECT randomblob(abs(random() % 2500)) FROM N; "
        "CREATE INDEX FILLERX ON FILLER (X); DELETE FROM FILLER WHERE rowid % 3 = 0"));
    connection.close();
    // The bytes are read only after close, so the file on disk holds all the pages.
    wallet_ = ReadBytes(path);
  }
  static void TearDownTestSuite() { delete folder_; }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline QByteArray wallet_;
};

TEST_F(PageAuthenticatorTest, EveryPageTheCipherWritesPassesInPiecesOfAnySize) {
  // A file of whole pages with more than 1000 of them, so the middle-page cases below and the last
  // page are far apart.
  ASSERT_EQ(wallet_.size() % kPage, 0);
  ASSERT_GT(wallet_.size() / kPage, 1000);
  // One byte, less than a page, exactly a page, one byte over a page, and the whole file at once.
  // Only the first and last two sizes let a page's bytes arrive across more than one add call.
  for (const qint64 piece :
       {qint64{1}, qint64{1000}, qint64{kPage}, qint64{4097}, wallet_.size()}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(Check(wallet_, kPassphrase, piece).outcome, PageCheck::Outcome::Sound);
  }
}

TEST_F(PageAuthenticatorTest, AChangedMovedOrForeignPageFailsWhereItIs) {
  // The number of pages, which is also the 1-based number of the last page and the number reported
  // for damage there.
  const qint64 last = wallet_.size() / kPage;
  const struct {
    const char* name;
    std::function<void(QByteArray&)> change;
    qint64 failingPage;
  } cases[] = {
      {"a byte of the first page after the salt", [](QByteArray& b) { b[100] = char(b[100] ^ 1); },
       1},
      {"the salt", [](QByteArray& b) { b[3] = char(b[3] ^ 1); }, 1},
      {"a byte of a middle page",
       [](QByteArray& b) { b[7 * kPage + 5] = char(b[7 * kPage + 5] ^ 0x80); }, 8},
      {"a page's IV", [](QByteArray& b) { b[9 * kPage + 980] = char(b[9 * kPage + 980] ^ 1); }, 10},
      {"a page's tag", [](QByteArray& b) { b[9 * kPage + 1000] = char(b[9 * kPage + 1000] ^ 1); },
       10},
      {"a byte of the last page",
       [](QByteArray& b) { b[b.size() - 40] = char(b[b.size() - 40] ^ 1); }, last},
      {"two pages swapped",
       [](QByteArray& b) {
         // Zero-based pages 1 and 2 trade places, and the first failure reported is page 2, where
         // the moved page now lies.
         const QByteArray second = b.mid(kPage, kPage);
         b.replace(kPage, kPage, b.mid(2 * kPage, kPage));
         b.replace(2 * kPage, kPage, second);
       },
       2},
      {"a page of garbage after the end", [](QByteArray& b) { b.append(QByteArray(kPage, 'g')); },
       last + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = wallet_;
    c.change(bytes);
    const PageCheck check = Check(bytes);
    EXPECT_EQ(check.outcome, PageCheck::Outcome::Damaged);
    EXPECT_EQ(check.damage, QStringLiteral("page %1 fails its authentication").arg(c.failingPage));
  }
  // A file written under a different passphrase fails at its very first page.
  EXPECT_EQ(Check(wallet_, kOtherPassphrase).damage,
            QStringLiteral("page 1 fails its authentication"))
      << "another key's file";
}

// What the engine reads in its own way is left to its own check; a short tail
// is left to the size check.
TEST_F(PageAuthenticatorTest, ARawKeyAZeroPageOrNothingIsLeftToTheEngine) {
  // Zero-based page 5 becomes all zeros. That page can't be judged here, so the result is NotDone
  // rather than Damaged.
  QByteArray zeroPage = wallet_;
  zeroPage.replace(5 * kPage, kPage, QByteArray(kPage, '\0'));
  // A key in x'…' form with 64 hex digits. The authenticator leaves a file opened this way
  // unjudged.
  const QString rawKey = QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('a')));
  EXPECT_EQ(Check(zeroPage).outcome, PageCheck::Outcome::NotDone);
  EXPECT_EQ(Check(wallet_, rawKey).outcome, PageCheck::Outcome::NotDone);
  // Empty input yields NotDone rather than Sound.
  EXPECT_EQ(Check(QByteArray()).outcome, PageCheck::Outcome::NotDone);
  // A file 100 bytes short of whole pages still passes, because the partial last page isn't judged
  // here.
  EXPECT_EQ(Check(wallet_.chopped(100)).outcome, PageCheck::Outcome::Sound);
}

}  // namespace
}  // namespace tresoria::db
