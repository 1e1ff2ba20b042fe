/*
 * A modal read-only text viewer. The constructor stacks the wrapping text area, which takes all
 * spare height, above a full-width exit button wired to SpeedButton1Click. ShowText replaces the
 * text, then blocks in exec() until that button closes the dialog. showEvent centres the dialog
 * over the main window on each showing that IsOwnShowing accepts.
 */
#include "UView.h"

#include "FormHelpers.h"
#include "Icons.h"

#include <QShowEvent>

namespace tresoria {

TFrmView::TFrmView(ClientContext& context) : context_(context) {
  setWindowTitle(QStringLiteral("View"));
  resize(942, 651);
  MemoView.setReadOnly(true);
  MemoView.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MemoView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetUpIconButton(SpeedButton1, Icon::Exit, QString(), ButtonWidth::Fill);
  Layout.setContentsMargins(0, 0, 0, 1);
  Layout.addWidget(&MemoView, 1);
  Layout.addWidget(&SpeedButton1);
  connect(&SpeedButton1, &QToolButton::clicked, this, &TFrmView::SpeedButton1Click);
}

void TFrmView::ShowText(const QString& text) {
  MemoView.setPlainText(text);
  exec();
}

void TFrmView::SpeedButton1Click() {
  close();
}

void TFrmView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The base handler runs first; the filter passes only showings the helper counts as the dialog's
  // own, so only those re-centre it.
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, *context_.forms.mainWindow);
  }
}

}  // namespace tresoria
