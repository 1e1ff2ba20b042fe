#pragma once

// Help with a password field: a button that fills it with a new password, and
// a label that tells how hard the typed one is to guess.

#include "client/core/PasswordGenerator.h"
#include "client/core/PasswordStrength.h"

#include <QLabel>
#include <QStringList>
#include <QToolButton>

#include <functional>

class QLineEdit;

namespace tresoria {

// Fills a password field, and its confirmation, with a new password made with
// the generator's settings.
class GenerateButton final : public QToolButton {
  Q_OBJECT

 public:
  explicit GenerateButton(QWidget* parent = nullptr);
  void fills(QLineEdit& field, QLineEdit* confirm = nullptr);

 signals:
  // The fields hold a new password.
  void generated();
};

// "Strength: Fair" under a password field, empty while the field is.
class StrengthLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit StrengthLabel(QWidget* parent = nullptr);
  // `userWords` gives the words an attacker knows of the owner, read anew on
  // every change.
  void watch(QLineEdit& field, std::function<QStringList()> userWords = {});

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rate(const QString& password, const QStringList& userWords);
  void fitWidestVerdict();
};

}  // namespace tresoria
