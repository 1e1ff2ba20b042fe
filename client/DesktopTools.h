#pragma once

// The desktop's helper programs (xdg-open, xdg-email), started as programs with
// separate arguments, never through a shell.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace tresoria {

// Starts `program` from PATH without waiting for it; `failed` runs later, on
// `owner`'s thread, when it cannot start or ends with an error. False, with
// nothing started, when no such program is on PATH.
bool StartDesktopTool(QObject* owner, const QString& program, const QStringList& arguments,
                      const std::function<void()>& failed);

}  // namespace tresoria
