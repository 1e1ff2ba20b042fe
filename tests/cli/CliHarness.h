#pragma once

// A wallet in a temporary folder and tresoria-cli run on it as a separate
// process, with the master password on standard input.

#include "CliProcess.h"
#include "TestRows.h"
#include "client/core/MasterPasswordStore.h"
#include "client/core/PasswordHash.h"
#include "common/Database.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria::test {

// A wallet with the master password "pw" and a few records of every kind.
class CliHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(files_.isValid());
    // The program checks a hash at the cost written into it: the least keeps
    // each run of it short.
    SetHashCost(HashCost::LeastForTests);
    const Template& wallet = WalletTemplate();
    ASSERT_TRUE(wallet.dir.isValid());
    for (const QString& path : {databasePath(), KeyFilePathFor(databasePath())}) {
      ASSERT_TRUE(QFile::copy(wallet.dir.filePath(QFileInfo(path).fileName()), path));
    }
    passphrase_ = wallet.passphrase;
  }

  QString dataDir() const { return dir_.path(); }
  QString databasePath() const { return dir_.filePath(QStringLiteral("TRESORIA.DB3")); }
  // A folder for the files the commands write and read.
  QString file(const QString& name) const { return files_.filePath(name); }

  // The command on this wallet with `password` as standard input's first line.
  CliRun cli(const QStringList& command, const QByteArray& password = "pw\n") {
    return RunCliOn(dataDir(), command, password);
  }

  void exec(const QString& sql) {
    db::Connection connection;
    connection.open(databasePath(), passphrase_);
    connection.exec(sql);
  }

  // Each row of the query on the wallet (or another file of its key), values
  // joined by '|', NULL as an empty text.
  QStringList rows(const QString& sql, const QString& path = {}) {
    db::Connection connection;
    connection.open(path.isEmpty() ? databasePath() : path, passphrase_,
                    db::Connection::Mode::ReadOnly);
    return Rows(connection, sql, QString());
  }

  QStringList datedCopies() const {
    return QDir(dataDir() + QStringLiteral("/Tresoria"))
        .entryList({QStringLiteral("TRESORIA_*.DB3")}, QDir::Files, QDir::Name);
  }

  QTemporaryDir dir_;
  QTemporaryDir files_;
  QString passphrase_;

 private:
  // Made once per process and copied for each test: at the program's key cost
  // a new wallet takes several derivations.
  struct Template {
    Template() {
      const QString path = dir.filePath(QStringLiteral("TRESORIA.DB3"));
      passphrase = ReadOrCreatePassphrase(path);
      db::Connection connection;
      db::OpenLocalDatabase(connection, path, passphrase);
      OwnerForm owner;
      owner.pass = owner.confirmPass = QStringLiteral("pw");
      owner.name = QStringLiteral("Owner");
      MasterPasswordStore(connection).save(owner);
      connection.exec(QStringLiteral(
          "insert into WEB (NAME, URL, EMAIL, USER, PASS) values "
          "('Mail', 'mail.example.com', 'ann@example.com', 'ann', 'pw 1');"
          "insert into WEB (NAME) values ('Bank site');"
          "insert into WEB (NAME) values ('tab' || char(9) || 'name ');"
          "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('Visa', 'VISA', '4111');"
          "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'Music');"
          "insert into BANKACCOUNT (NAME, IBAN) values ('Savings', 'BG00');"
          "insert into PCOMPUTER (NAME, HOST) values ('Desk', 'desk.lan');"));
    }
    QTemporaryDir dir;
    QString passphrase;
  };

  static const Template& WalletTemplate() {
    static const Template wallet;
    return wallet;
  }
};

}  // namespace tresoria::test
