#pragma once

// A desktop helper program (xdg-open, xdg-email) this machine may lack, stood in
// for by a script first on PATH that notes its arguments and ends with the
// status the test sets. The real PATH comes back when the stand-in goes.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace tresoria::test {

class StandInTool {
 public:
  explicit StandInTool(const QString& name) : name_(name), path_(qgetenv("PATH")) {
    EXPECT_TRUE(bin_.isValid());
    QFile script(bin_.filePath(name));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // Arguments end with NUL: a mail body holds line breaks. The file appears
    // whole, under its name only once written. Nothing is looked up on PATH,
    // which a test may have emptied.
    // A failing run complains on its standard error, naming what it was
    // given, as the real helpers do.
    script.write(
        "#!/bin/sh\nread -r status < \"$0.status\"\n"
        "[ \"$status\" = 0 ] || echo \"${0##*/}: no method available for opening '$*'\" >&2\n"
        "printf '%s\\0' \"$@\" > \"$0.part\"\n/bin/mv \"$0.part\" \"$0.args\"\n"
        "exit \"$status\"\n");
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    script.close();
    setStatus(0);
    qputenv("PATH", QFile::encodeName(bin_.path()) + ':' + path_);
  }
  ~StandInTool() { qputenv("PATH", path_); }
  StandInTool(const StandInTool&) = delete;
  StandInTool& operator=(const StandInTool&) = delete;

  void setStatus(int status) {
    QFile file(bin_.filePath(name_ + QStringLiteral(".status")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(status));
  }

  // Leaves PATH with nothing on it, as on a machine without the program.
  void remove() {
    QFile::remove(bin_.filePath(name_));
    qputenv("PATH", QFile::encodeName(bin_.path()));
  }

  // The folder the stand-in lies in.
  QString folder() const { return bin_.path(); }

  // Forgets the last run.
  void reset() { QFile::remove(argumentsFile()); }

  bool ran() const { return QFile::exists(argumentsFile()); }

  // Helper programs the client started that have not been seen to end. Right
  // after an action, without the event loop, one it started is still counted:
  // so zero says that it started none.
  static int running() {
    QList<QProcess*> processes = qApp->findChildren<QProcess*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
      processes << window->findChildren<QProcess*>();
    }
    return static_cast<int>(std::count_if(processes.cbegin(), processes.cend(), [](auto* process) {
      return process->state() != QProcess::NotRunning;
    }));
  }
  // What the last run was given; empty before any run.
  QStringList arguments() const {
    QFile file(argumentsFile());
    if (!file.open(QIODevice::ReadOnly)) {
      return {};
    }
    QByteArray all = file.readAll();
    all.chop(1);  // the last argument's NUL
    QStringList arguments;
    for (const QByteArray& argument : all.split('\0')) {
      arguments << QString::fromUtf8(argument);
    }
    return arguments;
  }

 private:
  QString argumentsFile() const { return bin_.filePath(name_ + QStringLiteral(".args")); }

  QString name_;
  QByteArray path_;
  QTemporaryDir bin_;
};

}  // namespace tresoria::test
