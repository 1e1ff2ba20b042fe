/*
 * Implements Dialogs with the desktop's real boxes. Every message box except choose's goes through
 * ShowBox, which widens the box so its whole title fits the title bar. choose builds its own box
 * from custom buttons and maps the clicked button back to an index. The file methods hand straight
 * to QFileDialog's static functions, which return empty text or an empty list on cancel.
 */
#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <memory>
#include <vector>

namespace tresoria {

namespace {

// Many window managers add the program's name to a title and draw it bold;
// the window icon and the frame buttons beside it take about a title bar's
// height each.
int TitleBarWidth(const QString& title) {
  // Counts the icon and the frame buttons together as slots of one estimated width each.
  constexpr int kFrameButtons = 4;
  QString shown = title;
  const QString program = QGuiApplication::applicationDisplayName();
  // Nothing is appended when the title already ends with the name, so the name is not measured
  // twice.
  if (!program.isEmpty() && !title.endsWith(program)) {
    shown += QStringLiteral(" \u2014 ") + program;
  }
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  // Line height plus two average characters of padding; with a height of 16 and an average
  // character of 7, each slot is 30 pixels, so 120 is added to the text width.
  const int buttonWidth = metrics.height() + 2 * metrics.averageCharWidth();
  return metrics.horizontalAdvance(shown) + kFrameButtons * buttonWidth;
}

// A message box as wide as its whole title needs; its own size rules decide
// the rest.
QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  // If the layout is not a grid, no spacer is added and the box keeps its own width. The spacer
  // takes a new row across every column with no height, so it sets only a minimum width.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // The box fixes its own size when shown, from its layout's minimum width.
    grid->addItem(std::make_unique<QSpacerItem>(TitleBarWidth(title), 0, QSizePolicy::Minimum,
                                                QSizePolicy::Minimum)
                      .release(),  // owned by the layout
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  // exec returns the clicked standard button's value, which the cast reads back.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void QtDialogs::error(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
          QMessageBox::Ok);
}

void QtDialogs::warning(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
          QMessageBox::Ok);
}

void QtDialogs::information(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok,
          QMessageBox::Ok);
}

// Any result other than Yes, however the box was closed, counts as false.
bool QtDialogs::confirm(QWidget* parent, const QString& text, bool yesIsDefault) {
  return ShowBox(parent, QMessageBox::Warning, QStringLiteral("Confirm"), text,
                 QMessageBox::Yes | QMessageBox::No,
                 yesIsDefault ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

int QtDialogs::choose(QWidget* parent, const QString& text, const QString& detail,
                      const QStringList& answers, int defaultAnswer) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                  parent);
  box.setInformativeText(detail);
  // Only the first answer gets AcceptRole; every later one gets ActionRole.
  std::vector<QPushButton*> buttons;
  for (const QString& answer : answers) {
    buttons.push_back(
        box.addButton(answer, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole));
  }
  // With no answers, the box is never shown.
  if (buttons.empty()) {
    return -1;
  }
  // A default out of range sets no default button, and Qt's own choice stays.
  if (defaultAnswer >= 0 && defaultAnswer < static_cast<int>(buttons.size())) {
    box.setDefaultButton(buttons[static_cast<size_t>(defaultAnswer)]);
  }
  // Escape presses the last answer. A box closed another way has a clickedButton outside the list,
  // which also maps to the last answer; with answers Save, Discard and Cancel, closing the box
  // returns 2.
  box.setEscapeButton(buttons.back());
  box.exec();
  const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return chosen == buttons.end() ? static_cast<int>(buttons.size()) - 1
                                 : static_cast<int>(chosen - buttons.begin());
}

QString QtDialogs::openFile(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString QtDialogs::openFileOfType(QWidget* parent, const QString& caption, const QString& folder,
                                  const QStringList& filters, int& chosen) {
  // The first filter is preselected; after the dialog, selected holds the filter the user ended
  // on.
  QString selected = filters.value(0);
  const QString path = QFileDialog::getOpenFileName(parent, caption, folder,
                                                    filters.join(QStringLiteral(";;")), &selected);
  // If no filter matches, indexOf gives -1, which is raised to 0.
  chosen = std::max(0, static_cast<int>(filters.indexOf(selected)));
  return path;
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

// A save dialog lets a name that does not exist yet be typed; DontConfirmOverwrite skips the
// question for one that does.
QString QtDialogs::pickFile(QWidget* parent, const QString& caption, const QString& path,
                            const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, path, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

}  // namespace tresoria
