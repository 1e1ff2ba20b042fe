#pragma once

// Small pieces that several windows of the client share.

class QPlainTextEdit;
class QWidget;

namespace tresoria {

// Moves a window so that it stands centred over its owner.
void CentreOver(QWidget& window, const QWidget& owner);

// Refuses typing past `limit` characters in a memo; `limit` is read at each
// change, so its owner may raise it for a longer stored text.
void LimitTyping(QPlainTextEdit& memo, const int& limit);

}  // namespace tresoria
