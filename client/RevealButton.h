#pragma once

#include <QToolButton>

class QLineEdit;

namespace tresoria {

// The eye button beside a masked field: the text shows while the mouse button is
// held down on it and is masked again on release.
class RevealButton final : public QToolButton {
  Q_OBJECT

 public:
  explicit RevealButton(QWidget* parent = nullptr);
  void reveal(QLineEdit& field);

 signals:
  // Unlike pressed()/released(), only the mouse sends these, and mouseUp()
  // comes after clicked(), so a mouse click ends masked.
  void mouseDown();
  void mouseUp();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A password field: masked and limited to `maxLength` characters.
void SetUpMaskedField(QLineEdit& field, int maxLength);

}  // namespace tresoria
