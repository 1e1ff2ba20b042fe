#include "DatabaseTransfers.h"

#include "DatabaseSession.h"
#include "DatedCopy.h"
#include "Error.h"
#include "FileVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace tresoria {

namespace {

using Outcome = DatabaseTransferResult::Outcome;

DatabaseTransferResult Result(Outcome outcome, QString message = {}, QString warning = {}) {
  DatabaseTransferResult result;
  result.outcome = outcome;
  result.message = std::move(message);
  result.warning = std::move(warning);
  return result;
}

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

// A transfer that was done stays done when its versions cannot be kept; the
// next put then asks as on a first contact.
QString RememberTransfer(const DatabaseSession& session, const ServerSettings& server,
                         const QString& version) {
  try {
    TransferMemory(session.databasePath())
        .remember(server, {version, FileVersion(session.databasePath())});
  } catch (const Error& error) {
    return error.text();
  }
  return {};
}

}  // namespace

ServerSettings ServerSettingsOf(DatabaseSession& session) {
  try {
    return ReadServerSettings(session.connection());
  } catch (const Error&) {
    return {};
  }
}

DatabaseTransferResult GetDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const QString& stamp,
                                   const TransferQuestion& replaceLocalChanges,
                                   const TransferRunner& run) {
  const QString passphrase = session.passphrase();
  const auto last = TransferMemory(session.databasePath()).last(server);
  if (last && FileVersion(session.databasePath()) != last->local) {
    // A question about local changes is worth asking only of a server that answers.
    TransferProgress reaching;
    const TransferResult reached =
        run(std::nullopt, reaching, [&] { return CheckServerLogIn(server, passphrase, reaching); });
    if (reached.outcome != TransferOutcome::Done) {
      return Failure(reached);
    }
    if (!replaceLocalChanges()) {
      return Result(Outcome::Declined);
    }
  }
  const QString received =
      QDir(session.dataDir()).filePath(QStringLiteral(".TRESORIA.DB3.received"));
  const auto removeReceived = qScopeGuard([&received] { QFile::remove(received); });
  TransferProgress progress;
  const TransferResult result = run(std::nullopt, progress, [&] {
    return ReceiveDatabase(server, passphrase, received, progress);
  });
  if (result.outcome != TransferOutcome::Done) {
    return Failure(result);
  }
  try {
    session.replaceWith(received, DatedCopyPath(session.databasePath(), stamp),
                        DatabaseSession::Candidate::CheckedWithThisKey);
  } catch (const Error& error) {
    return Result(Outcome::Failed, error.text());
  }
  return {Outcome::Done, {}, RememberTransfer(session, server, result.version)};
}

DatabaseTransferResult PutDatabase(DatabaseSession& session, const ServerSettings& server,
                                   const TransferQuestion& replaceServerChanges,
                                   const TransferRunner& run) {
  std::optional<QString> expected;
  if (const auto last = TransferMemory(session.databasePath()).last(server)) {
    expected = last->server;
  }
  const QString source = session.databasePath();
  const QString passphrase = session.passphrase();
  for (;;) {
    // Closed while the file travels, so that it is read whole as it is.
    session.close();
    TransferProgress progress;
    const TransferResult result = run(QFileInfo(source).size(), progress, [&] {
      return SendDatabase(server, passphrase, source, expected, progress);
    });
    try {
      session.open();
    } catch (const Error& error) {
      DatabaseTransferResult closed = Result(Outcome::Failed, error.text());
      closed.databaseOpen = false;
      return closed;
    }
    switch (result.outcome) {
      case TransferOutcome::Done:
        return {Outcome::Done, {}, RememberTransfer(session, server, result.version)};
      case TransferOutcome::ServerChanged:
        if (!replaceServerChanges()) {
          return Result(Outcome::Declined);
        }
        expected = result.version;  // replace exactly what was found, nothing newer
        continue;
      default:
        return Failure(result);
    }
  }
}

}  // namespace tresoria
