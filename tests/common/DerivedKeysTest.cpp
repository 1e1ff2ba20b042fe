// Raw keys derived once for each salt, and opening with them.

#include "common/DerivedKeys.h"

#include "common/Database.h"
#include "common/LocalDatabase.h"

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

}  // namespace
}  // namespace tresoria::db
