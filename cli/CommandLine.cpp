#include "CommandLine.h"

#include <array>
#include <utility>

namespace tresoria::cli {

namespace {

struct CommandSpelling {
  const char* name;
  Command command;
  QStringList operands;  // placeholders, as the usage names them
};

const std::array<CommandSpelling, 10>& Commands() {
  static const std::array<CommandSpelling, 10> commands{{
      {"list", Command::List, {"KIND"}},
      {"show", Command::Show, {"KIND", "ID"}},
      {"export-xml", Command::ExportXml, {"KIND", "DIR"}},
      {"import-xml", Command::ImportXml, {"FILE"}},
      {"export-csv", Command::ExportCsv, {"FILE"}},
      {"export-xlsx", Command::ExportXlsx, {"KIND", "FILE"}},
      {"backup", Command::Backup, {"FILE"}},
      {"restore", Command::Restore, {"FILE"}},
      {"get", Command::Get, {}},
      {"put", Command::Put, {}},
  }};
  return commands;
}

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
  const QString name = QString::fromLatin1(spelling.name);
  if (given.size() != spelling.operands.size()) {
    return UsageError{QStringLiteral("%1 takes %2.")
                          .arg(name, spelling.operands.isEmpty()
                                         ? QStringLiteral("no operands")
                                         : spelling.operands.join(QLatin1Char(' ')))};
  }
  for (qsizetype i = 0; i < given.size(); ++i) {
    const QString& operand = given[i];
    const QString& placeholder = spelling.operands[i];
    if (placeholder == QLatin1String("KIND")) {
      const auto kind = KindNamed(operand);
      if (!kind) {
        return UsageError{
            QStringLiteral("Unknown kind \"%1\": use web, card, bank or computer.").arg(operand)};
      }
      request.kind = *kind;
    } else if (placeholder == QLatin1String("ID")) {
      bool number = false;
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

}  // namespace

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
      if (++at == arguments.size() || arguments[at].isEmpty()) {
        return UsageError{QStringLiteral("--data-dir needs a folder.")};
      }
      request.dataDir = arguments[at];
    } else if (argument.startsWith(QLatin1String("--data-dir="))) {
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
  QStringList operands = arguments.mid(at + 1);
  for (const CommandSpelling& spelling : Commands()) {
    if (name != QLatin1String(spelling.name)) {
      continue;
    }
    request.command = spelling.command;
    if (request.command == Command::Get || request.command == Command::Put) {
      request.force = operands.removeAll(QStringLiteral("--force")) > 0;
    }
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
  return QStringLiteral(
      "Usage: tresoria-cli [--data-dir DIR] [--password-stdin] COMMAND [ARGS]\n"
      "\n"
      "Commands (KIND is web, card, bank or computer):\n"
      "  list KIND              one line per record, in name order: the ID, a tab, the name\n"
      "  show KIND ID           the record's text, as the viewer shows it\n"
      "  export-xml KIND DIR    the kind's XML export into the folder DIR; prints the files\n"
      "  import-xml FILE        replaces the records of the file's kind with the file's;\n"
      "                         prints how many records of each table were stored\n"
      "  export-csv FILE        every web account as a login import file (CSV)\n"
      "  export-xlsx KIND FILE  the kind's records as a spreadsheet workbook\n"
      "  backup FILE            a copy of the whole database\n"
      "  restore FILE           the database from a backup of this wallet; the replaced\n"
      "                         file is kept as a dated copy in the \"Tresoria\" folder\n"
      "  get [--force]          the database from the server\n"
      "  put [--force]          the database to the server\n"
      "\n"
      "get and put refuse when the other side changed since the last get or put;\n"
      "--force goes on, and the replaced file is kept as a dated copy.\n"
      "\n"
      "Options:\n"
      "  --data-dir DIR         the folder of the database and its key file\n"
      "  --password-stdin       read the master password from the first line of\n"
      "                         standard input instead of asking on the terminal\n"
      "  --help                 this text\n"
      "  --version              the program's version\n"
      "\n"
      "Exit status: 0 done, 1 failed (one line on standard error says why),\n"
      "2 the arguments were wrong.\n");
}

bool ReadsOnly(Command command) {
  switch (command) {
    case Command::List:
    case Command::Show:
    case Command::ExportXml:
    case Command::ExportCsv:
    case Command::ExportXlsx:
    case Command::Backup:
      return true;
    default:
      return false;
  }
}

}  // namespace tresoria::cli
