#pragma once

// Small pieces that several windows of the client share.

class QLineEdit;
class QPlainTextEdit;
class QString;
class QWidget;

namespace tresoria {

// Moves a window so that it stands centred over its owner.
void CentreOver(QWidget& window, const QWidget& owner);

// Shows a stored text in a field limited to `limit` characters. The limit
// restricts typing only: a longer stored text is shown whole and kept.
void ShowWhole(QLineEdit& edit, const QString& text, int limit);

// Refuses typing past `limit` characters in a memo; `limit` is read at each
// change, so its owner may raise it for a longer stored text.
void LimitTyping(QPlainTextEdit& memo, const int& limit);

}  // namespace tresoria
