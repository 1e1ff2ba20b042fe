// Every look keeps fields and icon outlines visible against its window: at
// least 3:1 by the WCAG contrast ratio.

#include "client/Icons.h"
#include "client/RecordGrid.h"
#include "looks/Styles.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tresoria::test {
namespace {

// The 3:1 floor shared by every check below. Raising it tightens field frames, icon outlines and
// marked-cell text all at once.
constexpr double kLeastContrast = 3.0;

class LookContrastTest : public ::testing::Test {
 protected:
  // Each test switches the look for the whole application. Going back to the system style
  // afterwards means the next test does not start in whatever look the last loop left behind.
  void TearDown() override { styles::TrySetStyle(QString::fromLatin1(styles::kSystemStyle)); }

  // Switches to `look` and returns its window colour.
  static QColor Use(const QString& look) {
    EXPECT_TRUE(styles::TrySetStyle(look));
    // Pending events are handled before the palette is read, so the window colour returned belongs
    // to the new look and not the previous one.
    QCoreApplication::processEvents();
    return QApplication::palette().color(QPalette::Window);
  }
};

TEST_F(LookContrastTest, ContrastRatioFollowsTheRelativeLuminanceFormula) {
  // Black on white is the extreme case: (1.0 + 0.05) / (0.0 + 0.05) = 21. The next check shows
  // that the order of the two arguments does not matter.
  EXPECT_DOUBLE_EQ(styles::ContrastRatio(Qt::black, Qt::white), 21.0);
  EXPECT_DOUBLE_EQ(styles::ContrastRatio(Qt::white, Qt::black), 21.0);
  // Two identical colours always give the minimum ratio of 1.
  EXPECT_DOUBLE_EQ(styles::ContrastRatio(QColor(0x2b2b2b), QColor(0x2b2b2b)), 1.0);
  // Mid grey 0x777777 has a relative luminance of about 0.184, so against white it gives 1.05 /
  // 0.234 ≈ 4.48, just under 4.5.
  EXPECT_NEAR(styles::ContrastRatio(QColor(0x777777), Qt::white), 4.48, 0.01);
  // A frame the base style would draw on a dark window: the window darkened.
  EXPECT_LT(styles::ContrastRatio(QColor(0x1b1d22).darker(140), QColor(0x1b1d22)), 1.5);
}

TEST_F(LookContrastTest, EveryLookFramesFieldsAndOutlinesIconsAtLeastThreeToOne) {
  for (const QString& look : styles::StyleNames()) {
    SCOPED_TRACE(look.toStdString());
    // The palette is read only after Use has switched the look, because both the frame colour and
    // the outline colour are derived from it.
    const QColor window = Use(look);
    const QPalette palette = QApplication::palette();
    EXPECT_GE(styles::ContrastRatio(styles::FieldFrameColor(palette), window), kLeastContrast);
    EXPECT_GE(styles::ContrastRatio(IconOutlineColor(palette), window), kLeastContrast);
  }
}

// A card with subscriptions is blue on white in a light look, exactly; a dark
// look keeps its own base under it. Its text stays blue and readable in every
// look, on the cell and on a selected cell's tint alike.
TEST_F(LookContrastTest, MarkedCellsKeepABlueTextReadableInEveryLook) {
  for (const QString& look : styles::StyleNames()) {
    SCOPED_TRACE(look.toStdString());
    Use(look);
    const QPalette palette = QApplication::palette();
    const bool dark = styles::IsDark(palette);
    // IsDark must agree with a simple rule: a Base lightness below 128 counts as dark.
    EXPECT_EQ(dark, palette.color(QPalette::Base).lightness() < 128);
    // Each look is checked twice, once for a plain marked cell and once for a selected one.
    for (const bool selected : {false, true}) {
      SCOPED_TRACE(selected ? "selected" : "not selected");
      const MarkedCellColors colors = MarkedCellColorsFor(palette, selected);
      EXPECT_GE(styles::ContrastRatio(colors.text, colors.background), kLeastContrast)
          << colors.text.name().toStdString() << " on " << colors.background.name().toStdString();
      // Blue is defined by numbers here. The blue channel must beat the larger of red and green by
      // more than 60. Pure blue (0, 0, 255) passes; a colour lightened towards grey would fail.
      EXPECT_GT(colors.text.blue(), std::max(colors.text.red(), colors.text.green()) + 60)
          << colors.text.name().toStdString() << " is no longer blue";
      // Only a selected cell gets a frame. That frame uses the active Highlight colour, and its
      // background must differ from the unselected background.
      EXPECT_EQ(colors.frame.isValid(), selected);
      if (selected) {
        EXPECT_EQ(colors.frame, palette.color(QPalette::Active, QPalette::Highlight));
        EXPECT_NE(colors.background, MarkedCellColorsFor(palette, false).background);
      } else if (dark) {
        EXPECT_EQ(colors.background, palette.color(QPalette::Base));
      } else {
        // Light looks are pinned exactly: a white background with pure blue text.
        EXPECT_EQ(colors.background, QColor(Qt::white));
        EXPECT_EQ(colors.text, QColor(Qt::blue));
      }
    }
  }
}

TEST_F(LookContrastTest, ReadableOnMovesAColourOnlyAsFarAsNeeded) {
  // Pure blue on white already reaches about 1.05 / 0.122 ≈ 8.6, so ReadableOn must return it
  // unchanged.
  EXPECT_EQ(styles::ReadableOn(Qt::blue, Qt::white, 4.5), QColor(Qt::blue));
  // Blue on this near-black background falls short, so it must be lightened. Keeping the ratio
  // under 5 checks that it stopped close to the 4.5 target, and its blue channel stays at 255.
  const QColor onDark = styles::ReadableOn(Qt::blue, QColor(0x121418), 4.5);
  EXPECT_GE(styles::ContrastRatio(onDark, QColor(0x121418)), 4.5);
  EXPECT_LT(styles::ContrastRatio(onDark, QColor(0x121418)), 5.0) << "no lighter than needed";
  EXPECT_EQ(onDark.blue(), 255);
  // 0x8080ff on white has a luminance of about 0.272, giving a ratio of about 3.26. That is below
  // 4.5, so the colour must be moved towards dark.
  const QColor onLight = styles::ReadableOn(QColor(0x8080ff), Qt::white, 4.5);
  EXPECT_GE(styles::ContrastRatio(onLight, Qt::white), 4.5);
  EXPECT_LT(onLight.blue(), 0xff) << "darkened on a light cell";
}

// The frames as drawn: the middle of each field's left and top edge against
// the window right outside it, unfocused and focused.
TEST_F(LookContrastTest, FieldsAreDrawnWithAVisibleFrameInEveryLook) {
  QWidget window;
  // Auto-fill paints the window in its Window colour, so pixels outside the fields can be compared
  // with the palette.
  window.setAutoFillBackground(true);
  window.resize(420, 260);
  QLineEdit edit(&window);
  QComboBox combo(&window);
  combo.setEditable(true);
  QPlainTextEdit memo(&window);
  RecordGrid grid(RecordKind::Web, {8, 126, 229, 109}, &window);
  const std::vector<std::pair<std::string, QWidget*>> fields{
      {"line edit", &edit}, {"editable combo box", &combo}, {"memo", &memo}, {"grid", &grid}};
  // Every field starts at least 10 px from the left edge, so the sample taken 3 px to its left
  // still lands on the window.
  edit.setGeometry(10, 10, 200, 26);
  combo.setGeometry(10, 50, 200, 26);
  memo.setGeometry(10, 90, 200, 60);
  grid.setGeometry(10, 170, 400, 80);
  window.show();
  // The window is made active so that focus requests take effect and the focused frames are drawn.
  QApplication::setActiveWindow(&window);

  for (const QString& look : styles::StyleNames()) {
    SCOPED_TRACE(look.toStdString());
    Use(look);
    for (const auto& [name, field] : fields) {
      SCOPED_TRACE(name);
      for (const bool focused : {false, true}) {
        if (focused) {
          field->setFocus();
        } else {
          field->clearFocus();
        }
        QCoreApplication::processEvents();
        // The window is rendered again after every change of look and focus, so the pixels always
        // match the current state.
        const QImage image = window.grab().toImage();
        const QRect r = field->geometry();
        // For the line edit at (10, 10, 200, 26), the centre y is (10 + 35) / 2 = 22. The
        // background is sampled at (7, 22). The ASSERT stops this field if that pixel is not the
        // window colour, since a contrast against anything else would mean nothing.
        const QColor outside = image.pixelColor(r.left() - 3, r.center().y());
        ASSERT_EQ(outside, QApplication::palette().color(QPalette::Window));
        // For the same line edit, the frame is sampled at the middle of the left edge (10, 22) and
        // the middle of the top edge (109, 10).
        for (const QPoint edge :
             {QPoint(r.left(), r.center().y()), QPoint(r.center().x(), r.top())}) {
          const QColor border = image.pixelColor(edge);
          EXPECT_GE(styles::ContrastRatio(border, outside), kLeastContrast)
              << "focused " << focused << " at " << edge.x() << "," << edge.y() << ": "
              << border.name().toStdString() << " on " << outside.name().toStdString();
        }
        // The grid is left out here. Only the text fields must show exactly the Highlight colour
        // on their frame when focused.
        if (focused && field != &grid) {
          EXPECT_EQ(image.pixelColor(r.left(), r.center().y()),
                    QApplication::palette().color(QPalette::Highlight))
              << "a focused text field is framed in the highlight colour";
        }
      }
    }
  }
}

// An icon made once follows every later change of look: its outline takes the
// look's outline colour, and a disabled icon still looks disabled.
TEST_F(LookContrastTest, IconOutlinesFollowTheLookInForce) {
  // The icon is made once, before the loop, so each later look has to reach this same QIcon object
  // when it is rendered.
  const QIcon add = TresoriaIcon(Icon::Add);
  // Counts only fully opaque pixels that are within 6 of the given colour on each channel.
  const auto pixelsNear = [](const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() == 255 && std::abs(c.red() - colour.red()) <= 6 &&
            std::abs(c.green() - colour.green()) <= 6 && std::abs(c.blue() - colour.blue()) <= 6) {
          ++count;
        }
      }
    }
    return count;
  };
  // Adds up HSV saturation weighted by alpha, so transparent pixels count for nothing. A
  // greyed-out icon must score less than half of the normal one.
  const auto saturation = [](const QImage& image) {
    long total = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        total += image.pixelColor(x, y).hsvSaturation() * image.pixelColor(x, y).alpha() / 255;
      }
    }
    return total;
  };
  // The outline colour taken as the unswapped one. Any look whose outline differs from it counts
  // as a swap.
  const QColor drawn(0x2f3b4c);
  for (const QString& look : styles::StyleNames()) {
    SCOPED_TRACE(look.toStdString());
    const QColor window = Use(look);
    const QColor outline = IconOutlineColor(QApplication::palette());
    const QImage normal = add.pixmap(QSize(32, 32)).toImage();
    EXPECT_GT(pixelsNear(normal, outline), 30) << outline.name().toStdString();
    // When a look swaps the outline, no trace of the old colour may remain, and only a window with
    // lightness below 128 may do the swap.
    if (outline != drawn) {
      EXPECT_EQ(pixelsNear(normal, drawn), 0);
      EXPECT_LT(window.lightness(), 128) << "only dark windows swap the outline";
    }
    const QImage disabled = add.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    EXPECT_LT(saturation(disabled), saturation(normal) / 2);
  }
}

}  // namespace
}  // namespace tresoria::test
