#pragma once

// Turns SIGTERM and SIGINT (stop), SIGUSR1 (pause) and SIGUSR2 (continue) into
// Qt signals on the main thread: the handler only writes a byte to a pipe.

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace tresoria::server {

class SignalBridge : public QObject {
  Q_OBJECT

 public:
  explicit SignalBridge(QObject* parent = nullptr);
  ~SignalBridge() override;

 signals:
  void stopRequested();
  void pauseRequested();
  void continueRequested();

 private:
  void readSignal();

  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tresoria::server
