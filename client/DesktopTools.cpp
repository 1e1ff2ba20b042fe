#include "DesktopTools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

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
  started->setStandardInputFile(QProcess::nullDevice());
  started->setStandardOutputFile(QProcess::nullDevice());
  started->setStandardErrorFile(QProcess::nullDevice());
  const auto fail = [failed] {
    if (failed) {
      failed();
    }
  };
  QObject::connect(started, &QProcess::errorOccurred, owner,
                   [started, fail](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart) {
                       fail();
                       started->deleteLater();
                     }
                   });
  QObject::connect(started, &QProcess::finished, owner,
                   [started, fail](int code, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || code != 0) {
                       fail();
                     }
                     started->deleteLater();
                   });
  started->start(path, arguments);
  process.release();  // the owner's child until it ends
  return true;
}

bool OpenWithDesktop(QObject* owner, const QUrl& url, const std::function<void()>& failed) {
  return StartDesktopTool(owner, QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)},
                          failed);
}

}  // namespace tresoria
