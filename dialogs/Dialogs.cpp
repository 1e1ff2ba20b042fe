#include "Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tresoria {

void QtDialogs::error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("Error"), text);
}

void QtDialogs::warning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QStringLiteral("Warning"), text);
}

void QtDialogs::information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Information"), text);
}

bool QtDialogs::confirm(QWidget* parent, const QString& text, bool yesIsDefault) {
  return QMessageBox::warning(
             parent, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No,
             yesIsDefault ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::openFile(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList QtDialogs::openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& caption, const QString& path,
                            const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString QtDialogs::pickFolder(QWidget* parent, const QString& caption, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QString QtDialogs::pickFile(QWidget* parent, const QString& caption, const QString& path,
                            const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, path, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

}  // namespace tresoria
