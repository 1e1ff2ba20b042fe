#include "FormHelpers.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace tresoria {

void CentreOver(QWidget& window, const QWidget& owner) {
  QRect frame = window.frameGeometry();
  frame.moveCenter(owner.frameGeometry().center());
  window.move(frame.topLeft());
}

void ShowWhole(QLineEdit& edit, const QString& text, int limit) {
  edit.setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
  edit.setText(text);
}

void LimitTyping(QPlainTextEdit& memo, const int& limit) {
  QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [&memo, &limit] {
    const QString text = memo.toPlainText();
    if (text.size() > limit) {
      const QSignalBlocker blocker(memo);
      memo.setPlainText(text.left(limit));
      memo.moveCursor(QTextCursor::End);
    }
  });
}

}  // namespace tresoria
