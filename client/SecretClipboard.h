#pragma once

// A secret on the clipboard for a short while: marked so that clipboard
// managers keep no history of it, and taken off again after a delay, when the
// program ends or when it locks; but only while the clipboard still holds it,
// so that whatever the user copied since stays.

#include "common/Clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace tresoria {

class SecretClipboard final : public QObject {
  Q_OBJECT

 public:
  // `delay` 0 keeps the secret until the program ends or locks.
  explicit SecretClipboard(std::chrono::milliseconds delay, const Clock& clock = Clock::System(),
                           QObject* parent = nullptr);
  // Takes the secret off, if the clipboard still holds it.
  ~SecretClipboard() override;

  // The delay in the settings ("Clipboard/ClearSeconds", 20 by default).
  static std::chrono::milliseconds DelayFromSettings();

  // An empty secret leaves the clipboard as it is.
  void copy(const QString& secret);
  // Takes the secret off now, if the clipboard still holds it.
  void clear();
  // What the ticker does each second: counts down, and takes the secret off
  // once its time is up.
  void checkDeadline();

 signals:
  // Every second while a secret waits: the seconds left; 0 once it is gone.
  void countdown(int secondsLeft);

 private:
  bool clipboardStillHoldsIt() const;
  int secondsLeft() const;

  std::chrono::milliseconds delay_;
  const Clock& clock_;
  QString copied_;
  std::chrono::steady_clock::time_point deadline_;
  QTimer ticker_;
};

}  // namespace tresoria
