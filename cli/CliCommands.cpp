/*
 * Runs one command-line request against the wallet in a data folder and reports its result as
 * plain lines. RunRequest builds a Runner and calls open, logIn and run in that order: logIn reads
 * the master password through the session's connection, so it needs open first, and every command
 * runs only after a login is accepted. Results go to the console's out stream. Notes for a person
 * go to its progress stream, and only when it has one. Every Error or std::exception from any step
 * becomes one trimmed line on the err stream and kFailed. After a success, out is flushed and
 * checked, so a write to standard output that failed still ends in kFailed.
 */
#include "cli/CliCommands.h"

#include "cli/Terminal.h"
#include "client/core/DataFolder.h"
#include "client/core/DatabaseBackup.h"
#include "client/core/DatabaseSession.h"
#include "client/core/DatabaseTransfers.h"
#include "client/core/ExchangeFormats.h"
#include "client/core/ForeignImport.h"
#include "client/core/Formats.h"
#include "client/core/ItemText.h"
#include "client/core/LoginDelay.h"
#include "client/core/MasterPasswordStore.h"
#include "client/core/RecordLists.h"
#include "client/core/SubscriptionOverview.h"
#include "common/Clock.h"
#include "common/DatedCopy.h"
#include "common/Error.h"
#include "common/FileStamp.h"

#include <QDir>
#include <QFileInfo>

#include <thread>

namespace tresoria::cli {

namespace {

// A failure with the line that says why.
class CommandFailed : public Error {
 public:
  using Error::Error;
};

// Writes UTF-8 with a newline and does not flush; RunRequest flushes out at the end.
void Print(std::FILE* stream, const QString& line) {
  std::fputs(line.toUtf8().constData(), stream);
  std::fputc('\n', stream);
}

// Messages meant for a window, and names, may break their lines; here each
// stays one line.
QString OneLine(QString text) {
  // The pairs are replaced first, so CRLF becomes one space rather than two; then each lone CR, LF
  // or tab becomes a space, so "a\r\nb\tc" becomes "a b c".
  text.replace(QLatin1String("\r\n"), QLatin1String(" "))
      .replace(QLatin1String("\n\r"), QLatin1String(" "));
  for (QChar& character : text) {
    if (character == QLatin1Char('\n') || character == QLatin1Char('\r') ||
        character == QLatin1Char('\t')) {
      character = QLatin1Char(' ');
    }
  }
  return text;
}

// The one line that says why a command failed.
void Complain(std::FILE* stream, const QString& message) {
  // Trimmed after OneLine, so a trailing newline turned into a space is dropped as well.
  Print(stream, OneLine(message).trimmed());
}

const char* NounOf(RecordKind kind) {
  // Passed to ByKind in the order web account, card, bank account, computer.
  static const char* const nouns[] = {"web account", "card", "bank account", "computer"};
  return ByKind(kind, nouns[0], nouns[1], nouns[2], nouns[3]);
}

QString Absolute(const QString& path) {
  return QFileInfo(path).absoluteFilePath();
}

// The current local time as file-stamp text, used for export names and for the dated copy that a
// restore keeps.
QString Stamp() {
  return FileStampText(Clock::System().now().toLocalTime());
}

class Runner {
 public:
  // The session gets the data folder's absolute path; toldOfWait_ limits the busy notice to one
  // line per Runner.
  Runner(const Request& request, const QString& dataFolder, Console& console)
      : request_(request), console_(console), session_(QDir(dataFolder).absolutePath()) {
    // A person at a terminal learns why nothing happens; a script just waits.
    session_.connection().setBusyNotice([this] {
      if (console_.progress != nullptr && !toldOfWait_) {
        toldOfWait_ = true;
        Print(console_.progress,
              QStringLiteral("Waiting for another program to finish writing to the wallet..."));
      }
    });
  }

