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

// Whether a look's fields are dark: their base colour contrasts more with
// white than with black.
bool IsDark(const QPalette& palette);

// `colour` moved towards white on a dark background, towards black on a light
// one, just until it stands out from `background` by `contrast`; unchanged
// when it already does.
QColor ReadableOn(const QColor& colour, const QColor& background, double contrast);

// The frame of fields (line edits, editable combo boxes, memos, grids) under
// `palette`: the window colour moved towards the text colour until it stands
// out from the window by at least 3:1.
QColor FieldFrameColor(const QPalette& palette);

}  // namespace tresoria::styles
