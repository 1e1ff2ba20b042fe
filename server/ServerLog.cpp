/*
 * Formats log time stamps from the system locale and appends entries to the log file, moving the
 * file aside once it reaches its size limit.
 */
#include "server/ServerLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace tresoria::server {

QString LogTimeText(const QDateTime& localTime) {
  const QLocale locale = QLocale::system();
  const QString date = locale.toString(localTime.date(), QLocale::ShortFormat);
  // Only exactly 00:00:00.000 matches; a millisecond later, the time is written.
  if (localTime.time() == QTime(0, 0)) {
    return date;
  }
  // Removes each zone field and the spaces before it, so "HH:mm:ss t" becomes "HH:mm:ss".
  static const QRegularExpression zone(QStringLiteral("\\s*t+"));
  QString format = locale.timeFormat(QLocale::LongFormat);
  format.remove(zone);
  return date + QLatin1Char(' ') + locale.toString(localTime.time(), format.trimmed());
}

void ServerLog::rotateIfFull() {
  if (QFileInfo(path_).size() < rotateBytes_) {
    return;
  }
  const auto moved = [this](int n) { return path_ + QLatin1Char('.') + QString::number(n); };
  // With 3 kept, .3 goes, .2 becomes .3, .1 becomes .2 and the live file becomes .1, so the next
  // append starts a new file.
  QFile::remove(moved(kLogFilesKept));
  for (int n = kLogFilesKept - 1; n >= 1; --n) {
    QFile::rename(moved(n), moved(n + 1));
  }
  QFile::rename(path_, moved(1));
}

void ServerLog::WriteLog(const QString& text) noexcept {
  try {
    // The line is built before the lock, so formatting does not hold up other threads.
    const QByteArray line =
        (LogTimeText(QDateTime::currentDateTime()) + QLatin1Char('\t') + text + QLatin1Char('\n'))
            .toUtf8();
    const std::lock_guard lock(mutex_);
    rotateIfFull();
    QFile file(path_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size() &&
        file.flush()) {
      return;
    }
    journal_.WriteEventLog(QStringLiteral("Cannot write the log file \"%1\": %2. The entry: %3")
                               .arg(path_, file.errorString(), text),
                           kEventId);
  } catch (const std::exception&) {
    // Out of memory for the texts: the entry is lost, nothing else.
  }
}

}  // namespace tresoria::server
