// The desktop's real message boxes, shown and answered headless.

#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tresoria::test {
namespace {

class QtDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { QGuiApplication::setApplicationDisplayName(QStringLiteral("Tresoria")); }
  void TearDown() override { QGuiApplication::setApplicationDisplayName(QString()); }
};

struct SeenBox {
  int width = 0;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// What the box that `show` opens looks like; it is answered with Escape.
std::optional<SeenBox> Seen(const std::function<void()>& show) {
  std::optional<SeenBox> seen;
  QTimer::singleShot(0, qApp, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      return;
    }
    QPushButton* defaultButton = box->defaultButton();
    seen = SeenBox{
        box->width(),
        box->windowTitle(),
        box->text(),
        box->icon(),
        box->standardButtons(),
        defaultButton != nullptr ? box->standardButton(defaultButton) : QMessageBox::NoButton};
    box->reject();
  });
  show();
  return seen;
}

// On a desktop the title bar shows "Error — Tresoria", commonly in bold, with
// the window icon and frame buttons beside it: the box must be at least that
// wide, or the window manager cuts the title. Texts and buttons stay as asked.
TEST_F(QtDialogsTest, EveryBoxIsWideEnoughForItsWholeTitle) {
  QtDialogs dialogs;
  const QString text = QStringLiteral("Invalid password!");
  const struct {
    const char* title;
    std::function<void()> show;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  } cases[] = {
      {"Error", [&] { dialogs.error(nullptr, text); }, QMessageBox::Critical, QMessageBox::Ok,
       QMessageBox::Ok},
      {"Warning", [&] { dialogs.warning(nullptr, text); }, QMessageBox::Warning, QMessageBox::Ok,
       QMessageBox::Ok},
      {"Information", [&] { dialogs.information(nullptr, text); }, QMessageBox::Information,
       QMessageBox::Ok, QMessageBox::Ok},
      {"Confirm", [&] { EXPECT_FALSE(dialogs.confirm(nullptr, text, false)); },
       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
      {"Confirm", [&] { EXPECT_FALSE(dialogs.confirm(nullptr, text, true)); }, QMessageBox::Warning,
       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
  };
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const QFontMetrics metrics(titleFont);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::optional<SeenBox> box = Seen(c.show);
    ASSERT_TRUE(box.has_value()) << "no message box was shown";
    EXPECT_EQ(box->title, QString::fromLatin1(c.title));
    EXPECT_EQ(box->text, text);
    EXPECT_EQ(box->icon, c.icon);
    EXPECT_EQ(box->buttons, c.buttons);
    EXPECT_EQ(box->defaultButton, c.defaultButton);
    // Three frame buttons and the icon, each at least a line high and wide.
    const QString titleBar = box->title + QStringLiteral(" \u2014 Tresoria");
    EXPECT_GE(box->width, metrics.horizontalAdvance(titleBar) + 4 * metrics.height())
        << titleBar.toStdString();
  }
}

}  // namespace
}  // namespace tresoria::test
