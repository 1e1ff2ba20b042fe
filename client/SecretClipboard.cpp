/*
 * Puts a secret on the system clipboard with a password-manager hint, remembers it in copied_,
 * and, when a delay is set, starts a ticker that calls checkDeadline() until the deadline passes.
 * Each tick and each clear first checks that the clipboard still carries both the hint and the
 * same text, so it is cleared only while it holds this object's copy. The countdown signal reports
 * the seconds left, and 0 once the copy is gone or abandoned.
 */
#include "client/SecretClipboard.h"
#include "client/core/Settings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

namespace tresoria {

namespace {

// Read by the desktop's clipboard managers, which then keep no copy.
constexpr auto kSecretHint = "x-kde-passwordManagerHint";

}  // namespace

SecretClipboard::SecretClipboard(std::chrono::milliseconds delay, const Clock& clock,
                                 QObject* parent)
    : QObject(parent), delay_(delay), clock_(clock) {
  // A second between ticks, or the whole delay when shorter.
  ticker_.setInterval(delay_.count() > 0
                          ? std::min<std::chrono::milliseconds>(delay_, std::chrono::seconds(1))
                          : std::chrono::seconds(1));
  connect(&ticker_, &QTimer::timeout, this, &SecretClipboard::checkDeadline);
}

SecretClipboard::~SecretClipboard() {
  clear();
}

std::chrono::milliseconds SecretClipboard::DelayFromSettings() {
  const int seconds = Settings().integer(Setting::ClipboardClearSeconds);
  // A negative setting counts as 0, which keeps the secret until the program ends or locks.
  return std::chrono::seconds(std::max(seconds, 0));
}

void SecretClipboard::copy(const QString& secret) {
  if (secret.isEmpty()) {
    return;  // nothing to copy: what the clipboard holds stays
  }
  auto data = std::make_unique<QMimeData>();
  data->setText(secret);
  data->setData(QString::fromLatin1(kSecretHint), QByteArrayLiteral("secret"));
  QGuiApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
  copied_ = secret;
  if (delay_.count() > 0) {
    deadline_ = clock_.steadyNow() + delay_;
    ticker_.start();
    emit countdown(secondsLeft());
  }
}

void SecretClipboard::clear() {
  ticker_.stop();
  if (copied_.isEmpty()) {
    return;
  }
  if (clipboardStillHoldsIt()) {
    QGuiApplication::clipboard()->clear();
  }
  // Overwrites the held characters before the string is released.
  copied_.fill(QChar());
  copied_.clear();
  emit countdown(0);
}

int SecretClipboard::secondsLeft() const {
  // Rounds up, so 1.2 s left reports 2, and the clipboard is cleared only once no part of a second
  // remains.
  const auto left = std::chrono::ceil<std::chrono::seconds>(deadline_ - clock_.steadyNow()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

void SecretClipboard::checkDeadline() {
  if (!clipboardStillHoldsIt()) {
    // The user copied something else: nothing of ours to take off.
    ticker_.stop();
    copied_.clear();
    emit countdown(0);
    return;
  }
  const int left = secondsLeft();
  if (left == 0) {
    clear();
    return;
  }
  emit countdown(left);
}

bool SecretClipboard::clipboardStillHoldsIt() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasFormat(QString::fromLatin1(kSecretHint)) &&
         data->text() == copied_;
}

}  // namespace tresoria
