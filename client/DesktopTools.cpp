#include "client/DesktopTools.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

namespace tresoria {

namespace {

// A mail program kept in the foreground keeps its helper running; the pointer
// does not wait for that.
constexpr std::chrono::seconds kBusyAtMost{10};

}  // namespace

bool StartDesktopTool(QObject* owner, const QString& program, const QStringList& arguments,
                      const std::function<void()>& failed) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) {
    return false;
  }
  auto process = std::make_unique<QProcess>(owner);
  QProcess* started = process.get();
  // A helper may take seconds to bring a program up, or to find none: the
  // pointer says so meanwhile, while the window answers as ever.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const auto busy = std::make_shared<bool>(true);
  const auto endBusy = [busy] {
    if (std::exchange(*busy, false)) {
      QApplication::restoreOverrideCursor();
    }
  };
  QObject::connect(started, &QObject::destroyed, endBusy);
  QTimer::singleShot(kBusyAtMost, started, endBusy);
  started->setStandardInputFile(QProcess::nullDevice());
  started->setStandardOutputFile(QProcess::nullDevice());
  started->setStandardErrorFile(QProcess::nullDevice());
  const auto fail = [failed] {
    if (failed) {
      failed();
    }
  };
  QObject::connect(started, &QProcess::errorOccurred, owner,
                   [started, fail, endBusy](QProcess::ProcessError error) {
                     if (error == QProcess::FailedToStart) {
                       endBusy();
                       fail();
                       started->deleteLater();
                     }
                   });
  QObject::connect(started, &QProcess::finished, owner,
                   [started, fail, endBusy](int code, QProcess::ExitStatus status) {
                     endBusy();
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
