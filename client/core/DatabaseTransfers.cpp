#include "client/core/DatabaseTransfers.h"

#include "client/core/DatabaseSession.h"
#include "common/DatedCopy.h"
#include "common/Error.h"
#include "common/FileVersion.h"
#include "common/TemporaryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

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

TransferReport ReportOf(TransferDirection direction, const DatabaseTransferResult& result) {
  using Kind = TransferNotice::Kind;
  const bool get = direction == TransferDirection::Get;
  TransferReport report;
  report.done = result.outcome == Outcome::Done;
  if (!result.databaseOpen) {
    report.notices.push_back({Kind::Error, result.message});
    return report;
  }
  if (result.outcome == Outcome::NotConnected) {
    report.notices.push_back(
        {Kind::Error,
         QStringLiteral("YOU ARE NOT CONNECTED TO THE SERVER!!!\n\r") + result.message});
    return report;
  }
  // A declined get changed nothing; a declined put has closed and reopened it.
  report.listsChanged = !(get && result.outcome == Outcome::Declined);
  switch (result.outcome) {
    case Outcome::Done:
      if (!result.warning.isEmpty()) {
        report.notices.push_back({Kind::Warning, result.warning});
      }
      report.notices.push_back({Kind::Information, get ? QStringLiteral("Database received.")
                                                       : QStringLiteral("Database sended.")});
      break;
    case Outcome::Declined:
      break;
    case Outcome::Refused:
      report.notices.push_back({get ? Kind::Information : Kind::Error, result.message});
      break;
    default:
      report.notices.push_back({Kind::Information, result.message});
      break;
  }
  return report;
}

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
  std::optional<TemporaryFile> received;
  try {
    received.emplace(session.databasePath());
  } catch (const Error& error) {
    return Result(Outcome::Failed, error.text());
  }
  TransferProgress progress;
  const TransferResult result = run(std::nullopt, progress, [&] {
    return ReceiveDatabase(server, passphrase, *received, progress);
  });
  if (result.outcome != TransferOutcome::Done) {
    return Failure(result);
  }
  try {
    session.replaceWith(received->fileName(), DatedCopyPath(session.databasePath(), stamp),
                        DatabaseSession::Candidate::CheckedWithThisKey);
    received->keep();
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
