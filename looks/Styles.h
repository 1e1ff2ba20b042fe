#pragma once

// The named looks of the client. "Windows" is the plain system look; the others
// are palettes over Qt's Fusion style. Switching applies to every window at once.

#include <QColor>
#include <QString>
#include <QStringList>

class QPalette;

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

// How far two colours stand apart by their relative luminance (WCAG): from 1
// for equal ones to 21 for black against white.
double ContrastRatio(const QColor& a, const QColor& b);

// The frame of fields (line edits, editable combo boxes, memos, grids) under
// `palette`: the window colour moved towards the text colour until it stands
// out from the window by at least 3:1.
QColor FieldFrameColor(const QPalette& palette);

}  // namespace tresoria::styles
