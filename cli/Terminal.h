#pragma once

// What tresoria-cli needs of its terminal: the master password without echo,
// and a transfer's progress.

#include "client/core/DatabaseTransfers.h"

#include <QString>

#include <cstdio>
#include <optional>

namespace tresoria::cli {

// Asks on the controlling terminal with echo off; nothing when the process
// has no terminal or the user ended the input.
std::optional<QString> AskPassword(const QString& prompt);

// The first line of standard input, without its line end; nothing at end of input.
std::optional<QString> ReadLineFromStdin();

bool IsTerminal(std::FILE* stream);

// Runs a transfer's work on this thread. With `progressTo` (a terminal) it
// shows what has moved after `moved` ("Sent"); Ctrl+C cancels the transfer
// (a second one ends the program).
TransferResult RunTransfer(std::optional<std::int64_t> totalBytes, TransferProgress& progress,
                           const std::function<TransferResult()>& work, const QString& moved,
                           std::FILE* progressTo);

}  // namespace tresoria::cli
