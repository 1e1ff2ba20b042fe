#pragma once

// A desktop helper program (xdg-open, xdg-email) this machine may lack, stood in
// for by a script first on PATH that notes its arguments and ends with the
// status the test sets. The real PATH comes back when the stand-in goes.

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria::test {

class StandInTool {
 public:
  explicit StandInTool(const QString& name) : name_(name), path_(qgetenv("PATH")) {
    EXPECT_TRUE(bin_.isValid());
    QFile script(bin_.filePath(name));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // Arguments end with NUL: a mail body holds line breaks. The file appears
    // whole, under its name only once written.
    script.write(
        "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.part\"\nmv \"$0.part\" \"$0.args\"\n"
        "exit \"$(cat \"$0.status\")\"\n");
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
