#pragma once

#include <QToolButton>

#include <initializer_list>
#include <vector>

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

// The eye button beside masked fields of an editor: a click shows them, the
// next masks them again.
class RevealToggle final : public QToolButton {
  Q_OBJECT

 public:
  explicit RevealToggle(QWidget* parent = nullptr);
  void reveal(std::initializer_list<QLineEdit*> fields);
  // For each showing of the editor: the fields masked and the button up when
  // they hold secrets; shown as they are, without the button, when not.
  void startMasked(bool secret);

 private:
  std::vector<QLineEdit*> fields_;
};

// A password field: masked and limited to `maxLength` characters.
void SetUpMaskedField(QLineEdit& field, int maxLength);

}  // namespace tresoria