  void open() {
    // An empty file is a wallet the window is still making: nothing to log in to.
    if (QFileInfo(session_.databasePath()).size() == 0) {
      throw CommandFailed(QStringLiteral("There is no wallet in \"%1\".")
                              .arg(QDir::toNativeSeparators(session_.dataDir())));
    }
    // Commands that only read open for reading and skip the leftover removal.
    if (ReadsOnly(request_.command)) {
      session_.openForReading();
    } else {
      // First, as the window does at its start: a full-size copy left by a
      // killed restore may be what keeps the disk full.
      RemoveLeftoverFiles(session_.dataDir());
      session_.open();
    }
  }

  void logIn() {
    // Takes a line from standard input or asks at the terminal; no answer fails with the message
    // for the chosen way.
    std::optional<QString> password =
        request_.passwordFromStdin ? console_.readPasswordLine() : console_.askPassword();
    if (!password) {
      throw CommandFailed(
          request_.passwordFromStdin
              ? QStringLiteral("No master password on standard input.")
              : QStringLiteral("No terminal to ask the master password on: give it on standard "
                               "input with --password-stdin."));
    }
    // The remaining delay is served before the check, and the same LoginDelay is handed to
    // CheckMasterPassword.
    LoginDelay delay(session_.databasePath());
    if (const auto wait = delay.remaining(); wait.count() > 0) {
      if (console_.progress != nullptr) {  // a person at a terminal, not a script
        Print(console_.progress,
              QStringLiteral("Waiting %1 s after a wrong master password.").arg(wait.count()));
      }
      std::this_thread::sleep_for(wait);
    }
    MasterPasswordStore store(session_.connection());
    const LoginResult result = CheckMasterPassword(store, delay, *password);
    // Overwritten right after the check, before any failure is thrown.
    password->fill(QChar());
    switch (result) {
      case LoginResult::NoPasswordSet:
        throw CommandFailed(QStringLiteral("Please set master password!"));
      case LoginResult::Invalid:
        throw CommandFailed(QStringLiteral("Invalid password!"));
      case LoginResult::Accepted:
        return;
    }
  }

  void run() {
    db::Connection& connection = session_.connection();
    switch (request_.command) {
      case Command::List:
        // One line per record: the ID, a tab and the name on one line.
        for (const ListedRecord& row : LoadRecordList(connection, request_.kind).rows) {
          print(QString::number(row.id) + QLatin1Char('\t') + OneLine(row.name()));
        }
        return;
      case Command::Show:
        // Checked first, so a missing ID gives one plain line naming the kind.
        if (!RecordExists(connection, request_.kind, request_.id)) {
          throw CommandFailed(QStringLiteral("There is no %1 with ID %2.")
                                  .arg(QLatin1String(NounOf(request_.kind)))
                                  .arg(request_.id));
        }
        print(ItemText(connection, request_.kind, request_.id, QStringLiteral("\n")));
        return;
      case Command::Subscriptions:
        printSubscriptions();
        return;
      case Command::Export:
        exportRecords(*request_.exportFormat);
        return;
      case Command::Import:
        importRecords(*request_.importFormat);
        return;
      case Command::ImportFrom:
        importFrom(*request_.foreignFormat);
        return;
      case Command::Backup:
        BackupDatabase(connection, session_.passphrase(), request_.path);
        print(Absolute(request_.path));
        return;
      case Command::Restore:
        if (!QFileInfo(request_.path).isFile()) {
          throw CommandFailed(QStringLiteral("There is no file \"%1\".").arg(request_.path));
        }
        // The replaced wallet is kept at a dated copy path built from the database path and the
        // current stamp.
        RestoreDatabase(session_, request_.path, DatedCopyPath(session_.databasePath(), Stamp()));
        print(QStringLiteral("Data Restored Successfully."));
        return;
      case Command::Get:
      case Command::Put:
      case Command::Sync:
        transfer();
        return;
      case Command::Where:
        return;  // answered before any wallet is opened
    }
  }

