/*
 * Talks to the sync server for a version check, a log-in test, a get or a put, and turns every
 * outcome into a TransferResult instead of an exception. Each call opens its own RemoteClient,
 * logs in through Connect and maps failures through FailureOf, while TransferProgress carries the
 * cancel flag in and the byte count out. TransferMemory keeps an INI file named TRESORIA.SYNC
 * beside the database. For each server section it holds the last server and local versions, the
 * version of a base copy and the number that names that copy's file.
 */
#include "client/core/ServerTransfer.h"

#include "client/core/MasterPasswordStore.h"
#include "common/Database.h"
#include "common/DerivedKeys.h"
#include "common/Error.h"
#include "common/FileVersion.h"
#include "common/LocalDatabase.h"
#include "common/wire/RemoteClient.h"
#include "ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <vector>

namespace tresoria {

namespace {

using wire::RemoteClient;

// A host typed with "]" or a line break must not reach another server's entry.
QString SectionOf(const ServerSettings& server) {
  // The section is the percent-encoded host plus the port. For example, host "a]b" on port 443
  // gives "a%5Db:443", so the bracket cannot close the section header.
  return QString::fromLatin1(QUrl::toPercentEncoding(server.host)) + QLatin1Char(':') +
         QString::number(server.port);
}

// Versions are the server's tokens; one with line breaks or other control
// characters could write entries of its own into the file.
bool IsPlainValue(const QString& value) {
  return std::none_of(value.begin(), value.end(),
                      [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Connects and logs in, or says why not.
std::optional<TransferResult> Connect(RemoteClient& client, const ServerSettings& server,
                                      const QString& passphrase, TransferProgress& progress) {
  // Returns nothing once logged in. The cancel is caught before the general Error, so it is not
  // reported as a failed connection.
  try {
    client.connectToServer(server.host, server.port, server.user, server.password, passphrase,
                           &progress.cancel);
  } catch (const wire::TransferCancelled& cancelled) {
    return TransferResult{TransferOutcome::Cancelled, cancelled.text(), {}};
  } catch (const Error& error) {
    return TransferResult{TransferOutcome::NotConnected, error.text(), {}};
  }
  return std::nullopt;
}

// The first matching type decides: a cancel, then a version change carrying the server's current
// version, then an error the server reported, else a local failure.
TransferResult FailureOf(const Error& error) {
  if (dynamic_cast<const wire::TransferCancelled*>(&error) != nullptr) {
    return {TransferOutcome::Cancelled, error.text(), {}};
  }
  if (const auto* changed = dynamic_cast<const wire::VersionChanged*>(&error)) {
    return {TransferOutcome::ServerChanged, error.text(), changed->current()};
  }
  if (dynamic_cast<const wire::RemoteError*>(&error) != nullptr) {
    return {TransferOutcome::Refused, error.text(), {}};
  }
  return {TransferOutcome::Failed, error.text(), {}};
}

}  // namespace

ServerSettings ReadServerSettings(db::Connection& connection) {
  const OwnerRecord owner = MasterPasswordStore(connection).load();
  // An owner record with no port gives port 0.
  return {owner.host, owner.port.value_or(0), owner.userName, owner.password};
}

namespace {

const QString kBaseNumberKey = QStringLiteral("BASEFILE");

// Number 3 gives "TRESORIA.SYNCBASE_3.DB3".
QString BaseFileName(int number) {
  return QStringLiteral("TRESORIA.SYNCBASE_%1.DB3").arg(number);
}

}  // namespace

TransferMemory::TransferMemory(const QString& databasePath)
    : path_(QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("TRESORIA.SYNC"))) {}

// A missing or unreadable memory file reads as empty, which gives no entry for any server.
QByteArray TransferMemory::bytes() const {
  QFile file(path_);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

auto TransferMemory::last(const ServerSettings& server) const -> std::optional<Entry> {
  const IniFile ini = IniFile::Parse(bytes());
  const auto serverVersion = ini.value(SectionOf(server), QStringLiteral("SERVER"));
  const auto localVersion = ini.value(SectionOf(server), QStringLiteral("LOCAL"));
  // An entry needs a non-empty server version and a local version. A missing BASE reads as empty,
  // which usableBase treats as having no base.
  if (!serverVersion || serverVersion->isEmpty() || !localVersion) {
    return std::nullopt;
  }
  return Entry{*serverVersion, *localVersion,
               ini.value(SectionOf(server), QStringLiteral("BASE")).value_or(QString())};
}

QString TransferMemory::basePath(const ServerSettings& server) const {
  const IniFile ini = IniFile::Parse(bytes());
  // Only a plain number may name the file: the memory must not lead elsewhere.
  const auto numberIn = [&ini](const QString& section) {
    bool valid = false;
    const int number = ini.value(section, kBaseNumberKey).value_or(QString()).toInt(&valid);
    return valid && number > 0 ? number : 0;
  };
  // A server without a valid number takes the lowest positive number that no section uses; for
  // example, sections holding 1 and 3 give 2. Invalid entries count as 0, which the search,
  // starting at 1, never picks.
  int number = numberIn(SectionOf(server));
  if (number == 0) {
    std::vector<int> taken;
    for (const QString& section : ini.sections()) {
      taken.push_back(numberIn(section));
    }
    number = 1;
    while (std::find(taken.begin(), taken.end(), number) != taken.end()) {
      ++number;
    }
  }
  // Base files lie in a Tresoria folder inside the memory file's folder.
  return QDir(QFileInfo(path_).absoluteDir().filePath(QStringLiteral("Tresoria")))
      .filePath(BaseFileName(number));
}

QString TransferMemory::usableBase(const ServerSettings& server) const {
  const auto entry = last(server);
  const QString base = basePath(server);
  // The base counts only when the remembered base version equals the version the file reports now;
  // otherwise the path is empty.
  if (!entry || entry->base.isEmpty() || FileVersion(base) != entry->base) {
    return {};
  }
  return base;
}

void TransferMemory::remember(const ServerSettings& server, const Entry& entry) const {
  // Every value is checked before anything is written, so a refused version leaves the file
  // unchanged.
  if (!IsPlainValue(entry.server) || !IsPlainValue(entry.local) || !IsPlainValue(entry.base)) {
    throw FileError(
        QStringLiteral("The server sent a version that cannot be kept; the next put "
                       "or get will not be compared with this one."));
  }
  const QString baseName = QFileInfo(basePath(server)).fileName();
  // Takes the number back out of the file name: "TRESORIA.SYNCBASE_2.DB3" gives "2". Writing it
  // fixes a new server's number from then on.
  const QString number = baseName.mid(baseName.indexOf(QLatin1Char('_')) + 1).chopped(4);
  QByteArray bytes = this->bytes();
  bytes = WithIniValue(bytes, SectionOf(server), QStringLiteral("SERVER"), entry.server);
  bytes = WithIniValue(bytes, SectionOf(server), QStringLiteral("LOCAL"), entry.local);
  bytes = WithIniValue(bytes, SectionOf(server), QStringLiteral("BASE"), entry.base);
  bytes = WithIniValue(bytes, SectionOf(server), kBaseNumberKey, number);
  // QSaveFile replaces the old memory only on commit, so a failed write leaves the file as it was.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, file.errorString()));
  }
}

TransferResult ReadServerVersion(const ServerSettings& server, const QString& passphrase,
                                 TransferProgress& progress) {
  RemoteClient client;
  if (auto refused = Connect(client, server, passphrase, progress)) {
    return *refused;
  }
  try {
    // The version is asked for only after log-in, and its failures go through FailureOf like a
    // transfer's.
    return {TransferOutcome::Done, {}, client.DatabaseVersion()};
  } catch (const Error& error) {
    return FailureOf(error);
  }
}

TransferResult CheckServerLogIn(const ServerSettings& server, const QString& passphrase,
                                TransferProgress& progress) {
  RemoteClient client;
  if (auto refused = Connect(client, server, passphrase, progress)) {
    return *refused;
  }
  // Done here means only that the log-in was accepted; nothing is read.
  return {TransferOutcome::Done, {}, {}};
}

namespace {

// A get, through `get` with the client and its options.
TransferResult Receive(
    const ServerSettings& server, const QString& passphrase, TransferProgress& progress,
    db::DerivedKeys* keys,
    const std::function<QString(RemoteClient&, const RemoteClient::GetOptions&)>& get) {
  RemoteClient client;
  if (auto refused = Connect(client, server, passphrase, progress)) {
    return *refused;
  }
  RemoteClient::GetOptions options;
  options.versioned = true;
  options.cancel = &progress.cancel;
  // The callback always returns true, so the count never stops a get; stopping goes through the
  // cancel flag.
  options.progress = [&progress](std::int64_t received) {
    progress.done = received;
    return true;
  };
  // Each received database is checked with what `keys` gives for it when keys is given, else with
  // the passphrase.
  options.check = [&passphrase, keys](const QString& received) {
    db::CheckReceivedDatabase(received, keys != nullptr ? keys->of(received) : passphrase);
  };
  try {
    return {TransferOutcome::Done, {}, get(client, options)};
  } catch (const Error& error) {
    return FailureOf(error);
  }
}

}  // namespace

TransferResult ReceiveDatabase(const ServerSettings& server, const QString& passphrase,
                               const QString& target, TransferProgress& progress,
                               db::DerivedKeys* keys) {
  return Receive(server, passphrase, progress, keys,
                 [&target](RemoteClient& client, const RemoteClient::GetOptions& options) {
                   return client.GetDatabase(target, options);
                 });
}

TransferResult ReceiveDatabase(const ServerSettings& server, const QString& passphrase,
                               TemporaryFile& target, TransferProgress& progress,
                               db::DerivedKeys* keys) {
  // The same get as above, but written into a TemporaryFile instead of a path.
  return Receive(server, passphrase, progress, keys,
                 [&target](RemoteClient& client, const RemoteClient::GetOptions& options) {
                   return client.GetDatabase(target, options);
                 });
}

TransferResult SendDatabase(const ServerSettings& server, const QString& passphrase,
                            const QString& source, const std::optional<QString>& expectedVersion,
                            TransferProgress& progress) {
  RemoteClient client;
  if (auto refused = Connect(client, server, passphrase, progress)) {
    return *refused;
  }
  RemoteClient::PutOptions options;
  options.cancel = &progress.cancel;
  options.progress = [&progress](std::int64_t sent) { progress.done = sent; };
  try {
    // A first contact takes whatever the server has, and still learns the
    // version of what it put.
    options.expectedVersion = expectedVersion ? *expectedVersion : client.DatabaseVersion();
    return {TransferOutcome::Done, {}, client.PutDatabase(source, options)};
  } catch (const wire::VersionChanged& changed) {
    // VersionChanged is caught before the general Error. With a caller's expected version, the
    // change is returned as ServerChanged carrying the server's current version.
    if (expectedVersion) {
      return FailureOf(changed);
    }
    // Another put came in between on a first contact: the Part's put takes it.
    try {
      // The file is sent again from its start, so the shown count restarts. The retry expects the
      // version the refusal named, and a second failure is returned through FailureOf.
      progress.done = 0;
      options.expectedVersion = changed.current();
      return {TransferOutcome::Done, {}, client.PutDatabase(source, options)};
    } catch (const Error& error) {
      return FailureOf(error);
    }
  } catch (const Error& error) {
    return FailureOf(error);
  }
}

}  // namespace tresoria
