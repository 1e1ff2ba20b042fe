#pragma once

// A get or a put as a whole: the check against what this client remembers of
// its last transfer, the transfer, and what follows it. The window and the
// command line differ only in how they run the transfer and put the question.

#include "client/core/ServerTransfer.h"
#include "client/core/WalletMerge.h"

#include <QDate>
#include <QDateTime>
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

// Asked before a transfer would replace changes made since the last get or put.
enum class TransferAnswer {
  Merge,      // keep the changes of both sides: synchronize instead
  Overwrite,  // go on: the replaced file is kept as a dated copy
  Cancel,
};
using TransferQuestion = std::function<TransferAnswer()>;

// What a transfer names its files and conflict copies by.
struct TransferNames {
  QString stamp;          // of the dated copy of a replaced wallet
  QString localHostName;  // of this computer, in a conflict copy's name
  QDate date;             // in a conflict copy's name
};

// The names of a transfer made at `now`, on this computer.
TransferNames TransferNamesAt(const QDateTime& now);

struct DatabaseTransferResult {
  // Declined: the question was answered no; for a put, after a transfer that
  // found another version on the server.
  enum class Outcome { Done, Declined, NotConnected, Failed, Refused };
  Outcome outcome = Outcome::Failed;
  QString message;  // why, for all but Done and Declined
  QString warning;  // a transfer that was done, but whose versions were not kept
  // False when the database did not open again after a put; the message says why.
  bool databaseOpen = true;

  // What a synchronization did. A merge that the server then did not take has
  // still replaced the wallet: the report stands beside the failure.
  enum class Step { Get, Put, Nothing, Merge };
  std::optional<Step> step;  // none: as the request said
  std::optional<MergeReport> merge;
};

enum class TransferDirection { Get, Put, Sync };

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
// the replaced file as a dated copy named by `names.stamp`. When the local file
// changed since the last get or put, `replaceLocalChanges` is asked once the
// server has taken the log-in, before anything moves; Merge synchronizes.
DatabaseTransferResult GetDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const TransferNames& names,
                                   const TransferQuestion& replaceLocalChanges,
                                   const TransferRunner& run);

// Sends the session's database, closed while it travels and open again after.
// When the server's file changed since the last get or put,
// `replaceServerChanges` is asked: Overwrite replaces exactly the version
// found, Merge synchronizes.
DatabaseTransferResult PutDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const TransferNames& names,
                                   const TransferQuestion& replaceServerChanges,
                                   const TransferRunner& run);

// Brings the wallet and the server's file to the same data, and tells which
// Step that took: nothing when neither changed since the last get or put, a
// get or a put when only one side did, else a merge (WalletMerge.h) of both
// against the base. The merged file is checked, takes the wallet's place as a
// received file does (the replaced one kept as a dated copy, so Restore undoes
// it), and is put to the server against the version it was merged with, unless
// the server's file lacks nothing of it. When the server changed again
// meanwhile, or another program wrote to the wallet while the merge read it,
// it merges again, a few times at most. The versions and the base are
// remembered only once both sides hold the same data: a sync cut off between
// the replacement and the put merges again the next time.
DatabaseTransferResult SynchronizeDatabase(DatabaseSession& session, const ServerSettings& server,
                                           const TransferNames& names, const TransferRunner& run);

// The lines a merge reports: its summary first, then each conflict, then the
// owner row when the server's differed.
QStringList MergeReportLines(const MergeReport& report);

}  // namespace tresoria
