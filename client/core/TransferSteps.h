#pragma once

// The steps that a get, a put and a synchronization share, for
// DatabaseTransfers.cpp and WalletSync.cpp alone.

#include "client/core/DatabaseTransfers.h"
#include "common/TemporaryFile.h"

#include <memory>
#include <optional>

namespace tresoria::transfer {

using Outcome = DatabaseTransferResult::Outcome;
using Step = DatabaseTransferResult::Step;

DatabaseTransferResult Result(Outcome outcome, QString message = {}, QString warning = {});
// A transfer that was not done, said in the words of the whole step.
DatabaseTransferResult Failure(const TransferResult& transfer);

// What a transfer leaves for the next merge with its server: the version of the
// wallet at the moment it held what `base` holds, and `base`, a copy of that
// file (none when it could not be made: `problem` says why).
struct BaseState {
  QString localVersion;
  std::unique_ptr<TemporaryFile> base;
  QString problem;
};

// A new, empty file beside `basePath`, the folder made first. Throws FileError.
std::unique_ptr<TemporaryFile> NewBaseFile(const QString& basePath);

// Keeps `state` as what the last transfer with `server` left: the base in its
// place, then the versions. A transfer that was done stays done when this
// fails: the returned text, empty when all went well, says what was not kept.
QString RememberTransfer(const QString& databasePath, const ServerSettings& server,
                         const QString& serverVersion, BaseState& state);

// Receives the server's file and puts it in the wallet's place, as a get does
// once nothing is to be asked.
DatabaseTransferResult ReceiveAndReplace(DatabaseSession& session, const ServerSettings& server,
                                         const QString& stamp, const TransferRunner& run,
                                         Step step);

// Sends the wallet as it is now, against `expected` (none: whatever the server
// has). A server that changed meanwhile is asked of `serverChanged`.
DatabaseTransferResult SendAndRemember(DatabaseSession& session, const ServerSettings& server,
                                       std::optional<QString> expected, const TransferNames& names,
                                       const TransferQuestion& serverChanged,
                                       const TransferRunner& run, Step step);

// Gets the server's file, merges it with the wallet, puts the result in the
// wallet's place and sends it: the part of a synchronization where both sides
// changed.
DatabaseTransferResult MergeWithServer(DatabaseSession& session, const ServerSettings& server,
                                       const TransferNames& names, const TransferRunner& run);

}  // namespace tresoria::transfer
