#pragma once

// Runs one request of tresoria-cli against a wallet, through the same core
// pieces the windows use.

#include "cli/CommandLine.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <optional>

namespace tresoria::cli {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // Where a transfer shows its progress; none when not a terminal.
  std::FILE* progress = nullptr;
  // The master password, from the terminal or from standard input; nothing
  // when there is none to be had.
  std::function<std::optional<QString>()> askPassword;
  std::function<std::optional<QString>()> readPasswordLine;
};

// Logs in with the master password and runs the request on the wallet in
// `dataFolder`. Returns the exit status; a failure has told why on `err`.
int RunRequest(const Request& request, const QString& dataFolder, Console& console);

}  // namespace tresoria::cli
