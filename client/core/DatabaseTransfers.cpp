/*
 * Carries out a get or a put between the wallet and a server, and turns the outcome into the
 * notices shown to the user. GetDatabase and PutDatabase first consult TransferMemory for the
 * versions remembered from the last transfer, then hand over to ReceiveAndReplace or
 * SendAndRemember, which run the network step through the caller's TransferRunner. Each of those
 * also copies the exact file that travelled into a BaseState, and RememberTransfer then moves that
 * copy to the base path and stores the server, local and base versions. ReportOf reads the
 * resulting DatabaseTransferResult and decides the notices and whether the lists must be reloaded.
 */
#include "client/core/DatabaseTransfers.h"

#include "client/core/DatabaseSession.h"
#include "client/core/TransferSteps.h"
#include "common/Database.h"
#include "common/DatedCopy.h"
#include "common/Error.h"
#include "common/FileStamp.h"
#include "common/FileVersion.h"
#include "common/LocalDatabase.h"
#include "common/TemporaryFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <optional>

namespace tresoria {

namespace transfer {

// Builds a result with only its outcome and texts set: databaseOpen stays true and step and merge
// stay empty, so callers set those afterwards.
DatabaseTransferResult Result(Outcome outcome, QString message, QString warning) {
  DatabaseTransferResult result;
  result.outcome = outcome;
  result.message = std::move(message);
  result.warning = std::move(warning);
  return result;
}

// Maps a transfer that did not finish to the matching outcome, keeping the transfer's message;
// ServerChanged and every outcome other than NotConnected and Refused become Failed.
DatabaseTransferResult Failure(const TransferResult& transfer) {
  switch (transfer.outcome) {
    case TransferOutcome::NotConnected:
      return Result(Outcome::NotConnected, transfer.message);
    case TransferOutcome::Refused:
      return Result(Outcome::Refused, transfer.message);
    default:
      return Result(Outcome::Failed, transfer.message);
  }
}

// The folder is made first because the temporary file is created beside the base path and later
// replaces it; a folder that cannot be made throws FileError here instead of failing later inside
// TemporaryFile.
std::unique_ptr<TemporaryFile> NewBaseFile(const QString& basePath) {
  const QString folder = QFileInfo(basePath).absolutePath();
  if (!QDir().mkpath(folder)) {
    throw FileError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
  }
  return std::make_unique<TemporaryFile>(basePath);
}

// Moves the base copy held in `state` to the server's base path, then records the server's
// version, the local version and the base's version, and returns a warning text or an empty
// string. Failing to place the base only leaves baseVersion empty and becomes the warning; failing
// to remember returns that error's own text instead, since then nothing of this transfer is kept.
QString RememberTransfer(const QString& databasePath, const ServerSettings& server,
                         const QString& serverVersion, BaseState& state) {
  const TransferMemory memory(databasePath);
  QString baseVersion;
  // Starts from a problem met while the copy was made, so a copy that failed is still reported
  // although there is no file to move.
  QString problem = state.problem;
  if (state.base) {
    try {
      const QString path = memory.basePath(server);
      state.base->replace(path);
      state.base.reset();
      baseVersion = FileVersion(path);
    } catch (const Error& error) {
      problem = error.text();
    }
  }
  try {
    memory.remember(server, {serverVersion, state.localVersion, baseVersion});
  } catch (const Error& error) {
    return error.text();
  }
  if (problem.isEmpty()) {
    return {};
  }
  // The warning wraps the problem's own text, for example a folder that could not be made.
  return QStringLiteral(
             "The copy that the next synchronization compares both sides with was not kept: "
             "%1 The next one keeps every record of both sides, deleted ones included.")
      .arg(problem);
}

namespace {

// A copy of `source` for the base, made from a file that nothing writes to.
BaseState CopyForBase(const QString& source, const QString& basePath) noexcept {
  // Any Error leaves no base and puts its text in `problem`; localVersion stays empty for the
  // caller to fill.
  BaseState state;
  try {
    state.base = NewBaseFile(basePath);
    CopyFileInto(source, *state.base);
  } catch (const Error& error) {
    state.base.reset();
    state.problem = error.text();
  }
  return state;
}

// The wallet as one committed state: a read transaction keeps every other
// program's write out while its bytes are copied and its version is read.
BaseState SnapshotWallet(const QString& databasePath, const QString& passphrase,
                         const QString& basePath) noexcept {
  BaseState state;
  try {
    db::Connection reader;
    db::OpenForReading(reader, databasePath, passphrase);
    // In SQLite a plain BEGIN takes no lock until the first read, so the count over sqlite_master
    // starts the read transaction before the bytes are copied; without that read another writer
    // could change the file during the copy.
    reader.exec(QStringLiteral("BEGIN"));
    db::Statement(reader, QStringLiteral("select count(*) from sqlite_master")).next();
    state = CopyForBase(databasePath, basePath);
    // Read while the read transaction still holds, so the version belongs to the copied bytes.
    state.localVersion = FileVersion(databasePath);
  } catch (const Error& error) {
    state.base.reset();
    state.problem = error.text();
  }
  // When opening or reading failed before the version was read, it is still read from the file, so
  // an error here does not leave the local version unread.
  if (state.localVersion.isEmpty()) {
    state.localVersion = FileVersion(databasePath);
  }
  return state;
}

}  // namespace

DatabaseTransferResult ReceiveAndReplace(DatabaseSession& session, const ServerSettings& server,
                                         const QString& stamp, const TransferRunner& run,
                                         Step step) {
  const QString databasePath = session.databasePath();
  const QString passphrase = session.passphrase();
  // The base path is worked out before anything moves, from the wallet's path and the server.
  const QString basePath = TransferMemory(databasePath).basePath(server);
  std::optional<TemporaryFile> received;
  try {
    // The received file is a temporary made for the wallet's path, so that it can take the
    // wallet's place later; if it cannot be made, nothing has been received.
    received.emplace(databasePath);
  } catch (const Error& error) {
    return Result(Outcome::Failed, error.text());
  }
  BaseState state;
  TransferProgress progress;
  // A get knows no total size in advance, hence no byte count.
  const TransferResult result = run(std::nullopt, progress, [&] {
    TransferResult got = ReceiveDatabase(server, passphrase, *received, progress, &session.keys());
    if (got.outcome == TransferOutcome::Done) {
      // Copied before it takes the wallet's place: from then on it is written in place.
      state = CopyForBase(received->fileName(), basePath);
      // The version is read through the received file's open handle, before replaceWith moves the
      // file.
      state.localVersion = FileVersion(received->handle());
    }
    return got;
  });
  // A receive that did not finish returns before replaceWith, so the wallet stays as it was.
  if (result.outcome != TransferOutcome::Done) {
    return Failure(result);
  }
  try {
    // The replaced wallet goes to a dated copy named by `stamp`; the candidate is marked as
    // checked with this key because ReceiveDatabase was given the session's keys.
    session.replaceWith(received->fileName(), DatedCopyPath(databasePath, stamp),
                        DatabaseSession::Candidate::CheckedWithThisKey);
    // Reached only once replaceWith has returned without an error.
    received->keep();
  } catch (const Error& error) {
    return Result(Outcome::Failed, error.text());
  }
  DatabaseTransferResult done =
      Result(Outcome::Done, {}, RememberTransfer(databasePath, server, result.version, state));
  done.step = step;
  return done;
}

// Sends the wallet, asking `serverChanged` when the server holds another version than `expected`;
// the loop lets an Overwrite send again against the version just found.
DatabaseTransferResult SendAndRemember(DatabaseSession& session, const ServerSettings& server,
                                       std::optional<QString> expected, const TransferNames& names,
                                       const TransferQuestion& serverChanged,
                                       const TransferRunner& run, Step step) {
  const QString source = session.databasePath();
  const QString passphrase = session.passphrase();
  const QString basePath = TransferMemory(source).basePath(server);
  for (;;) {
    // Closed while the file travels, so that it is read whole as it is.
    session.close();
    BaseState state;
    TransferProgress progress;
    // The size given as the progress total is read after the session was closed.
    const TransferResult result = run(QFileInfo(source).size(), progress, [&] {
      // What travels is the copy that becomes the base: the server then holds
      // exactly the base, whatever another program writes to the wallet meanwhile.
      state = SnapshotWallet(source, passphrase, basePath);
      // When the snapshot failed there is no base and the wallet file itself is sent; the
      // snapshot's problem then reaches the result as a warning if the send succeeds.
      return SendDatabase(server, passphrase, state.base ? state.base->fileName() : source,
                          expected, progress);
    });
    try {
      // Reopened before the outcome is looked at, whatever it is; a failed reopen overrides every
      // outcome and sets databaseOpen to false, which ReportOf shows as a lone error.
      session.open();
    } catch (const Error& error) {
      DatabaseTransferResult closed = Result(Outcome::Failed, error.text());
      closed.databaseOpen = false;
      closed.step = step;
      return closed;
    }
    switch (result.outcome) {
      case TransferOutcome::Done: {
        DatabaseTransferResult done =
            Result(Outcome::Done, {}, RememberTransfer(source, server, result.version, state));
        done.step = step;
        return done;
      }
      case TransferOutcome::ServerChanged:
        switch (serverChanged()) {
          case TransferAnswer::Merge:
            // This round's snapshot is not remembered: MergeWithServer takes over with the
            // reopened session.
            return MergeWithServer(session, server, names, run);
          case TransferAnswer::Overwrite:
            expected = result.version;  // replace exactly what was found, nothing newer
            // The next round closes the session again and takes a fresh snapshot, so the second
            // send carries the wallet as it is then.
            continue;
          case TransferAnswer::Cancel:
            return Result(Outcome::Declined);
        }
        // Reached only for an answer outside the three enumerators.
        return Result(Outcome::Declined);
      default:
        return Failure(result);
    }
  }
}

}  // namespace transfer

using namespace transfer;

// Builds the notices in display order: the warning first, then the merge report, then the
// outcome's own line.
TransferReport ReportOf(TransferDirection direction, const DatabaseTransferResult& result) {
  using Kind = TransferNotice::Kind;
  const bool get = direction == TransferDirection::Get;
  const bool sync = direction == TransferDirection::Sync;
  TransferReport report;
  report.done = result.outcome == Outcome::Done;
  // A database that did not reopen yields this one error notice and nothing else; done still
  // follows the outcome.
  if (!result.databaseOpen) {
    report.notices.push_back({Kind::Error, result.message});
    return report;
  }
  // Not connected after a merge falls through, so the merge's report is still shown.
  if (result.outcome == Outcome::NotConnected && !result.merge) {
    report.notices.push_back(
        {Kind::Error,
         QStringLiteral("YOU ARE NOT CONNECTED TO THE SERVER!!!\n\r") + result.message});
    return report;
  }
  // A declined get changed nothing; a declined put has closed and reopened it.
  report.listsChanged =
      !(get && result.outcome == Outcome::Declined) && !(sync && result.step == Step::Nothing);
  if (!result.warning.isEmpty()) {
    report.notices.push_back({Kind::Warning, result.warning});
  }
  if (result.merge) {
    // A merge report is information when the whole sync was done, and a warning when the sync
    // failed after the merge had replaced the wallet.
    report.notices.push_back({report.done ? Kind::Information : Kind::Warning,
                              MergeReportLines(*result.merge).join(QLatin1Char('\n'))});
  }
  // Without a step, a get counts as Get, and both a put and a sync count as Put.
  const Step step = result.step.value_or(get ? Step::Get : Step::Put);
  switch (result.outcome) {
    case Outcome::Done:
      switch (step) {
        case Step::Get:
          report.notices.push_back({Kind::Information, QStringLiteral("Database received.")});
          break;
        case Step::Put:
          report.notices.push_back({Kind::Information, QStringLiteral("Database sended.")});
          break;
        case Step::Nothing:
          report.notices.push_back(
              {Kind::Information,
               QStringLiteral("The wallet and the server hold the same data: nothing to "
                              "synchronize.")});
          break;
        case Step::Merge:
          // A merge's lines were already added above.
          break;
      }
      break;
    case Outcome::Declined:
      break;
    case Outcome::Refused:
      // A refusal is information for a get and an error for a put or a sync.
      report.notices.push_back({get ? Kind::Information : Kind::Error, result.message});
      break;
    default:
      // Other failures, NotConnected after a merge among them, are errors only for a sync.
      report.notices.push_back({sync ? Kind::Error : Kind::Information, result.message});
      break;
  }
  return report;
}

// The stamp and the date both come from the same local instant.
TransferNames TransferNamesAt(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  QString host = QSysInfo::machineHostName();
  // An empty host name falls back to a readable phrase, so a conflict copy's name still has one.
  if (host.isEmpty()) {
    host = QStringLiteral("this computer");
  }
  return {FileStampText(local), host, local.date()};
}

// Any Error while reading gives default-constructed settings.
ServerSettings ServerSettingsOf(DatabaseSession& session) {
  try {
    return ReadServerSettings(session.connection());
  } catch (const Error&) {
    return {};
  }
}

DatabaseTransferResult GetDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const TransferNames& names,
                                   const TransferQuestion& replaceLocalChanges,
                                   const TransferRunner& run) {
  // The question is asked only when this server has a remembered transfer and the wallet's version
  // differs from the local version then remembered; otherwise the get goes straight on.
  const auto last = TransferMemory(session.databasePath()).last(server);
  if (last && FileVersion(session.databasePath()) != last->local) {
    // A question about local changes is worth asking only of a server that answers.
    TransferProgress reaching;
    // The log-in is tried first, so the user is not asked about local changes when the server
    // cannot be reached or refuses; that failure is returned as it is.
    const TransferResult reached = run(std::nullopt, reaching, [&] {
      return CheckServerLogIn(server, session.passphrase(), reaching);
    });
    if (reached.outcome != TransferOutcome::Done) {
      return Failure(reached);
    }
    switch (replaceLocalChanges()) {
      case TransferAnswer::Merge:
        // Merge switches to a synchronization with the same names and runner.
        return SynchronizeDatabase(session, server, names, run);
      case TransferAnswer::Overwrite:
        break;
      case TransferAnswer::Cancel:
        return Result(Outcome::Declined);
    }
  }
  // Overwrite, and a wallet with nothing to ask about, both end here.
  return ReceiveAndReplace(session, server, names.stamp, run, Step::Get);
}

DatabaseTransferResult PutDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const TransferNames& names,
                                   const TransferQuestion& replaceServerChanges,
                                   const TransferRunner& run) {
  std::optional<QString> expected;
  // With a remembered transfer the send expects the server version then remembered; without one,
  // `expected` stays empty.
  if (const auto last = TransferMemory(session.databasePath()).last(server)) {
    expected = last->server;
  }
  return SendAndRemember(session, server, expected, names, replaceServerChanges, run, Step::Put);
}

}  // namespace tresoria
