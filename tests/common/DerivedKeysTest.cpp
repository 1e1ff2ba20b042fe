// Raw keys derived once for each salt, and opening with them.

#include "common/DerivedKeys.h"

#include "common/Database.h"
#include "common/LocalDatabase.h"
#include "common/PageAuthenticator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria::db {
namespace {

const QString kKeysPassphrase = QStringLiteral("derived keys pass phrase");

QString KeysWallet(const QTemporaryDir& dir, const QString& name, const QString& passphrase) {
  const QString path = dir.filePath(name);
  Connection connection;
  OpenLocalDatabase(connection, path, passphrase);
  connection.exec(QStringLiteral("insert into WEB (NAME) values ('%1')").arg(name));
  return path;
}

TEST(DerivedKeysTest, CopiesShareTheirKeyAndAnythingElseGetsThePassPhrase) {
  const QTemporaryDir dir;
  DerivedKeys keys(kKeysPassphrase);
  const QString wallet = KeysWallet(dir, QStringLiteral("wallet.db3"), kKeysPassphrase);
  const QString copy = dir.filePath(QStringLiteral("copy.db3"));
  ASSERT_TRUE(QFile::copy(wallet, copy));
  const QString other = KeysWallet(dir, QStringLiteral("other.db3"), kKeysPassphrase);
  const QString foreign = KeysWallet(dir, QStringLiteral("foreign.db3"), QStringLiteral("another"));

  const QString key = keys.of(wallet);
  EXPECT_TRUE(key.startsWith(QStringLiteral("x'"))) << key.toStdString();
  EXPECT_EQ(keys.of(copy), key);
  EXPECT_NE(keys.of(other), key);  // a salt of its own
  for (const QString& path : {wallet, other}) {
    Connection connection;
    ASSERT_NO_THROW(connection.open(path, keys.of(path), Connection::Mode::ReadOnly));
  }
  // The engine then says what is wrong with them.
  EXPECT_EQ(keys.of(foreign), kKeysPassphrase);
  EXPECT_EQ(keys.of(dir.filePath(QStringLiteral("missing.db3"))), kKeysPassphrase);
}

PageCheck CheckPages(const QByteArray& bytes, DerivedKeys& keys) {
  PageAuthenticator pages(kKeysPassphrase, &keys);
  pages.add(bytes.constData(), bytes.size());
  return pages.result();
}

// A server checks each put's pages: the key of a salt it has seen is not
// derived again, and only a first page that authenticates teaches it one.
TEST(DerivedKeysTest, ThePageCheckRemembersASoundFirstPageAndUsesWhatItKnows) {
  const QTemporaryDir dir;
  QFile file(KeysWallet(dir, QStringLiteral("wallet.db3"), kKeysPassphrase));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray wallet = file.readAll();
  const QByteArray salt = wallet.left(16);

  DerivedKeys keys(kKeysPassphrase);
  QByteArray damaged = wallet;
  damaged[100] = static_cast<char>(damaged[100] ^ 1);
  EXPECT_EQ(CheckPages(damaged, keys).outcome, PageCheck::Outcome::Damaged);
  EXPECT_TRUE(keys.known(salt).isEmpty());

  const PageCheck sound = CheckPages(wallet, keys);
  ASSERT_EQ(sound.outcome, PageCheck::Outcome::Sound);
  EXPECT_EQ(QString::fromLatin1(keys.known(salt)), sound.rawKey);
  EXPECT_EQ(CheckPages(wallet, keys).rawKey, sound.rawKey);

  // What it knows is used as it stands: a wrong key there fails the first page.
  keys.remember(salt, "x'" + QByteArray(64, 'b') + "'");
  EXPECT_EQ(CheckPages(wallet, keys).outcome, PageCheck::Outcome::Damaged);
}

}  // namespace
}  // namespace tresoria::db
