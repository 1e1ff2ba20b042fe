/*
 * Turns tresoria-cli's argument list into a Request, an Info or a UsageError, and writes the usage
 * text. One table, built once by Commands(), holds each command's spelling, its operand
 * placeholders and its usage lines. ParseArguments reads the leading options, finds the command in
 * that table, takes the command's own options out of its operands and hands the rest to
 * TakeOperands, which fills the request by placeholder. UsageText walks the same table, so the
 * usage and the parser agree on each command's operands.
 */
#include "cli/CommandLine.h"

#include <array>
#include <utility>
#include <vector>

namespace tresoria::cli {

namespace {

// One row of the command table; the format pointers are set only on the export-… and import-…
// rows, and are copied into the request when that row is matched.
struct CommandSpelling {
  QString name;
  Command command;
  QStringList operands;  // placeholders, as the usage names them
  QString usage;         // what it does, for the usage
  const ExportFormat* exportFormat = nullptr;
  const ImportFormat* importFormat = nullptr;
};

// Every command, those of the exchange formats made from their descriptions.
const std::vector<CommandSpelling>& Commands() {
  // Built on first use and kept for the program's life; the row order is both the usage order and
  // the lookup order, and the first row whose name matches wins.
  static const std::vector<CommandSpelling> commands = [] {
    std::vector<CommandSpelling> all{
        {QStringLiteral("list"),
         Command::List,
         {"KIND"},
         QStringLiteral("one line per record, in name order: the ID, a tab, the name")},
        {QStringLiteral("show"),
         Command::Show,
         {"KIND", "ID"},
         QStringLiteral("the record's text, as the viewer shows it")},
        {QStringLiteral("subscriptions"),
         Command::Subscriptions,
         {"[--expiring DAYS]"},
         QStringLiteral("one line per subscription of every card: the card, its last\n"
                        "four digits, the name, amount, currency and date, tab-separated;\n"
                        "then the totals per currency. --expiring: only the cards that\n"
                        "have expired or expire within DAYS, with their subscriptions")},
    };
    for (const ExportFormat& format : ExportFormats()) {
      QStringList operands;
      // A format tied to a single kind takes no KIND, so its synopsis is "export-WORD FILE" (or
      // DIR) instead of "export-WORD KIND FILE".
      if (!format.onlyKind) {
        operands << QStringLiteral("KIND");
      }
      operands << (format.intoFolder ? QStringLiteral("DIR") : QStringLiteral("FILE"));
      all.push_back({QStringLiteral("export-") + format.word, Command::Export, operands,
                     format.usage, &format});
    }
    for (const ImportFormat& format : ImportFormats()) {
      all.push_back({QStringLiteral("import-") + format.word,
                     Command::Import,
                     {"FILE"},
                     format.usage,
                     nullptr,
                     &format});
    }
    // The format words two to a line.
    QString words;
    // Odd positions get ", " and nonzero even ones ",\n": four words a, b, c, d become "a, b,\nc,
    // d".
    for (size_t i = 0; i < ForeignFormats().size(); ++i) {
      words += (i == 0       ? QString()
                : i % 2 == 0 ? QStringLiteral(",\n")
                             : QStringLiteral(", ")) +
               ForeignFormats()[i].word;
    }
    all.push_back({QStringLiteral("import-from"),
                   Command::ImportFrom,
                   {"FORMAT", "FILE"},
                   QStringLiteral("adds the logins and cards of another password manager's\n"
                                  "export, never changing or deleting a record; prints what it\n"
                                  "added. FORMAT is one of %1")
                       .arg(words)});
    const std::vector<CommandSpelling> rest{
        {QStringLiteral("backup"),
         Command::Backup,
         {"FILE"},
         QStringLiteral("a copy of the whole database")},
        {QStringLiteral("restore"),
         Command::Restore,
         {"FILE"},
         QStringLiteral("the database from a backup of this wallet; the replaced\n"
                        "file is kept as a dated copy in the \"Tresoria\" folder")},
        {QStringLiteral("get"),
         Command::Get,
         {"[--force]"},
         QStringLiteral("the database from the server")},
        {QStringLiteral("put"),
         Command::Put,
         {"[--force]"},
         QStringLiteral("the database to the server")},
        {QStringLiteral("sync"),
         Command::Sync,
         {},
         QStringLiteral("the database and the server's to the same data: a get or a put\n"
                        "when only one side changed, else a merge that keeps the changes\n"
                        "of both; prints \"merged: N from the server, M from here, K\n"
                        "conflicts\" and a line per conflict")},
        {QStringLiteral("where"),
         Command::Where,
         {},
         QStringLiteral("the wallet's folder, then why it is that one: given with\n"
                        "--data-dir, the wallet last opened in the window, the\n"
                        "program's own folder, or the user's data folder")},
    };
    // The backup, restore and server rows follow the exchange rows, so they come last in the usage
    // too.
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  }();
  return commands;
}

// An exact, case-sensitive match: "Web" or "cards" gives nothing, which TakeOperands turns into a
// usage error.
std::optional<RecordKind> KindNamed(const QString& name) {
  static const std::array<std::pair<const char*, RecordKind>, 4> kinds{{
      {"web", RecordKind::Web},
      {"card", RecordKind::Card},
      {"bank", RecordKind::BankAccount},
      {"computer", RecordKind::Computer},
  }};
  for (const auto& [spelling, kind] : kinds) {
    if (name == QLatin1String(spelling)) {
      return kind;
    }
  }
  return std::nullopt;
}

// Fills the request from the command's operands, in the order the usage gives.
std::optional<UsageError> TakeOperands(const CommandSpelling& spelling, const QStringList& given,
                                       Request& request) {
  const QString& name = spelling.name;
  // A copy, because the bracketed option placeholders are dropped here but must stay in the table
  // for the usage.
  QStringList operands = spelling.operands;
  operands.removeAll(QStringLiteral("[--force]"));  // options, taken already
  operands.removeAll(QStringLiteral("[--expiring DAYS]"));
  // The count must match exactly: "show card" is told "show takes KIND ID.", and sync with any
  // operand is told it takes no operands.
  if (given.size() != operands.size()) {
    return UsageError{QStringLiteral("%1 takes %2.")
                          .arg(name, operands.isEmpty() ? QStringLiteral("no operands")
                                                        : operands.join(QLatin1Char(' ')))};
  }
  for (qsizetype i = 0; i < given.size(); ++i) {
    const QString& operand = given[i];
    const QString& placeholder = operands[i];
    if (placeholder == QLatin1String("KIND")) {
      const auto kind = KindNamed(operand);
      if (!kind) {
        return UsageError{
            QStringLiteral("Unknown kind \"%1\": use web, card, bank or computer.").arg(operand)};
      }
      request.kind = *kind;
    } else if (placeholder == QLatin1String("FORMAT")) {
      // Every format is checked without stopping early, so `words` lists all of them for the error
      // message.
      QStringList words;
      for (const ForeignFormat& format : ForeignFormats()) {
        if (operand == format.word) {
          request.foreignFormat = &format;
        }
        words << format.word;
      }
      if (request.foreignFormat == nullptr) {
        return UsageError{QStringLiteral("Unknown format \"%1\": use %2.")
                              .arg(operand, words.join(QStringLiteral(", ")))};
      }
    } else if (placeholder == QLatin1String("ID")) {
      bool number = false;
      // toLongLong fails on "12x" or "", and zero or negative values are refused too, so an
      // accepted ID is at least 1.
      request.id = operand.toLongLong(&number);
      if (!number || request.id <= 0) {
        return UsageError{QStringLiteral("\"%1\" is not a record ID.").arg(operand)};
      }
    } else if (operand.isEmpty()) {
      return UsageError{QStringLiteral("%1 needs a %2, not an empty name.").arg(name, placeholder)};
    } else {
      request.path = operand;
    }
  }
  return std::nullopt;
}

// "--expiring DAYS" or "--expiring=DAYS", taken out of `operands`.
std::optional<UsageError> TakeExpiringDays(QStringList& operands, Request& request) {
  // Only the first --expiring is taken; a second one stays among the operands and ParseArguments
  // then refuses it as an unknown option.
  const QString option = QStringLiteral("--expiring");
  for (qsizetype at = 0; at < operands.size(); ++at) {
    QString days;
    if (operands[at] == option) {
      if (at + 1 == operands.size()) {
        return UsageError{QStringLiteral("--expiring needs a number of days.")};
      }
      // The value is taken out before the option itself, so index at+1 still names it; removing
      // the option first would shift the value down to `at`.
      days = operands.takeAt(at + 1);
    } else if (operands[at].startsWith(option + QLatin1Char('='))) {
      // "--expiring=" leaves an empty string, which toInt refuses below.
      days = operands[at].mid(option.size() + 1);
    } else {
      continue;
    }
    operands.removeAt(at);
    bool number = false;
    const int value = days.toInt(&number);
    // toInt accepts a leading '+', so "+7" is refused explicitly; "-1", "7d" and "" fail as well,
    // leaving only 0 or more.
    if (!number || value < 0 || days.startsWith(QLatin1Char('+'))) {
      return UsageError{QStringLiteral("\"%1\" is not a number of days.").arg(days)};
    }
    request.expiringDays = value;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Only options before the command are read in this loop: the first argument not starting with '-'
// is the command name, and the loop stops with `at` on it. An unknown option returns at once, so a
// --help after it is never reached.
Parsed ParseArguments(const QStringList& arguments) {
  Request request;
  qsizetype at = 0;
  for (; at < arguments.size(); ++at) {
    const QString& argument = arguments[at];
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      return Info::Help;
    }
    if (argument == QLatin1String("--version")) {
      return Info::Version;
    }
    if (argument == QLatin1String("--password-stdin")) {
      request.passwordFromStdin = true;
    } else if (argument == QLatin1String("--data-dir")) {
      // The pre-increment steps onto the folder; running out of arguments and an empty folder are
      // both refused. A later --data-dir replaces an earlier one.
      if (++at == arguments.size() || arguments[at].isEmpty()) {
        return UsageError{QStringLiteral("--data-dir needs a folder.")};
      }
      request.dataDir = arguments[at];
    } else if (argument.startsWith(QLatin1String("--data-dir="))) {
      // 11 is the length of "--data-dir=", so "--data-dir=/tmp/w" gives "/tmp/w".
      request.dataDir = argument.mid(11);
      if (request.dataDir->isEmpty()) {
        return UsageError{QStringLiteral("--data-dir needs a folder.")};
      }
    } else if (argument.startsWith(QLatin1Char('-'))) {
      return UsageError{QStringLiteral("Unknown option \"%1\".").arg(argument)};
    } else {
      break;
    }
  }
  if (at == arguments.size()) {
    return UsageError{QStringLiteral("No command given.")};
  }
  const QString name = arguments[at];
  // Everything after the command name, the command's own options included.
  QStringList operands = arguments.mid(at + 1);
  for (const CommandSpelling& spelling : Commands()) {
    if (name != spelling.name) {
      continue;
    }
    request.command = spelling.command;
    request.exportFormat = spelling.exportFormat;
    request.importFormat = spelling.importFormat;
    if (request.command == Command::Get || request.command == Command::Put) {
      // removeAll returns how many it removed, so "--force --force" sets force once and leaves no
      // stray operand behind.
      request.force = operands.removeAll(QStringLiteral("--force")) > 0;
    }
    if (request.command == Command::Subscriptions) {
      if (auto problem = TakeExpiringDays(operands, request)) {
        return *problem;
      }
    }
    // Once the command's own options are taken out, anything left starting with "--" is refused; a
    // single-dash word such as "-x" passes on as an ordinary operand, for example a file name.
    for (const QString& operand : operands) {
      if (operand.startsWith(QLatin1String("--"))) {
        return UsageError{QStringLiteral("Unknown option \"%1\" for %2.").arg(operand, name)};
      }
    }
    if (auto problem = TakeOperands(spelling, operands, request)) {
      return *problem;
    }
    return request;
  }
  return UsageError{QStringLiteral("Unknown command \"%1\".").arg(name)};
}

QString UsageText() {
  QString usage = QStringLiteral(
      "Usage: tresoria-cli [--data-dir DIR] [--password-stdin] COMMAND [ARGS]\n"
      "\n"
      "Commands (KIND is web, card, bank or computer):\n");
  // Each synopsis is padded to 24 characters plus a space, so texts start at column 25: "  list
  // KIND" (11 characters) is padded out, while "  subscriptions [--expiring DAYS]" (33) puts its
  // text on the next line after 25 spaces. Line breaks inside a usage text get the same indent.
  constexpr qsizetype kTextColumn = 25;
  const QString indent(kTextColumn, QLatin1Char(' '));
  for (const CommandSpelling& spelling : Commands()) {
    const QString synopsis =
        QStringLiteral("  ") +
        (QStringList{spelling.name} + spelling.operands).join(QLatin1Char(' '));
    // A synopsis too long for its column puts its text under it.
    usage +=
        (synopsis.size() < kTextColumn ? synopsis.leftJustified(kTextColumn - 1) + QLatin1Char(' ')
                                       : synopsis + QLatin1Char('\n') + indent) +
        QString(spelling.usage).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) +
        QLatin1Char('\n');
  }
  return usage + QStringLiteral(
                     "\n"
                     "get and put refuse when the other side changed since the last get or put;\n"
                     "--force goes on, and the replaced file is kept as a dated copy; sync keeps\n"
                     "the changes of both.\n"
                     "\n"
                     "Options:\n"
                     "  --data-dir DIR         the folder of the database and its key file\n"
                     "                         (else the one `where` prints)\n"
                     "  --password-stdin       read the master password from the first line of\n"
                     "                         standard input instead of asking on the terminal\n"
                     "  --help                 this text\n"
                     "  --version              the program's version\n"
                     "\n"
                     "Exit status: 0 done, 1 failed (one line on standard error says why),\n"
                     "2 the arguments were wrong.\n");
}

// List, Show, Subscriptions, Export, Backup and Where return true; Import, ImportFrom, Restore,
// Get, Put and Sync fall to the default and return false.
bool ReadsOnly(Command command) {
  switch (command) {
    case Command::List:
    case Command::Show:
    case Command::Subscriptions:
    case Command::Export:
    case Command::Backup:
    case Command::Where:
      return true;
    default:
      return false;
  }
}

}  // namespace tresoria::cli
