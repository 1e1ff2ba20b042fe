/*
 * Manages the key file kept beside a database, whose path depends only on the database's folder. A
 * pass phrase is 23 random letters and digits. ReadOrCreatePassphrase writes one only when no key
 * file exists and the database is missing or still plain, then always reads the file back.
 */
#include "common/KeyFile.h"

#include "common/Database.h"
#include "common/EncryptionTool.h"
#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>

namespace tresoria {

namespace {

constexpr int kPassphraseLength = 23;

void WriteNewKeyFile(const QString& keyPath, const QString& passphrase) {
  // O_EXCL: never overwrite a key that appeared meanwhile; 0600 from the start.
  const int fd =
      ::open(QFile::encodeName(keyPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  QFile file;
  if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) {
      ::close(fd);
    }
    throw FileError(QStringLiteral("Cannot create the key file \"%1\".").arg(keyPath));
  }
  const QByteArray data = passphrase.toUtf8() + '\n';
  if (file.write(data) != data.size() || !file.flush() || ::fsync(file.handle()) != 0) {
    file.close();
    // A failed write removes the partial file, so a later run creates it anew instead of reading a
    // short key.
    QFile::remove(keyPath);
    throw FileError(QStringLiteral("Cannot write the key file \"%1\".").arg(keyPath));
  }
}

}  // namespace

QString KeyFilePathFor(const QString& databasePath) {
  return QFileInfo(databasePath).absoluteDir().filePath(QString::fromLatin1(kKeyFileName));
}

QString GeneratePassphrase() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (sodium_init() < 0) {
    throw FileError(QStringLiteral("The random number source is not available."));
  }
  QString passphrase;
  for (int i = 0; i < kPassphraseLength; ++i) {
    // randombytes_uniform picks evenly among the 62 characters; subtracting one leaves out the
    // string's closing NUL.
    passphrase += QLatin1Char(kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)]);
  }
  return passphrase;
}

QString ReadPassphrase(const QString& databasePath) {
  const QString keyPath = KeyFilePathFor(databasePath);
  QFile file(keyPath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw FileError(
        QStringLiteral("The key file \"%1\" of the database \"%2\" is missing or unreadable.")
            .arg(keyPath, databasePath));
  }
  // trimmed() drops the newline WriteNewKeyFile appends and any whitespace added by hand.
  const QString passphrase = QString::fromUtf8(file.readAll()).trimmed();
  if (passphrase.isEmpty()) {
    throw FileError(QStringLiteral("The key file \"%1\" is empty.").arg(keyPath));
  }
  return passphrase;
}

QString ReadOrCreatePassphrase(const QString& databasePath) {
  const QString keyPath = KeyFilePathFor(databasePath);
  // An encrypted database without its key file gets no new key, which could never open it;
  // ReadPassphrase then reports the key file as missing.
  if (!QFileInfo::exists(keyPath) &&
      (!QFileInfo::exists(databasePath) || db::IsPlainDatabaseFile(databasePath))) {
    WriteNewKeyFile(keyPath, GeneratePassphrase());
  }
  return ReadPassphrase(databasePath);
}

}  // namespace tresoria
