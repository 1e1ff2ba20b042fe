#pragma once

// tresoria-cli run as a separate process, as a script or a person runs it.
// Needs TRESORIA_CLI, the program's path, defined by the test program.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

#include <signal.h>
#include <unistd.h>

namespace tresoria::test {

struct CliRun {
  int status = -1;  // -1: the program did not end by itself
  QString out;
  QString err;
};

inline std::ostream& operator<<(std::ostream& os, const CliRun& run) {
  return os << "status " << run.status << ", out \"" << run.out.toStdString() << "\", err \""
            << run.err.toStdString() << '"';
}

// Runs the program with exactly `arguments`, `input` on its standard input.
// `inChild` runs in the child before the program starts, e.g. to set a limit.
inline CliRun RunCliWith(const QStringList& arguments, const QByteArray& input,
                         const std::function<void()>& inChild) {
  QProcess process;
  process.setProgram(QStringLiteral(TRESORIA_CLI));
  process.setArguments(arguments);
  if (inChild) {
    process.setChildProcessModifier(inChild);
  }
  process.start();
  if (!process.waitForStarted()) {
    return {};
  }
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(90'000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  CliRun run;
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// `detached` runs it without a controlling terminal.
inline CliRun RunCli(const QStringList& arguments, const QByteArray& input = {},
                     bool detached = false) {
  return RunCliWith(arguments, input,
                    detached ? std::function<void()>([] { ::setsid(); }) : std::function<void()>());
}

// The command on the wallet in `dataDir` with `password` as standard input's first line.
inline CliRun RunCliOn(const QString& dataDir, const QStringList& command,
                       const QByteArray& password = "pw\n") {
  return RunCli(
      QStringList{QStringLiteral("--data-dir"), dataDir, QStringLiteral("--password-stdin")} +
          command,
      password);
}

// A run of tresoria-cli on `dataDir`, with "pw" as the master password on
// standard input, that the test may watch, stop or kill while it runs.
// `inChild` runs in the child before the program starts.
class RunningCli {
 public:
  RunningCli(const QString& dataDir, const QStringList& command,
             const std::function<void()>& inChild = {}) {
    process_.setProgram(QStringLiteral(TRESORIA_CLI));
    process_.setArguments(
        QStringList{QStringLiteral("--data-dir"), dataDir, QStringLiteral("--password-stdin")} +
        command);
    if (inChild) {
      process_.setChildProcessModifier(inChild);
    }
    process_.start();
    process_.write("pw\n");
    process_.closeWriteChannel();
    process_.waitForBytesWritten();  // the test's next wait may run no event loop
  }
  ~RunningCli() {
    process_.kill();
    process_.waitForFinished();
  }
  RunningCli(const RunningCli&) = delete;
  RunningCli& operator=(const RunningCli&) = delete;

  bool running() const { return process_.state() == QProcess::Running; }
  void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
  // Gives the program a moment; true once it has ended.
  bool ended(int milliseconds = 1) { return process_.waitForFinished(milliseconds); }
  bool killed() const { return process_.exitStatus() == QProcess::CrashExit; }
  int status() const { return process_.exitCode(); }
  QString out() { return QString::fromUtf8(process_.readAllStandardOutput()); }
  QString err() { return QString::fromUtf8(process_.readAllStandardError()); }

 private:
  QProcess process_;
};

}  // namespace tresoria::test
