#pragma once

// A secret on the clipboard for a short while: marked so that clipboard
// managers keep no history of it, and taken off again after a delay, when the
// program ends or when it locks; but only while the clipboard still holds it,
// so that whatever the user copied since stays.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace tresoria {

class SecretClipboard final : public QObject {
  Q_OBJECT

 public:
  // `delay` 0 keeps the secret until the program ends or locks.
  explicit SecretClipboard(std::chrono::milliseconds delay, QObject* parent = nullptr);
  // Takes the secret off, if the clipboard still holds it.
  ~SecretClipboard() override;

  // The delay in the settings ("Clipboard/ClearSeconds", 20 by default).
  static std::chrono::milliseconds DelayFromSettings();

  // An empty secret leaves the clipboard as it is.
  void copy(const QString& secret);
  // Takes the secret off now, if the clipboard still holds it.
  void clear();

 signals:
  // Every second while a secret waits: the seconds left; 0 once it is gone.
  void countdown(int secondsLeft);

 private:
  void tick();
  bool clipboardStillHoldsIt() const;

  std::chrono::milliseconds delay_;
  QString copied_;
  QDateTime deadline_;
  QTimer ticker_;
};

}  // namespace tresoria
