#pragma once

// The named looks of the client. "Windows" is the plain system look; the others
// are palettes over Qt's Fusion style. Switching applies to every window at once.

#include <QString>
#include <QStringList>

namespace tresoria::styles {

inline constexpr auto kSystemStyle = "Windows";

// The names offered, in menu order, the system look first.
QStringList StyleNames();

// Installs the system look; called once before the first window is made.
void InstallSystemLook();

// Switches to the look of that name, matched without regard to case; false,
// with nothing changed, when no look has that name.
bool TrySetStyle(const QString& name);

// The name of the look in force, as StyleNames() spells it.
QString ActiveStyleName();

}  // namespace tresoria::styles
