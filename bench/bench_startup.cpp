// Start-up figures: opening the database in its three situations and the
// login check. bench_start gives the time to the login window.

#include "BenchSupport.h"
#include "client/core/MasterPasswordStore.h"
#include "common/Database.h"
#include "common/DerivedKeys.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using tresoria::db::Connection;

// Each open in this bench uses this fixed passphrase.
constexpr auto kPassphrase = "bench-pass-phrase-01234";

// Opens as the client does; a failure ends the bench.
void Require(Connection& db, const QString& path, const QString& passphrase) {
  // Any DatabaseError ends the process with status 1, so no figure includes a failed open.
  try {
    tresoria::db::OpenLocalDatabase(db, path, passphrase);
  } catch (const tresoria::db::DatabaseError& error) {
    std::fprintf(stderr, "open failed: %s\n", qPrintable(error.text()));
    std::exit(1);
  }
}

// Builds an unencrypted database at path by adding rows until an estimated byte count is reached.
void MakePlainFile(const QString& path, qint64 bytes) {
  Connection plain;
  plain.openPlain(path);
  plain.exec(
      QStringLiteral("CREATE TABLE LEGACYNOTES (ID INTEGER PRIMARY KEY, NAME Char(200), "
                     "COMMENT CHAR(500))"));
  plain.exec(QStringLiteral("BEGIN"));
  tresoria::db::Statement insert(
      plain, QStringLiteral("INSERT INTO LEGACYNOTES (NAME, COMMENT) VALUES (:n, :c)"));
  const QString comment(480, QLatin1Char('x'));
  // Each row is counted as 520 bytes, so 50 MiB takes 52,428,800 / 520, rounded up, which is
  // 100,825 rows. The file's real size is read afterwards for the printout.
  for (qint64 written = 0, i = 0; written < bytes; written += 520, ++i) {
    insert.bind(QStringLiteral("n"), QStringLiteral("account %1").arg(i))
        .bind(QStringLiteral("c"), comment)
        .exec();
    insert.reset();
  }
  plain.exec(QStringLiteral("COMMIT"));
}

int DatabaseFigures() {
  const QString passphrase = QString::fromLatin1(kPassphrase);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("TRESORIA.DB3"));

  // Every open is paired with removing the file, so the nine opens measure creating a new file.
  const double created = MedianMs(
      9,
      [&] {
        Connection db;
        Require(db, path, passphrase);
      },
      Untimed{[&] { QFile::remove(path); }});
  // The file left by the last creating open is reopened as it stands.
  const double upToDate = MedianMs(9, [&] {
    Connection db;
    Require(db, path, passphrase);
  });
  // What every opening would cost if the key were derived once and kept.
  tresoria::db::DerivedKeys keys(passphrase);
  // The derived key is passed in place of the passphrase, so these opens leave out the derivation
  // cost.
  const QString rawKey = keys.of(path);
  const double withRawKey = MedianMs(9, [&] {
    Connection db;
    Require(db, path, rawKey);
  });

  QFile::remove(path);
  // The plain file takes the same path, so the next open meets it unencrypted.
  MakePlainFile(path, 50LL * 1024 * 1024);
  const qint64 plainSize = QFileInfo(path).size();
  QElapsedTimer timer;
  // This is timed only once, because after this first open the file is no longer plain.
  timer.start();
  {
    Connection db;
    Require(db, path, passphrase);
  }
  const double encrypted = timer.nsecsElapsed() / 1e6;

  Connection db;
  Require(db, path, passphrase);
  tresoria::MasterPasswordStore store(db);
  tresoria::OwnerForm owner;
  owner.pass = owner.confirmPass = QStringLiteral("correct horse");
  // Saving the owner's password first gives the login check something to verify. Every timed login
  // then uses the same correct password.
  store.save(owner);
  const double login = MedianMs(5, [&] { store.login(QStringLiteral("correct horse")); });

  std::printf("open database, new file:             %8.1f ms (median of 9)\n", created);
  std::printf("open database, up-to-date file:      %8.1f ms (median of 9)\n", upToDate);
  std::printf("  ... with its key derived before:   %8.1f ms (median of 9)\n", withRawKey);
  std::printf("open database, plain %4.0f MB file:     %8.1f ms (encrypted in place)\n",
              plainSize / 1048576.0, encrypted);
  std::printf("login check (Argon2id verify):       %8.1f ms (median of 5)\n", login);
  return 0;
}

}  // namespace

int main() {
  return DatabaseFigures();
}