 private:
  void print(const QString& line) { Print(console_.out, line); }

  // Amounts plain, two decimals, no groups: a script adds them up.
  static QString Amount(double amount) { return QString::number(amount, 'f', 2); }

  // Without --expiring, the watch window is 0 and every card is listed; with it, only cards whose
  // status IsWarned are kept. Each subscription is one tab-separated line, with an empty field for
  // a missing amount or date. Each currency total leaves its amount empty when nothing is priced
  // and adds the count of unpriced subscriptions.
  void printSubscriptions() {
    const QDate today = Clock::System().now().toLocalTime().date();
    SubscriptionOverview overview = LoadSubscriptionOverview(
        session_.connection(), ExpiryWatch(today, request_.expiringDays.value_or(0)));
    if (request_.expiringDays) {
      overview =
          KeepCards(overview, [](const OverviewCard& card) { return IsWarned(card.status); });
    }
    const QChar tab = QLatin1Char('\t');
    for (const OverviewSubscription& row : overview.subscriptions) {
      // row.card is an index into overview.cards.
      const OverviewCard& card = overview.cards[row.card];
      print(QStringList{OneLine(card.name), card.lastDigits, OneLine(row.name),
                        row.amount ? Amount(*row.amount) : QString(), OneLine(row.currency),
                        row.date.isValid() ? formats::FormatDate(row.date) : QString()}
                .join(tab));
    }
    for (const CurrencyTotal& total : overview.totals) {
      QStringList line{QStringLiteral("Total"), OneLine(total.currency),
                       total.priced > 0 ? Amount(total.amount) : QString()};
      if (total.unpriced > 0) {
        line << QStringLiteral("%1 without amount").arg(total.unpriced);
      }
      print(line.join(tab));
    }
  }

  void exportRecords(const ExportFormat& format) {
    // A format bound to one kind overrides the requested kind.
    const RecordKind kind = format.onlyKind.value_or(request_.kind);
    const QStringList names = format.fileNames(kind, Stamp());
    QStringList paths;
    // A folder format needs an existing folder and writes one file per name; any other format
    // writes the single given path.
    if (format.intoFolder) {
      const QFileInfo folder(request_.path);
      if (!folder.isDir()) {
        throw CommandFailed(QStringLiteral("There is no folder \"%1\".").arg(request_.path));
      }
      for (const QString& name : names) {
        paths << QDir(folder.absoluteFilePath()).filePath(name);
      }
    } else {
      paths << Absolute(request_.path);
    }
    format.write(session_.connection(), kind, paths);
    for (const QString& path : paths) {
      print(path);
    }
  }

  void importRecords(const ImportFormat& format) {
    if (!QFileInfo(request_.path).isFile()) {
      throw CommandFailed(QStringLiteral("There is no file \"%1\".").arg(request_.path));
    }
    XmlImportReport report;
    try {
      // Any Error from the read becomes one failure line that starts with "Import failed! ".
      report = format.read(session_.connection(), request_.path);
    } catch (const Error& error) {
      throw CommandFailed(QStringLiteral("Import failed! ") + error.text());
    }
    // A read that succeeded but found none of the four kinds still counts as a failure.
    if (report.kinds.empty()) {
      throw CommandFailed(QStringLiteral(
          "Nothing was imported: the file holds no web accounts, cards, bank accounts or "
          "computers."));
    }
    for (const XmlImportReport::Count& count : report.stored) {
      print(count.table + QLatin1Char('\t') + QString::number(count.rows));
    }
  }

  void importFrom(const ForeignFormat& format) {
    if (!QFileInfo(request_.path).isFile()) {
      throw CommandFailed(QStringLiteral("There is no file \"%1\".").arg(request_.path));
    }
    ImportCounts added;
    try {
      // The counts come from commit, so they are printed only after both read and commit succeed.
      ForeignImport import(session_.connection());
      import.read(format, request_.path);
      added = import.commit();
    } catch (const Error& error) {
      throw CommandFailed(QStringLiteral("Import failed! ") + error.text());
    }
    print(added.text());
  }

