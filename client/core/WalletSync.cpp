// Synchronization: a get, a put, or a merge of both sides and then a put.

#include "client/core/DatabaseSession.h"
#include "client/core/DatabaseTransfers.h"
#include "client/core/TransferSteps.h"
#include "common/Database.h"
#include "common/DatedCopy.h"
#include "common/Error.h"
#include "common/FileVersion.h"
#include "common/LocalDatabase.h"
#include "common/TemporaryFile.h"

#include <QFileInfo>

#include <cstdint>
#include <memory>
#include <optional>

namespace tresoria {

namespace transfer {

namespace {

// How often a synchronization merges before it gives up: each further time,
// the server's file or the wallet changed while it merged.
constexpr int kMergeRounds = 3;

const QString kServerKeptChanging = QStringLiteral(
    "The database on the server kept changing while this wallet was merged with it. The "
    "merged wallet is here; synchronize again to send it.");
const QString kWalletKeptChanging = QStringLiteral(
    "Another program kept writing to the wallet while it was merged with the server's. Nothing "
    "was replaced; synchronize again when it has finished.");

// The noun of a row of each table, for the report.
QString NounOf(const QString& table) {
  static const std::pair<const char*, const char*> nouns[] = {
      {"WEB", "web account"},
      {"CREDITCARD", "card"},
      {"CARDSUBSCRIPTION", "subscription"},
      {"BANKACCOUNT", "bank account"},
      {"PCOMPUTER", "computer"},
      {"COMPUTERIP", "address"},
      {"COMPUTERPASSWORD", "computer account"},
  };
  for (const auto& [name, noun] : nouns) {
    if (table == QLatin1String(name)) {
      return QString::fromLatin1(noun);
    }
  }
  return table;
}

// One round's merge, made on the transfer's thread.
struct MergedFile {
  std::unique_ptr<TemporaryFile> file;  // beside the wallet
  BaseState next;                       // its copy, sent and then kept as the base
  MergeReport report;
};

class Merge {
 public:
  Merge(DatabaseSession& session, const ServerSettings& server, const TransferNames& names,
        const TransferRunner& run)
      : session_(session),
        server_(server),
        names_(names),
        run_(run),
        databasePath_(session.databasePath()),
        passphrase_(session.passphrase()),
        memory_(databasePath_),
        basePath_(memory_.basePath(server)),
        base_(memory_.usableBase(server)) {}

  DatabaseTransferResult run() {
    for (int round = 1;; ++round) {
      std::unique_ptr<TemporaryFile> received;
      try {
        received = NewBaseFile(basePath_);
      } catch (const Error& error) {
        return finished(Result(Outcome::Failed, error.text()));
      }
      TransferProgress getting;
      const TransferResult got = run_(std::nullopt, getting, [&] {
        return ReceiveDatabase(server_, passphrase_, *received, getting, &session_.keys());
      });
      if (got.outcome != TransferOutcome::Done) {
        return finished(Failure(got));
      }
      std::optional<MergedFile> merged;
      if (auto failed = mergeInto(*received, merged)) {
        return finished(*failed);
      }
      // Nothing is remembered before the server holds what the wallet holds:
      // until then the next sync must find both sides changed and merge again.
      const QString localVersion = merged->next.localVersion;
      const MergeReport& made = merged->report;
      if (made.fromHere == 0 && made.conflicts.empty() && !made.ownerDiffered) {
        // The server's file lacks nothing of the result: sending it would only
        // make every other computer merge again for nothing.
        BaseState both{localVersion, std::move(received), {}};
        return finished(
            Result(Outcome::Done, {}, RememberTransfer(databasePath_, server_, got.version, both)));
      }
      // Both the wallet and the server's file descend from what was received:
      // a merge that follows in this sync compares both with it.
      heldBase_ = std::move(received);
      base_ = heldBase_->fileName();
      TransferProgress sending;
      const QString source = merged->next.base ? merged->next.base->fileName() : databasePath_;
      const TransferResult sent = run_(QFileInfo(source).size(), sending, [&] {
        return SendDatabase(server_, passphrase_, source, got.version, sending);
      });
      if (sent.outcome == TransferOutcome::Done) {
        return finished(
            Result(Outcome::Done, {},
                   RememberTransfer(databasePath_, server_, sent.version, merged->next)));
      }
      if (sent.outcome != TransferOutcome::ServerChanged) {
        return finished(Failure(sent));
      }
      if (round == kMergeRounds) {
        return finished(Result(Outcome::Failed, kServerKeptChanging));
      }
    }
  }

 private:
  // Merges the wallet with `received` and puts the result in the wallet's
  // place, again while another program wrote to the wallet as it was read.
  std::optional<DatabaseTransferResult> mergeInto(const TemporaryFile& received,
                                                  std::optional<MergedFile>& merged) {
    db::Connection& wallet = session_.connection();
    for (int round = 1;; ++round) {
      std::int64_t seen = 0;
      try {
        seen = wallet.dataVersion();
      } catch (const Error& error) {
        return Result(Outcome::Failed, error.text());
      }
      merged.reset();
      QString failure;
      TransferProgress merging;
      run_(std::nullopt, merging, [&] {
        try {
          merged = mergeOnce(received.fileName());
        } catch (const Error& error) {
          failure = error.text();
        }
        return TransferResult{TransferOutcome::Done, {}, {}};
      });
      if (merging.cancel) {
        return Result(Outcome::Failed, QStringLiteral("The transfer was cancelled."));
      }
      if (!merged) {
        return Result(Outcome::Failed,
                      QStringLiteral("The wallets could not be merged: ") + failure);
      }
      switch (replaceWallet(*merged, seen)) {
        case Replacement::Done:
          add(merged->report);
          return std::nullopt;
        case Replacement::ChangedMeanwhile:
          if (round == kMergeRounds) {
            return Result(Outcome::Failed, kWalletKeptChanging);
          }
          continue;
        case Replacement::Failed:
          return Result(Outcome::Failed, failure_);
      }
    }
  }

