#pragma once

// The service's settings from "TresoriaServer.ini" (where: ServerLayout.h), with the
// checks that stop a start and the two texts each failed check writes.

#include "common/Error.h"
#include "ini/ServerIni.h"

#include <QString>

#include <stdexcept>

namespace tresoria::server {

inline constexpr auto kIniFileName = kServerIniFileName;

struct ServerConfig {
  QString databasePath;
  int port = 0;
  QString bindAddress;  // empty: every address
};

// A failed check: one text for the journal, one for the log file.
// text() is the log's text; the event log has a text of its own.
class ConfigError : public Error {
 public:
  ConfigError(const QString& eventText, const QString& logText)
      : Error(logText), eventText_(eventText), logText_(logText) {}
  QString eventText() const { return eventText_; }
  QString logText() const { return logText_; }

 private:
  QString eventText_;
  QString logText_;
};

// Runs the five checks in order; the first that fails throws ConfigError.
ServerConfig ReadServerConfig(const QString& iniPath);

}  // namespace tresoria::server
