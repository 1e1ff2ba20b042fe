/*
 * Two eye buttons for masked line edits. RevealButton turns its own mouse press and release into
 * signals that show a field and then mask it again, so the text is visible only while the button
 * is held. RevealToggle is checkable and switches every field it was given on each toggle.
 * SetUpMaskedField prepares such a field masked. A RevealToggle must get its fields through
 * reveal() before startMasked() or a toggle can reach them.
 */
#include "client/RevealButton.h"

#include "client/Icons.h"

#include <QLineEdit>

namespace tresoria {

RevealButton::RevealButton(QWidget* parent) : QToolButton(parent) {
  setIcon(TresoriaIcon(Icon::View));
  setFocusPolicy(Qt::TabFocus);
}

void RevealButton::reveal(QLineEdit& field) {
  // The field is the context object of both connections, so they are dropped when the field is
  // destroyed and the lambdas never touch a dead field.
  connect(this, &RevealButton::mouseDown, &field,
          [&field] { field.setEchoMode(QLineEdit::Normal); });
  connect(this, &RevealButton::mouseUp, &field,
          [&field] { field.setEchoMode(QLineEdit::Password); });
}

void RevealButton::mousePressEvent(QMouseEvent* event) {
  QToolButton::mousePressEvent(event);
  // Emitted after the base handler, so the button's own pressed state is already set when the
  // field is shown.
  emit mouseDown();
}

void RevealButton::mouseReleaseEvent(QMouseEvent* event) {
  QToolButton::mouseReleaseEvent(event);
  emit mouseUp();
}

RevealToggle::RevealToggle(QWidget* parent) : QToolButton(parent) {
  setIcon(TresoriaIcon(Icon::View));
  setToolTip(QStringLiteral("Show"));
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QToolButton::toggled, this, [this](bool shown) {
    for (QLineEdit* field : fields_) {
      field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    }
  });
}

void RevealToggle::reveal(std::initializer_list<QLineEdit*> fields) {
  // Replaces any fields given before, so a second call rebinds the eye rather than adding to it.
  fields_.assign(fields);
}

void RevealToggle::startMasked(bool secret) {
  setChecked(false);
  setVisible(secret);
  for (QLineEdit* field : fields_) {
    // Unlike a toggle, this sets the echo mode directly, because setChecked(false) emits nothing
    // when the button was already up.
    field->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
  }
}

void SetUpMaskedField(QLineEdit& field, int maxLength) {
  field.setMaxLength(maxLength);
  field.setEchoMode(QLineEdit::Password);  // the looks mask with "*"
}

}  // namespace tresoria
