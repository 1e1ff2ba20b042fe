#include "RevealButton.h"

#include "Icons.h"

#include <QLineEdit>

namespace tresoria {

RevealButton::RevealButton(QWidget* parent) : QToolButton(parent) {
  setIcon(TresoriaIcon(Icon::View));
  setFocusPolicy(Qt::TabFocus);
}

void RevealButton::reveal(QLineEdit& field) {
  connect(this, &RevealButton::mouseDown, &field,
          [&field] { field.setEchoMode(QLineEdit::Normal); });
  connect(this, &RevealButton::mouseUp, &field,
          [&field] { field.setEchoMode(QLineEdit::Password); });
}

void RevealButton::mousePressEvent(QMouseEvent* event) {
  QToolButton::mousePressEvent(event);
  emit mouseDown();
}

void RevealButton::mouseReleaseEvent(QMouseEvent* event) {
  QToolButton::mouseReleaseEvent(event);
  emit mouseUp();
}

void SetUpMaskedField(QLineEdit& field, int maxLength) {
  field.setMaxLength(maxLength);
  field.setEchoMode(QLineEdit::Password);  // the looks mask with "*"
}

}  // namespace tresoria
