/*
 * Implements the two password helpers. GenerateButton ties its click to writing one generated
 * password into a field and, when given, its confirmation, then emits generated. StrengthLabel
 * follows a field's text, rates each new value against the given user words, and keeps a minimum
 * width fitted to the widest verdict so its changing text does not move its neighbours.
 */
#include "client/PasswordAssist.h"

#include <QEvent>
#include <QLineEdit>

namespace tresoria {

GenerateButton::GenerateButton(QWidget* parent) : QToolButton(parent) {
  setText(QStringLiteral("Generate"));
  setToolTip(QStringLiteral("A new random password"));
  // Only Tab gives the button focus; a mouse click leaves focus in the field.
  setFocusPolicy(Qt::TabFocus);
}

void GenerateButton::fills(QLineEdit& field, QLineEdit* confirm) {
  connect(this, &QToolButton::clicked, &field, [this, &field, confirm] {
    // The settings are read at each click, so a change to the generator's settings applies to the
    // next password.
    const QString password = GeneratePassword(GeneratorSettings::FromSettings());
    field.setText(password);
    if (confirm != nullptr) {
      confirm->setText(password);
    }
    emit generated();
  });
}

StrengthLabel::StrengthLabel(QWidget* parent) : QLabel(parent) {
  // The width depends on the font, so it is fitted here and again whenever the font changes.
  fitWidestVerdict();
}

void StrengthLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    fitWidestVerdict();
  }
}

// As wide as the widest verdict, so the fields beside it keep their place.
void StrengthLabel::fitWidestVerdict() {
  setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Strength: ") +
                                                  StrengthText(Strength::VeryStrong)));
}

void StrengthLabel::watch(QLineEdit& field, std::function<QStringList()> userWords) {
  connect(&field, &QLineEdit::textChanged, this,
          [this, userWords = std::move(userWords)](const QString& password) {
            // An empty userWords function means no user words instead of a call to it.
            rate(password, userWords ? userWords() : QStringList());
          });
}

void StrengthLabel::rate(const QString& password, const QStringList& userWords) {
  // An empty field clears the label instead of being rated.
  setText(password.isEmpty()
              ? QString()
              : QStringLiteral("Strength: ") + StrengthText(EstimateStrength(password, userWords)));
}

}  // namespace tresoria
