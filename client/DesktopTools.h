#pragma once

// The desktop's helper programs (xdg-open, xdg-email), started as programs with
// separate arguments, never through a shell. What they print goes nowhere: it
// may quote an address with a log-in or a mail body with secrets, and it would
// land in the desktop's session log.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QUrl;

namespace tresoria {

// Starts `program` from PATH without waiting for it; `failed` (when given) runs
// later, on `owner`'s thread, when it cannot start or ends with an error.
// False, with nothing started, when no such program is on PATH.
bool StartDesktopTool(QObject* owner, const QString& program, const QStringList& arguments,
                      const std::function<void()>& failed = {});

// Opens `url` with the desktop's program for it (xdg-open), as StartDesktopTool.
bool OpenWithDesktop(QObject* owner, const QUrl& url, const std::function<void()>& failed = {});

}  // namespace tresoria
