/*
 * Reads the master password from the controlling terminal with echo off or from standard input,
 * and runs a transfer while a second thread redraws its progress. Both paths install signal
 * handlers through SignalScope, which saves the previous handlers and puts them back when the
 * scope ends. The handlers reach their data only through the globals gTerminal, gTerminalMode and
 * gCancel, which are set before the handlers are installed.
 */
#include "cli/Terminal.h"

#include "common/FileDescriptor.h"

#include <QByteArray>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tresoria::cli {

namespace {

// What a signal handler may touch: plain values set before it is installed.
int gTerminal = -1;
termios gTerminalMode{};
// Atomic so the SIGINT handler can read it while RunTransfer sets and clears it; null means there
// is no transfer to cancel.
std::atomic<std::atomic_bool*> gCancel{nullptr};

constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal while the password is typed must not leave the terminal silent.
extern "C" void RestoreEchoAndEnd(int signal) {
  // Puts back the mode saved before echo was turned off, then restores the default action and
  // raises the signal again, so the process ends as that signal normally ends it.
  tcsetattr(gTerminal, TCSAFLUSH, &gTerminalMode);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

extern "C" void CancelTransfer(int signal) {
  if (std::atomic_bool* cancel = gCancel.load()) {
    cancel->store(true);
  }
  ::signal(signal, SIG_DFL);  // a second Ctrl+C ends the program
}

// Installs `handler` for `signals` and puts the previous handlers back when it ends.
class SignalScope {
 public:
  template <std::size_t N>
  SignalScope(const std::array<int, N>& caught, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : caught) {
      Saved& saved = saved_.emplace_back();
      saved.signal = signal;
      // Each signal's old disposition is saved as it is replaced, so the destructor undoes all of
      // them, even one a handler has since reset to SIG_DFL.
      sigaction(signal, &action, &saved.action);
    }
  }
  // Not copyable, so the saved handlers are put back exactly once.
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
  ~SignalScope() {
    for (const Saved& saved : saved_) {
      sigaction(saved.signal, &saved.action, nullptr);
    }
  }

 private:
  struct Saved {
    int signal = 0;
    struct sigaction action {};
  };
  std::vector<Saved> saved_;
};

// Wipes a buffer that held a password before its memory is given back.
void Wipe(QByteArray& bytes) {
  bytes.fill('\0');
  bytes.clear();
}

QString MiB(std::int64_t bytes) {
  // 1048576 bytes per MiB, one decimal: 1572864 bytes print as "1.5".
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  return ::isatty(::fileno(stream)) == 1;
}

std::optional<QString> AskPassword(const QString& prompt) {
  // The controlling terminal rather than standard input, so the password can be asked even when
  // standard input is a pipe.
  const FileDescriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios mode{};
  if (!terminal.isOpen() || tcgetattr(terminal.get(), &mode) != 0) {
    return std::nullopt;
  }
  const QByteArray promptBytes = prompt.toUtf8();
  if (::write(terminal.get(), promptBytes.constData(), promptBytes.size()) < 0) {
    return std::nullopt;
  }
  // Set before the handlers go in, so a signal arriving at any point of the scope finds the
  // terminal and its saved mode.
  gTerminal = terminal.get();
  gTerminalMode = mode;
  QByteArray typed;
  bool ended = false;
  {
    const SignalScope restoreOnSignal(kEndingSignals, RestoreEchoAndEnd);
    termios silent = mode;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;  // the Enter still moves to the next line
    // TCSAFLUSH drops anything typed before the prompt, so it is not read as part of the password.
    tcsetattr(terminal.get(), TCSAFLUSH, &silent);
    for (;;) {
      char byte = 0;
      const ssize_t got = ::read(terminal.get(), &byte, 1);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      // End of input or a read error stops the loop; with nothing typed that gives no password,
      // but bytes already typed are still used.
      if (got <= 0) {
        ended = true;
        break;
      }
      if (byte == '\n') {
        break;
      }
      typed.append(byte);
    }
    // The saved mode goes back before the scope ends and the handlers are removed.
    tcsetattr(terminal.get(), TCSAFLUSH, &mode);
  }
  gTerminal = -1;
  if (ended && typed.isEmpty()) {
    return std::nullopt;
  }
  QString password = QString::fromUtf8(typed);
  Wipe(typed);
  return password;
}

std::optional<QString> ReadLineFromStdin() {
  std::string line;
  // Only an input with nothing left gives no password; a last line without its newline still
  // counts, and an empty line gives an empty string.
  if (!std::getline(std::cin, line) && line.empty()) {
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  QString text = QString::fromStdString(line);
  // std::string offers no wipe of its own, so its bytes are overwritten by hand.
  std::fill(line.begin(), line.end(), '\0');
  return text;
}

TransferResult RunTransfer(std::optional<std::int64_t> totalBytes, TransferProgress& progress,
                           const std::function<TransferResult()>& work, const QString& moved,
                           std::FILE* progressTo) {
  // Published before the SIGINT handler is installed and cleared before the scope removes it; the
  // handler checks for null.
  gCancel = &progress.cancel;
  const SignalScope cancelOnInterrupt(std::array{SIGINT}, CancelTransfer);
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread shower;
  bool shown = false;  // a step that moves no bytes (a log-in, a merge) leaves no line
  const auto show = [&] {
    const std::int64_t sofar = progress.done;
    if (sofar == 0 && !shown) {
      return;
    }
    shown = true;
    // With a known positive total the percent is added: 5 MiB of 20 MiB prints "5.0 of 20.0 MiB
    // (25%)"; the leading '\r' redraws the same line.
    const QString line = totalBytes && *totalBytes > 0
                             ? QStringLiteral("\r%1 %2 of %3 MiB (%4%)")
                                   .arg(moved, MiB(sofar), MiB(*totalBytes))
                                   .arg(sofar * 100 / *totalBytes)
                             : QStringLiteral("\r%1 %2 MiB").arg(moved, MiB(sofar));
    std::fputs(line.toUtf8().constData(), progressTo);
    std::fflush(progressTo);
  };
  if (progressTo != nullptr) {
    // Wakes every 200 ms to redraw, and stops once `done` is set and notified.
    shower = std::thread([&] {
      std::unique_lock lock(mutex);
      while (!finished.wait_for(lock, std::chrono::milliseconds(200), [&] { return done; })) {
        show();
      }
    });
  }
  TransferResult result;
  try {
    // The work runs on the calling thread while the other one redraws; a std::exception becomes a
    // Failed result carrying its message.
    result = work();
  } catch (const std::exception& error) {
    result = {TransferOutcome::Failed, QString::fromUtf8(error.what()), {}};
  }
  if (shower.joinable()) {
    {
      const std::lock_guard lock(mutex);
      // Set under the mutex so the waiting predicate cannot miss it.
      done = true;
    }
    finished.notify_one();
    shower.join();
    // One last redraw after the join shows the final count, and the newline then keeps that line
    // on screen.
    show();
    if (shown) {
      std::fputc('\n', progressTo);
    }
  }
  gCancel = nullptr;
  return result;
}

}  // namespace tresoria::cli