  MergedFile mergeOnce(const QString& received) {
    MergedFile merged;
    merged.file = std::make_unique<TemporaryFile>(databasePath_);
    merged.report = MergeWallets({base_, databasePath_, received}, merged.file->fileName(),
                                 passphrase_, names_.localHostName, names_.date);
    db::CheckDatabaseFile(merged.file->fileName(), session_.keys().of(merged.file->fileName()));
    merged.next.localVersion = FileVersion(merged.file->handle());
    try {
      merged.next.base = NewBaseFile(basePath_);
      CopyFileInto(merged.file->fileName(), *merged.next.base);
    } catch (const Error& error) {
      merged.next.base.reset();
      merged.next.problem = error.text();
    }
    return merged;
  }

  enum class Replacement { Done, ChangedMeanwhile, Failed };

  // The wallet's write lock is held from the last look for another program's
  // write until the rename: no write can fall between the merge's read and
  // the replacement.
  Replacement replaceWallet(MergedFile& merged, std::int64_t seen) {
    db::Connection& wallet = session_.connection();
    try {
      wallet.exec(QStringLiteral("BEGIN IMMEDIATE"));
      if (wallet.fileMoved() || wallet.dataVersion() != seen) {
        wallet.exec(QStringLiteral("ROLLBACK"));
        session_.followFile();
        return Replacement::ChangedMeanwhile;
      }
      session_.replaceWith(merged.file->fileName(), DatedCopyPath(databasePath_, names_.stamp),
                           DatabaseSession::Candidate::CheckedWithThisKey);
      merged.file->keep();
      return Replacement::Done;
    } catch (const Error& error) {
      if (wallet.isOpen() && wallet.inTransaction()) {
        try {
          wallet.exec(QStringLiteral("ROLLBACK"));
        } catch (const Error&) {
          // Closing would end it too; the failure that matters is the one above.
        }
      }
      failure_ = error.text();
      return Replacement::Failed;
    }
  }

  void add(const MergeReport& round) {
    if (!report_) {
      report_ = round;
      return;
    }
    // A later round merges what the server took meanwhile into the merged
    // wallet: what it brings adds to the first, what the server lacks is its own.
    report_->fromServer += round.fromServer;
    report_->fromHere = round.fromHere;
    report_->conflicts.insert(report_->conflicts.end(), round.conflicts.begin(),
                              round.conflicts.end());
    report_->ownerDiffered = report_->ownerDiffered || round.ownerDiffered;
  }

  DatabaseTransferResult finished(DatabaseTransferResult result) {
    result.step = Step::Merge;
    result.merge = report_;
    return result;
  }

  DatabaseSession& session_;
  const ServerSettings& server_;
  const TransferNames& names_;
  const TransferRunner& run_;
  const QString databasePath_;
  const QString passphrase_;
  const TransferMemory memory_;
  const QString basePath_;
  QString base_;                             // empty: merged without a base
  std::unique_ptr<TemporaryFile> heldBase_;  // the server's file that base_ names
  std::optional<MergeReport> report_;
  QString failure_;
};

}  // namespace

DatabaseTransferResult MergeWithServer(DatabaseSession& session, const ServerSettings& server,
                                       const TransferNames& names, const TransferRunner& run) {
  return Merge(session, server, names, run).run();
}

}  // namespace transfer

using namespace transfer;

DatabaseTransferResult SynchronizeDatabase(DatabaseSession& session, const ServerSettings& server,
                                           const TransferNames& names, const TransferRunner& run) {
  const QString databasePath = session.databasePath();
  const auto last = TransferMemory(databasePath).last(server);
  TransferProgress asking;
  const TransferResult asked = run(std::nullopt, asking, [&] {
    return ReadServerVersion(server, session.passphrase(), asking);
  });
  if (asked.outcome != TransferOutcome::Done) {
    DatabaseTransferResult failed = Failure(asked);
    failed.step = Step::Nothing;
    return failed;
  }
  const bool serverChanged = !last || asked.version != last->server;
  const bool localChanged = !last || FileVersion(databasePath) != last->local;
  if (!serverChanged && !localChanged) {
    DatabaseTransferResult nothing = Result(Outcome::Done);
    nothing.step = Step::Nothing;
    return nothing;
  }
  // A server without a file takes this one, as on a first put.
  if (!serverChanged || asked.version.isEmpty()) {
    const auto mergeInstead = [] { return TransferAnswer::Merge; };
    return SendAndRemember(session, server, asked.version, names, mergeInstead, run, Step::Put);
  }
  if (!localChanged) {
    return ReceiveAndReplace(session, server, names.stamp, run, Step::Get);
  }
  return MergeWithServer(session, server, names, run);
}

QStringList MergeReportLines(const MergeReport& report) {
  QStringList lines{report.summary()};
  for (const MergeConflict& conflict : report.conflicts) {
    const QString noun = NounOf(conflict.table);
    lines << (conflict.cause == MergeConflict::Cause::BothChanged
                  ? QStringLiteral("conflict: %1 \"%2\" changed on both sides; this computer's "
                                   "version is kept as \"%3\"")
                  : QStringLiteral("conflict: %1 \"%2\" clashed with another of the server's; "
                                   "it is kept as \"%3\""))
                 .arg(noun, conflict.name, conflict.conflictCopyName);
  }
  if (report.ownerDiffered) {
    lines << QStringLiteral(
        "The server's master password or server settings differed; this computer's are kept.");
  }
  return lines;
}

}  // namespace tresoria
