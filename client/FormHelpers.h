#pragma once

// Small pieces that several windows of the client share.

#include <QPlainTextEdit>

#include <initializer_list>
#include <utility>

class QAbstractItemView;
class QLineEdit;
class QObject;
class QShowEvent;
class QString;
class QWidget;

namespace tresoria {

// Ctrl+C in `view` no longer copies the current cell's text as it is: the key
// is left to the window's Copy Password, which marks the secret for clipboard
// managers and takes it off again.
void LeaveCopyToTheWindow(QAbstractItemView& view);

// Whether a show event is the window's own showing, which its show handler
// prepares: not the desktop's (a restore from minimised) and not the return
// after a lock, which must find every field as it was left.
bool IsOwnShowing(const QWidget& window, const QShowEvent& event);

// Hides a window for a lock and shows it again after, without ending a modal
// window's loop and without its show handler.
void HideForLock(QWidget& window);
void ShowAfterLock(QWidget& window);

// Tab moves through `widgets` in this order; the rest of the window's chain
// keeps its order around them. All of them must already be in one window.
void SetTabChain(std::initializer_list<QWidget*> widgets);

// Tests find the windows' private controls by object name: each control gets
// its member's name.
void NameControls(std::initializer_list<std::pair<QObject*, const char*>> controls);

// Moves a window so that it stands centred over its owner.
void CentreOver(QWidget& window, const QWidget& owner);

// Shows a stored text in a field limited to `limit` characters. The limit
// restricts typing only: a longer stored text is shown whole and kept.
void ShowWhole(QLineEdit& edit, const QString& text, int limit);

// A memo whose input limit restricts typing only: what is typed or pasted past
// the limit is dropped, while a longer stored text is shown whole and kept.
class LimitedMemo final : public QPlainTextEdit {
 public:
  explicit LimitedMemo(int limit);

  // Replaces the text; typing may grow it up to the limit, or up to this
  // text's own length when that is longer.
  void showWhole(const QString& text);

 private:
  void dropExcess();

  int limit_;
  int allowed_;
  int lastInsertEnd_ = 0;
  int lastInserted_ = 0;
};

}  // namespace tresoria
