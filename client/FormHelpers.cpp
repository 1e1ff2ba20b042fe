/*
 * Implements the client's shared window helpers. A key filter hands Ctrl+C from item views to the
 * window, and a dynamic property marks a show that follows a lock. Smaller helpers set tab order,
 * object names and centring. Two helpers show a stored text whole past its typing limit;
 * LimitedMemo records each document change so that dropExcess trims only the newest insertion.
 */
#include "client/FormHelpers.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace tresoria {

namespace {

class CopyKeyFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      // Filtering KeyPress as well keeps the view's own key handler from copying the cell.
      event->ignore();  // not the view's: a shortcut of the window may take it
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

namespace {

constexpr auto kShownAfterLock = "tresoriaShownAfterLock";

}  // namespace

bool IsOwnShowing(const QWidget& window, const QShowEvent& event) {
  return !event.spontaneous() && !window.property(kShownAfterLock).toBool();
}

void HideForLock(QWidget& window) {
  // QWidget's own: a dialog's would end the loop of its exec().
  window.QWidget::setVisible(false);
}

void ShowAfterLock(QWidget& window) {
  // The property is set only while setVisible runs, so the show event sent inside it makes
  // IsOwnShowing false; clearing it afterwards lets later showings count as the window's own
  // again.
  window.setProperty(kShownAfterLock, true);
  window.QWidget::setVisible(true);
  window.setProperty(kShownAfterLock, false);
}

void LeaveCopyToTheWindow(QAbstractItemView& view) {
  view.installEventFilter(std::make_unique<CopyKeyFilter>(&view).release());  // owned by the view
}

void SetTabChain(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* widget : widgets) {
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, widget);
    }
    previous = widget;
  }
}

void NameControls(std::initializer_list<std::pair<QObject*, const char*>> controls) {
  for (const auto& [control, name] : controls) {
    control->setObjectName(QString::fromLatin1(name));
  }
}

void CentreOver(QWidget& window, const QWidget& owner) {
  QRect frame = window.frameGeometry();
  frame.moveCenter(owner.frameGeometry().center());
  window.move(frame.topLeft());
}

void ShowWhole(QLineEdit& edit, const QString& text, int limit) {
  // With a limit of 50 and an 80-character stored text, the field allows 80, so nothing is cut;
  // typing cannot grow it past 80.
  edit.setMaxLength(std::max<int>(limit, static_cast<int>(text.size())));
  edit.setText(text);
}

LimitedMemo::LimitedMemo(int limit) : limit_(limit), allowed_(limit) {
  // Where the last change put new text, so only that is cut back.
  connect(document(), &QTextDocument::contentsChange, this, [this](int at, int, int added) {
    lastInsertEnd_ = at + added;
    lastInserted_ = added;
  });
  connect(this, &QPlainTextEdit::textChanged, this, &LimitedMemo::dropExcess);
}

void LimitedMemo::showWhole(const QString& text) {
  allowed_ = std::max<int>(limit_, static_cast<int>(text.size()));
  setPlainText(text);
}

void LimitedMemo::dropExcess() {
  const int length = document()->characterCount() - 1;  // without the closing separator
  // Only newly inserted characters are cut. With 500 allowed and a 10-character paste ending at
  // 300 that brings the length to 503, excess is 3, and characters 297 to 300 are removed. The
  // removal fires textChanged again, but lastInserted_ is then 0, so it returns.
  const int excess = std::min(length - allowed_, lastInserted_);
  if (excess <= 0) {
    return;
  }
  lastInserted_ = 0;
  const int end = std::min(lastInsertEnd_, length);
  QTextCursor cursor(document());
  cursor.setPosition(end - excess);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

}  // namespace tresoria
