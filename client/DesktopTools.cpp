#include "DesktopTools.h"

#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace tresoria {

bool StartDesktopTool(QObject* owner, const QString& program, const QStringList& arguments,
                      const std::function<void()>& failed) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) {
    return false;
  }
  auto process = std::make_unique<QProcess>(owner);
  QProcess* started = process.get();
  QObject::connect(started, &QProcess::errorOccurred, owner,
                   [started, failed](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart) {
                       failed();
                       started->deleteLater();
                     }
                   });
  QObject::connect(started, &QProcess::finished, owner,
                   [started, failed](int code, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || code != 0) {
                       failed();
                     }
                     started->deleteLater();
                   });
  started->start(path, arguments);
  process.release();  // the owner's child until it ends
  return true;
}

}  // namespace tresoria
