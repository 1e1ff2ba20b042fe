/*
 * A modal dialog that shows text read-only. showText puts the text into the view and blocks in
 * exec until the close button or the window closes the dialog. When the dialog's own show event
 * arrives, it centres itself over the main window, which it reaches through the shared context.
 */
#include "client/ItemViewer.h"

#include "client/FormHelpers.h"
#include "client/Icons.h"
#include "client/MainWindow.h"

#include <QShowEvent>

namespace tresoria {

ItemViewer::ItemViewer(ClientContext& context) : context_(context) {
  NameControls({{&textView, "textView"}, {&closeButton, "closeButton"}});
  setWindowTitle(QStringLiteral("View"));
  resize(942, 651);
  textView.setReadOnly(true);
  textView.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  textView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  textView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetUpIconButton(closeButton, Icon::Exit, QString(), ButtonWidth::Fill);
  layout.setContentsMargins(0, 0, 0, 1);
  layout.addWidget(&textView, 1);
  layout.addWidget(&closeButton);
  connect(&closeButton, &QToolButton::clicked, this, &ItemViewer::closeViewer);
}

void ItemViewer::showText(const QString& text) {
  textView.setPlainText(text);
  // exec returns only once the dialog has closed, so a call to showText waits until the user
  // dismisses the viewer.
  exec();
}

void ItemViewer::closeViewer() {
  close();
}

void ItemViewer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (IsOwnShowing(*this, *event)) {
    CentreOver(*this, context_.windows.main());
  }
}

}  // namespace tresoria
