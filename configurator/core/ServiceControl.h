#pragma once

// The service page's pieces without the window: which status item a state
// selects, and what a failed start of the server program says.

#include "systemd/SystemdAccess.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tresoria::configurator {

inline constexpr auto kServiceName = "TresoriaServerMng";

// The seven status texts, item 0 to 6.
const QStringList& StatusTexts();

// The item a state selects: -1 for none (systemd could not be asked); nothing
// when the shown item is to stay (the service is not installed).
std::optional<int> StatusItem(ServiceState state);

// Why a state shows no item, in words; empty when the state is known.
QString StateCause(ServiceState state);

// The text for a program-start result: 0 out of resources, 2 file not found,
// 3 path not found, 11 not a valid program, others below 32 by number; empty
// from 32 on.
QString StartFailureText(int code);

// The result code that tells why `program` could not be started.
int StartFailureCode(const QString& program);

// "\"program\" /switch", as the error names what was run.
QString CommandLine(const QString& program, const QString& switchName);

}  // namespace tresoria::configurator