  void transfer() {
    const Command command = request_.command;
    // Only a put knows its total before it starts.
    const auto run = [this](std::optional<std::int64_t> total, TransferProgress& progress,
                            const std::function<TransferResult()>& work) {
      return RunTransfer(total, progress, work,
                         total ? QStringLiteral("Sent") : QStringLiteral("Received"),
                         console_.progress);
    };
    // Without --force a changed file is not overwritten, which makes get or put come back
    // Declined; sync is given no question.
    const TransferQuestion answer = [force = request_.force] {
      return force ? TransferAnswer::Overwrite : TransferAnswer::Cancel;
    };
    const TransferNames names = TransferNamesAt(Clock::System().now());
    const ServerSettings server = ServerSettingsOf(session_);
    DatabaseTransferResult result;
    TransferDirection direction = TransferDirection::Sync;
    switch (command) {
      case Command::Get:
        direction = TransferDirection::Get;
        result = GetDatabase(session_, server, names, answer, run);
        break;
      case Command::Put:
        direction = TransferDirection::Put;
        result = PutDatabase(session_, server, names, answer, run);
        break;
      default:
        result = SynchronizeDatabase(session_, server, names, run);
        break;
    }
    // The Get message speaks of this computer's file, and every other command's message of the
    // server's file.
    if (result.outcome == DatabaseTransferResult::Outcome::Declined) {
      throw CommandFailed(
          command == Command::Get
              ? QStringLiteral("The database on this computer has changed since your last get "
                               "or put. get --force gets anyway; the replaced file is kept as a "
                               "dated copy. sync keeps the changes of both.")
              : QStringLiteral("The database on the server has changed since your last get or "
                               "put. put --force puts anyway; the server keeps the replaced "
                               "file as a dated copy. sync keeps the changes of both."));
    }
    QString mergeText;
    if (result.merge) {
      // The merge's lines come first, as a script reads them, even when the
      // server then did not take the merged file.
      const QStringList lines = MergeReportLines(*result.merge);
      for (const QString& line : lines) {
        print(OneLine(line));
      }
      mergeText = lines.join(QLatin1Char('\n'));
    }
    // The notice that equals the merge text printed above is skipped. While the transfer is not
    // done, the first notice that is not a warning becomes the failure. Otherwise information goes
    // to out, and everything else goes to err as one line.
    const TransferReport report = ReportOf(direction, result);
    for (const TransferNotice& notice : report.notices) {
      if (result.merge && notice.text == mergeText) {
        continue;  // printed above
      }
      if (!report.done && notice.kind != TransferNotice::Kind::Warning) {
        throw CommandFailed(notice.text);
      }
      if (notice.kind == TransferNotice::Kind::Information) {
        print(notice.text);
      } else {
        Complain(console_.err, notice.text);
      }
    }
  }

  const Request& request_;
  Console& console_;
  DatabaseSession session_;
  bool toldOfWait_ = false;
};

}  // namespace

// Catches Error before std::exception, so an Error prints its text rather than what().
int RunRequest(const Request& request, const QString& dataFolder, Console& console) {
  try {
    Runner runner(request, dataFolder, console);
    runner.open();
    runner.logIn();
    runner.run();
  } catch (const Error& error) {
    Complain(console.err, error.text());
    return kFailed;
  } catch (const std::exception& error) {
    Complain(console.err, QString::fromUtf8(error.what()));
    return kFailed;
  }
  // A failed write to standard output, such as a closed pipe or a full disk, shows only here,
  // after the command itself succeeded.
  if (std::fflush(console.out) != 0 || std::ferror(console.out) != 0) {
    Print(console.err, QStringLiteral("Cannot write to standard output."));
    return kFailed;
  }
  return kDone;
}

}  // namespace tresoria::cli
