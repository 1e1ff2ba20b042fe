/*
 * Maps systemd service states to the service page's seven status items and their texts, and
 * explains a failed start of the server program. StatusItem gives indexes into StatusTexts.
 * StartFailureCode probes the program file for a code, which StartFailureText turns into words.
 */
#include "configurator/core/ServiceControl.h"

#include <QDir>
#include <QFileInfo>

namespace tresoria::configurator {

// Built once on first use; the order must match the numbers StatusItem returns.
const QStringList& StatusTexts() {
  static const QStringList texts{
      QStringLiteral("TresoriaServerMng service is not running."),
      QStringLiteral("TresoriaServerMng service is starting."),
      QStringLiteral("TresoriaServerMng service is stopping."),
      QStringLiteral("TresoriaServerMng service is running."),
      QStringLiteral("TresoriaServerMng service continue is pending."),
      QStringLiteral("TresoriaServerMng service pause is pending."),
      QStringLiteral("TresoriaServerMng service is paused."),
  };
  return texts;
}

// NotInstalled yields no value, so the caller keeps the current item, while Unreachable yields -1,
// which clears the selection.
std::optional<int> StatusItem(ServiceState state) {
  switch (state) {
    case ServiceState::NotInstalled:
      return std::nullopt;
    case ServiceState::Unreachable:
      return -1;
    case ServiceState::Stopped:
      return 0;
    case ServiceState::Starting:
      return 1;
    case ServiceState::Stopping:
      return 2;
    case ServiceState::Running:
      return 3;
    case ServiceState::Continuing:
      return 4;
    case ServiceState::Pausing:
      return 5;
    case ServiceState::Paused:
      return 6;
  }
  // Reached only for a value that matches no case.
  return -1;
}

QString StateCause(ServiceState state) {
  switch (state) {
    case ServiceState::Unreachable:
      return QStringLiteral("systemd is not running on this machine.");
    case ServiceState::NotInstalled:
      return QStringLiteral("The service TresoriaServerMng is not installed.");
    default:
      return {};
  }
}

// For example, 5 gives "Error code: 5", while 32 or more gives empty text.
QString StartFailureText(int code) {
  switch (code) {
    case 0:
      return QStringLiteral("Error: The system is out of memory or resources.");
    case 2:
      return QStringLiteral("Error: The specified file was not found.");
    case 3:
      return QStringLiteral("Error: The specified path was not found.");
    case 11:
      return QStringLiteral("Error: The exe file is invalid.");
    default:
      break;
  }
  return code < 32 ? QStringLiteral("Error code: ") + QString::number(code) : QString();
}

// The checks run in order, so a missing folder gives 3 even though the file is missing too. A file
// that is there and executable gives 0, which StartFailureText words as out of resources.
int StartFailureCode(const QString& program) {
  const QFileInfo file(program);
  if (!file.absoluteDir().exists()) {
    return 3;
  }
  if (!file.exists()) {
    return 2;
  }
  if (!file.isFile() || !file.isExecutable()) {
    return 11;
  }
  return 0;  // there, and a program: what failed was the start itself
}

// For example, program srv with switch Install gives "srv" /install, with the program in quotes.
QString CommandLine(const QString& program, const QString& switchName) {
  return QLatin1Char('"') + program + QStringLiteral("\" /") + switchName.toLower();
}

}  // namespace tresoria::configurator
