#include "FormHelpers.h"

#include <QPlainTextEdit>

namespace tresoria {

void CentreOver(QWidget& window, const QWidget& owner) {
  QRect frame = window.frameGeometry();
  frame.moveCenter(owner.frameGeometry().center());
  window.move(frame.topLeft());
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
