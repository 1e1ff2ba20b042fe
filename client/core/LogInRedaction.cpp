#include "LogInRedaction.h"

#include <QRegularExpression>

namespace tresoria {

namespace {

QtMessageHandler gForward = nullptr;

void Redacting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gForward != nullptr) {
    gForward(type, context, WithoutLogIns(message));
  }
}

}  // namespace

QString WithoutLogIns(const QString& text) {
  // Up to the last "@" before the address's path: a decoded password may hold
  // blanks and other delimiters.
  static const QRegularExpression kLogIn(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#]*@"));
  QString redacted = text;
  return redacted.replace(kLogIn, QStringLiteral("\\1***@"));
}

LogInRedaction::LogInRedaction() : previous_(qInstallMessageHandler(Redacting)) {
  gForward = previous_;
}

LogInRedaction::~LogInRedaction() {
  qInstallMessageHandler(previous_);
  gForward = nullptr;
}

}  // namespace tresoria
