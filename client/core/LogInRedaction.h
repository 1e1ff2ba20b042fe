#pragma once

// Keeps the log-in written into an address out of the program's messages: the
// desktop's opener reports a failure with the whole address it was given.

#include <QString>
#include <QtGlobal>

namespace tresoria {

// The text with the user name and password of every address in it replaced
// by "***": "http://ann:pw@host/x" -> "http://***@host/x".
QString WithoutLogIns(const QString& text);

// While it lives, every message of the program passes through WithoutLogIns
// before it reaches the handler that was installed before.
class LogInRedaction {
 public:
  LogInRedaction();
  ~LogInRedaction();
  LogInRedaction(const LogInRedaction&) = delete;
  LogInRedaction& operator=(const LogInRedaction&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace tresoria
