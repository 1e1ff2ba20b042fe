#pragma once

// The item viewer: shows a text read-only. The caller fills MemoView and shows it.

#include "ClientContext.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tresoria {

class TFrmView final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmView(ClientContext& context);

  // Controls are members declared parents first (see TFrmPasswordMain).
  QVBoxLayout Layout{this};
  QPlainTextEdit MemoView;
  QToolButton SpeedButton1;

  // Replaces the text and shows the viewer modally.
  void ShowText(const QString& text);
  void SpeedButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ClientContext& context_;
};

}  // namespace tresoria
