#pragma once

// Moving the whole database to and from the owner's server. The transfers run
// on a worker thread and share only a TransferProgress with the window; the
// window replaces or reopens the database itself, through the session.

#include "client/core/TransferProgress.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

namespace tresoria::db {
class Connection;
class DerivedKeys;
}  // namespace tresoria::db

namespace tresoria {

class TemporaryFile;

// The server settings of the owner's row; NULL or no row: empty text, port 0.
struct ServerSettings {
  QString host;
  int port = 0;
  QString user;
  QString password;
};

ServerSettings ReadServerSettings(db::Connection& connection);

// What this client remembers of its last get or put, per server (host and
// port): the server's version of the file then, the local file's version right
// after, and the version of the base: a copy of the file both sides held then,
// which a merge compares each side with. Kept in "TRESORIA.SYNC" beside the
// database, never inside it (that would change the file it describes); each
// server's base in "Tresoria/TRESORIA.SYNCBASE_<n>.DB3", by a number of its own.
class TransferMemory {
 public:
  explicit TransferMemory(const QString& databasePath);

  struct Entry {
    QString server;
    QString local;
    QString base;  // empty: no base was kept
  };
  std::optional<Entry> last(const ServerSettings& server) const;
  // Throws FileError.
  void remember(const ServerSettings& server, const Entry& entry) const;

  // Where the base of `server` is kept: the number it was given, or the lowest
  // that no other server has.
  QString basePath(const ServerSettings& server) const;
  // The base of `server` when it is the very file the last transfer kept;
  // empty when there is none, or another file took its name (a program that
  // died between keeping the base and remembering it): a merge without a base
  // loses nothing, one against the wrong base could.
  QString usableBase(const ServerSettings& server) const;

  QString path() const { return path_; }

 private:
  QByteArray bytes() const;

  QString path_;
};

enum class TransferOutcome {
  Done,
  NotConnected,  // the connection or the log-in failed
  Failed,        // the message says why; nothing was replaced
  Refused,       // the server refused the put; the message is its own
  Cancelled,
  ServerChanged,  // a put found another version on the server
};

struct TransferResult {
  TransferOutcome outcome = TransferOutcome::Failed;
  QString message;
  QString version;  // the server's version of the file moved (or found)
};

// Connects and logs in, then leaves: whether a transfer could start now. Done
// or NotConnected (or Cancelled).
TransferResult CheckServerLogIn(const ServerSettings& server, const QString& passphrase,
                                TransferProgress& progress);

// Receives the server's database into `target`, which replaces only a file
// that opens with `passphrase` as a database with MASTERPASSWORD. With `keys`
// (of that pass phrase), the check derives the file's key there, or takes it
// from there: the wallet's next opening then need not derive it again.
TransferResult ReceiveDatabase(const ServerSettings& server, const QString& passphrase,
                               const QString& target, TransferProgress& progress,
                               db::DerivedKeys* keys = nullptr);
// The same into `target`, a new temporary file of ours, left for the caller to
// put in its place.
TransferResult ReceiveDatabase(const ServerSettings& server, const QString& passphrase,
                               TemporaryFile& target, TransferProgress& progress,
                               db::DerivedKeys* keys = nullptr);

// The version of the server's file; empty when it has none. Done, with the
// version, or why not.
TransferResult ReadServerVersion(const ServerSettings& server, const QString& passphrase,
                                 TransferProgress& progress);

// Sends the file at `source`. With `expectedVersion` the server takes it only
// while its file still has that version (ServerChanged otherwise); without one
// it takes it whatever it has, as on a first contact.
TransferResult SendDatabase(const ServerSettings& server, const QString& passphrase,
                            const QString& source, const std::optional<QString>& expectedVersion,
                            TransferProgress& progress);

}  // namespace tresoria
