/*
 * Runs a blocking transfer job on a worker thread while a modal progress window shows bytes moved,
 * the rate and a Cancel button, refreshed every 50 ms from a shared TransferProgress. Cancel only
 * sets a flag there. The worker stores its TransferResult, raises an atomic flag and posts a
 * wake-up. The caller's nested event loop then quits and joins the thread. The second Run adapts
 * work that returns false on cancel and throws Error into the same result form.
 */
#include "client/TransferDialog.h"

#include "common/Error.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

namespace tresoria {

namespace {

QString Mebibytes(std::int64_t bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// The rate is bytes per second from the elapsed milliseconds: 10485760 bytes after 2000 ms give
// 5242880, shown as "5.0 MiB/s". At 0 ms no rate is shown, which also avoids dividing by zero.
QString ProgressText(std::int64_t done, std::optional<std::int64_t> total, qint64 elapsedMs) {
  const QString rate =
      elapsedMs > 0 ? Mebibytes(done * 1000 / elapsedMs) + QStringLiteral(" MiB/s") : QString();
  const QString moved = total
                            ? QStringLiteral("%1 of %2 MiB").arg(Mebibytes(done), Mebibytes(*total))
                            : QStringLiteral("%1 MiB").arg(Mebibytes(done));
  return rate.isEmpty() ? moved : moved + QStringLiteral(" (") + rate + QLatin1Char(')');
}

}  // namespace

TransferResult TransferDialog::Run(QWidget* parent, const QString& caption,
                                   std::optional<std::int64_t> totalBytes,
                                   TransferProgress& progress,
                                   const std::function<TransferResult()>& work) {
  TransferResult result;
  std::atomic_bool finished = false;
  QEventLoop loop;
  // The worker captures locals by reference, which holds only because Run joins it before
  // returning.
  std::thread worker([&] {
    try {
      result = work();
    } catch (const std::exception& error) {
      // Any std::exception from work becomes a Failed result instead of escaping the thread, which
      // would end the program.
      result = {TransferOutcome::Failed, QString::fromUtf8(error.what()), {}};
    }
    finished = true;
    // Wakes the window at once rather than at its next tick.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  QProgressDialog dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoReset(false);
  dialog.setAutoClose(false);
  dialog.setMinimumDuration(0);
  dialog.setMinimumWidth(420);
  // Kibibytes keep a file of several GiB within the bar's range.
  dialog.setRange(0, totalBytes ? static_cast<int>(*totalBytes / 1024) : 0);
  dialog.setLabelText(caption);
  // The window stays up, saying so, until the transfer has really stopped.
  QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, &QProgressDialog::cancel);
  QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&progress, &dialog] {
    // This is only a request: the worker must notice the flag and return before the window goes.
    progress.cancel = true;
    dialog.setLabelText(QStringLiteral("Cancelling..."));
  });

  QElapsedTimer elapsed;
  elapsed.start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (finished) {
      loop.quit();
      return;
    }
    const std::int64_t done = progress.done;
    if (totalBytes) {
      dialog.setValue(static_cast<int>(done / 1024));
    }
    // A step that moves no bytes (a log-in, a merge) shows its caption alone.
    if (!progress.cancel && (done > 0 || totalBytes)) {
      dialog.setLabelText(caption + QLatin1Char('\n') +
                          ProgressText(done, totalBytes, elapsed.elapsed()));
    }
  });
  tick.start(50);
  dialog.show();
  // exec is skipped when the work has already ended. Once running, the loop ends on the worker's
  // queued quit or on the next tick that sees finished.
  if (!finished) {
    loop.exec();
  }
  // Joining before returning keeps result, progress and the loop alive for the worker's
  // references.
  worker.join();
  return result;
}

TransferResult TransferDialog::Run(QWidget* parent, const QString& caption,
                                   std::optional<std::int64_t> totalBytes,
                                   const std::function<bool(TransferProgress&)>& work) {
  TransferProgress progress;
  // progress lives in this frame, which outlives the worker because the inner Run joins it.
  return Run(parent, caption, totalBytes, progress, [&]() -> TransferResult {
    try {
      // An exception other than Error passes on to the inner Run, which reports any std::exception
      // as Failed with its what() text.
      if (!work(progress)) {
        return {TransferOutcome::Cancelled, {}, {}};
      }
    } catch (const Error& error) {
      return {TransferOutcome::Failed, error.text(), {}};
    }
    return {TransferOutcome::Done, {}, {}};
  });
}

}  // namespace tresoria
