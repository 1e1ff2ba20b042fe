// The start-up baseline: a bare Qt dialog with a login window's controls,
// started the way the client starts, linking nothing but Qt's widgets.

#include "WindowShown.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Login"));
  QGridLayout layout(&dialog);
  QLabel caption(QStringLiteral("Password:"));
  QLineEdit password;
  password.setEchoMode(QLineEdit::Password);
  QToolButton other;
  QToolButton login;
  other.setText(QStringLiteral("Master password"));
  login.setText(QStringLiteral("Login"));
  layout.addWidget(&caption, 0, 0);
  layout.addWidget(&password, 1, 0, 1, 2);
  layout.addWidget(&other, 2, 0);
  layout.addWidget(&login, 2, 1);
  dialog.show();
  const WindowShownProbe probe(dialog);
  return QApplication::exec();
}
