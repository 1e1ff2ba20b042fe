#pragma once

// A get or a put as a whole: the check against what this client remembers of
// its last transfer, the transfer, and what follows it. The window and the
// command line differ only in how they run the transfer and put the question.

#include "client/core/ServerTransfer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tresoria {

class DatabaseSession;

// Runs a transfer's `work` and returns its result: in a window with Cancel, or
// with progress on a terminal. `totalBytes` is known for a put.
using TransferRunner =
    std::function<TransferResult(std::optional<std::int64_t> totalBytes, TransferProgress& progress,
                                 const std::function<TransferResult()>& work)>;

// Asked before a transfer replaces changes made since the last get or put;
// true goes on.
using TransferQuestion = std::function<bool()>;

struct DatabaseTransferResult {
  // Declined: the question was answered no; for a put, after a transfer that
  // found another version on the server.
  enum class Outcome { Done, Declined, NotConnected, Failed, Refused };
  Outcome outcome = Outcome::Failed;
  QString message;  // why, for all but Done and Declined
  QString warning;  // a transfer that was done, but whose versions were not kept
  // False when the database did not open again after a put; the message says why.
  bool databaseOpen = true;
};

enum class TransferDirection { Get, Put };

// What a finished get or put tells its user, in the window's words; a terminal
// puts each on one line.
struct TransferNotice {
  enum class Kind { Information, Warning, Error };
  Kind kind;
  QString text;
};

struct TransferReport {
  std::vector<TransferNotice> notices;  // in the order they are shown
  bool done = false;                    // the file moved
  bool listsChanged = false;            // the database was replaced or reopened
};

TransferReport ReportOf(TransferDirection direction, const DatabaseTransferResult& result);

// The server settings of the open database; a row that cannot be read counts
// as none, so the connection fails with port 0.
ServerSettings ServerSettingsOf(DatabaseSession& session);

// Receives the `server`'s database and puts it in place of the session's, keeping
// the replaced file as a dated copy named by `stamp`. When the local file
// changed since the last get or put, `replaceLocalChanges` is asked once the
// server has taken the log-in, before anything moves.
DatabaseTransferResult GetDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const QString& stamp,
                                   const TransferQuestion& replaceLocalChanges,
                                   const TransferRunner& run);

// Sends the session's database, closed while it travels and open again after.
// When the server's file changed since the last get or put,
// `replaceServerChanges` is asked, and a yes replaces exactly the version found.
DatabaseTransferResult PutDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const TransferQuestion& replaceServerChanges,
                                   const TransferRunner& run);

}  // namespace tresoria
