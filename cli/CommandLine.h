#pragma once

// What tresoria-cli was asked to do, read from its arguments.

#include "client/core/ExchangeFormats.h"
#include "client/core/RecordKind.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

namespace tresoria::cli {

enum class Command {
  List,
  Show,
  Export,      // in one of the export formats
  Import,      // from one of the import formats
  ImportFrom,  // adds another password manager's export
  Subscriptions,
  Backup,
  Restore,
  Get,
  Put,
  Sync,
  Where  // the wallet's folder and why, without opening it
};

struct Request {
  std::optional<QString> dataDir;
  bool passwordFromStdin = false;
  Command command = Command::List;
  RecordKind kind = RecordKind::Web;
  std::int64_t id = 0;
  QString path;  // the file or folder the command names
  const ExportFormat* exportFormat = nullptr;
  const ImportFormat* importFormat = nullptr;
  const ForeignFormat* foreignFormat = nullptr;
  bool force = false;
  // subscriptions: only the cards that have expired or expire within these days.
  std::optional<int> expiringDays;
};

enum class Info { Help, Version };

// Why the arguments do not make a request; shown above the usage.
struct UsageError {
  QString problem;
};

using Parsed = std::variant<Request, Info, UsageError>;

// `arguments` without the program's name. --help and --version win wherever
// they stand before the command.
Parsed ParseArguments(const QStringList& arguments);

QString UsageText();

// Whether the command only reads the database.
bool ReadsOnly(Command command);

}  // namespace tresoria::cli
