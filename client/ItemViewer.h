#pragma once

// The item viewer: shows a text read-only. The caller fills textView and shows it.

#include "client/ClientContext.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tresoria {

class ItemViewer final : public QDialog {
  Q_OBJECT

 public:
  explicit ItemViewer(ClientContext& context);

  // Replaces the text and shows the viewer modally.
  void showText(const QString& text);
  void closeViewer();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Controls are members declared parents first (see MainWindow).
  QVBoxLayout layout{this};
  QPlainTextEdit textView;
  QToolButton closeButton;

  ClientContext& context_;
};

}  // namespace tresoria
