/*
 * Switches the application between the platform's own style and a table of palette looks drawn
 * with Fusion, always under one proxy style that also draws field frames. TrySetStyle is the entry
 * point: it captures the platform style's name once, installs a LookStyle over the chosen base,
 * sets the palette and records the active name in a function-local static. ContrastRatio gives
 * luminance ratios; FieldFrameColor and ReadableOn step a colour toward a target until a ratio is
 * met, and DrawFieldFrame uses the first for unfocused frames.
 */
#include "looks/Styles.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace tresoria::styles {

namespace {

// One row of kLooks; each colour is read through QColor's QRgb constructor, and dark picks the
// direction of the shades PaletteOf derives.
struct Look {
  const char* name;
  bool dark;
  QRgb window, text, base, alternateBase, button, highlight, highlightedText, link;
};

// clang-format off
constexpr std::array<Look, 8> kLooks = {{
    {"Aqua Light Slate", false, 0xdfe6ee, 0x1f2a36, 0xf7f9fb, 0xe9eef4, 0xd3dce6, 0x3f7cac, 0xffffff, 0x2a6496},
    {"Carbon",           true,  0x2b2b2b, 0xe6e6e6, 0x1f1f1f, 0x2a2a2a, 0x3a3a3a, 0xd9822b, 0x111111, 0xf0a050},
    {"Cyan Dusk",        true,  0x20343c, 0xdff4f7, 0x17272d, 0x1d3036, 0x2b4650, 0x26a7b8, 0x0b1a1e, 0x5fd3e0},
    {"Light",            false, 0xf3f3f3, 0x1a1a1a, 0xffffff, 0xf6f6f6, 0xe8e8e8, 0x2f7fd1, 0xffffff, 0x1f5fa8},
    {"Obsidian",         true,  0x1b1d22, 0xd8dbe2, 0x121418, 0x191b20, 0x2a2d35, 0x4a9d5b, 0xffffff, 0x7cc48a},
    {"Sky",              false, 0xe4f1fb, 0x11324d, 0xffffff, 0xeef6fc, 0xcfe5f6, 0x2d8fd5, 0xffffff, 0x1b6fae},
    {"Tablet Dark",      true,  0x262a30, 0xeeeeee, 0x1c1f24, 0x23272d, 0x343a42, 0x5b8bd6, 0xffffff, 0x8ab4f8},
    {"Windows10 Dark",   true,  0x202020, 0xf0f0f0, 0x191919, 0x262626, 0x333333, 0x0078d7, 0xffffff, 0x4ca3ff},
}};
// clang-format on

// Some headroom over 3:1, as a field may sit on a surface a shade off the window.
constexpr double kFieldFrameContrast = 3.3;

// A one-pixel frame around a field; a focused field is framed in the highlight
// colour.
void DrawFieldFrame(QPainter& painter, const QStyleOption& option, qreal radius) {
  const bool focused = option.state & QStyle::State_HasFocus;
  const QColor highlight = option.palette.color(QPalette::Highlight);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(0.5, 0.5);  // one-pixel lines fall on whole pixels
  painter.setBrush(Qt::NoBrush);
  painter.setPen(focused ? highlight : FieldFrameColor(option.palette));
  // Shrinking by one pixel on the right and bottom keeps the half-pixel-shifted outline inside
  // option.rect.
  const QRect outer = option.rect.adjusted(0, 0, -1, -1);
  painter.drawRoundedRect(outer, radius, radius);
  // Focus adds a second, faint ring one pixel inside, in the highlight colour at alpha 60 of 255.
  if (focused) {
    QColor soft = highlight;
    soft.setAlpha(60);
    painter.setPen(soft);
    painter.drawRoundedRect(outer.adjusted(1, 1, -1, -1), radius, radius);
  }
  painter.restore();
}

// The drop-down list of a combo box is framed like a menu, not like a field.
bool IsPopupFrame(const QWidget* widget) {
  // inherits() matches by class name, so no header of that class is needed.
  return widget != nullptr && widget->inherits("QComboBoxPrivateContainer");
}

// Every look masks passwords with "*" and frames its fields so they stand out
// from the window: the base styles derive the frame from the window colour,
// which nearly vanishes on a dark window.
class LookStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) {
      return '*';
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // Line edits get corners of radius 2, other plain frames square ones; the base style's frame
    // is not drawn at all for these.
    if (element == PE_FrameLineEdit) {
      DrawFieldFrame(*painter, *option, 2);
      return;
    }
    if (element == PE_Frame && !IsPopupFrame(widget)) {
      DrawFieldFrame(*painter, *option, 0);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The arrow button of an editable combo box covers part of its field frame.
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // Drawn after the base control so the frame lies over the arrow button; combo boxes that are
    // not editable or have no frame keep the base drawing.
    if (control == CC_ComboBox && combo != nullptr && combo->editable && combo->frame) {
      DrawFieldFrame(*painter, *option, 2);
    }
  }
};

// QApplication takes the style; the proxy takes its base style.
void InstallStyle(const QString& key) {
  QApplication::setStyle(std::make_unique<LookStyle>(key).release());
}

// Set on first call and changed only by TrySetStyle, always to the table's spelling rather than
// the caller's.
QString& ActiveName() {
  static QString name = QString::fromLatin1(kSystemStyle);
  return name;
}

// The platform's own style, remembered before the first switch replaces it.
QString& SystemStyleKey() {
  // Reads the style current at its first call, so it must run before any InstallStyle.
  static QString key = QApplication::style()->name();
  return key;
}

QPalette PaletteOf(const Look& look) {
  const QColor window(look.window), text(look.text), base(look.base), button(look.button);
  // The two-colour constructor derives the other roles, such as bevel shades, from button and
  // window; the roles set below override it.
  QPalette palette(button, window);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, QColor(look.alternateBase));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::ToolTipText, text);
  // darker() for dark looks and lighter() for light ones move the text towards the base;
  // darker(160) divides the HSV value by 1.6.
  palette.setColor(QPalette::PlaceholderText, look.dark ? text.darker(160) : text.lighter(250));
  palette.setColor(QPalette::Highlight, QColor(look.highlight));
  palette.setColor(QPalette::HighlightedText, QColor(look.highlightedText));
  palette.setColor(QPalette::Link, QColor(look.link));
  palette.setColor(QPalette::BrightText, look.dark ? QColor(0xff6b6b) : QColor(0xc00000));
  const QColor disabled = look.dark ? text.darker(200) : text.lighter(300);
  // Only the Disabled group changes; active and inactive text keep the look's colour.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled);
  }
  return palette;
}

void ApplySystemLook() {
  // The remembered name may not be a QStyleFactory key (compared without letter case); Fusion is
  // used then.
  const bool known = QStyleFactory::keys().contains(SystemStyleKey(), Qt::CaseInsensitive);
  InstallStyle(known ? SystemStyleKey() : QStringLiteral("Fusion"));
  // The style's own palette replaces any look's palette still set on the application.
  QApplication::setPalette(QApplication::style()->standardPalette());
}

}  // namespace

QStringList StyleNames() {
  QStringList names{QString::fromLatin1(kSystemStyle)};
  for (const Look& look : kLooks) {
    names << QString::fromLatin1(look.name);
  }
  return names;
}

bool TrySetStyle(const QString& name) {
  SystemStyleKey();  // remember the platform style before it is replaced
  // Names match without letter case, and the system name is checked before the table.
  if (name.compare(QLatin1String(kSystemStyle), Qt::CaseInsensitive) == 0) {
    ApplySystemLook();
    ActiveName() = QString::fromLatin1(kSystemStyle);
    return true;
  }
  for (const Look& look : kLooks) {
    if (name.compare(QLatin1String(look.name), Qt::CaseInsensitive) == 0) {
      InstallStyle(QStringLiteral("Fusion"));
      QApplication::setPalette(PaletteOf(look));
      ActiveName() = QString::fromLatin1(look.name);
      return true;
    }
  }
  // An unknown name changes nothing: style, palette and active name stay as they were.
  return false;
}

void InstallSystemLook() {
  TrySetStyle(QString::fromLatin1(kSystemStyle));
}

QString ActiveStyleName() {
  return ActiveName();
}

// Relative luminance of sRGB colours, each channel linearised and weighted; the ratio runs from 1
// for equal colours to 21 for white against black: (1 + 0.05) / (0 + 0.05).
double ContrastRatio(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& color) {
    const auto linear = [](double channel) {
      return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FieldFrameColor(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  const QColor text = palette.color(QPalette::WindowText);
  const auto towardsText = [&](int percent) {
    // Integer mixing from window towards text, rounding toward zero: window red 32 and text red
    // 240 at 5% give 32 + 208 * 5 / 100 = 42.
    const auto mix = [percent](int from, int to) { return from + (to - from) * percent / 100; };
    return QColor(mix(window.red(), text.red()), mix(window.green(), text.green()),
                  mix(window.blue(), text.blue()));
  };
  // Tries 5% to 95% in steps of 5 and returns the first mix that reaches the ratio, the faintest
  // such frame; if none does, the text colour itself.
  for (int percent = 5; percent < 100; percent += 5) {
    const QColor frame = towardsText(percent);
    if (ContrastRatio(frame, window) >= kFieldFrameContrast) {
      return frame;
    }
  }
  return text;
}

// The palette is judged by its field background (Base), not its window colour.
bool IsDark(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  return ContrastRatio(base, Qt::white) > ContrastRatio(base, Qt::black);
}

QColor ReadableOn(const QColor& colour, const QColor& background, double contrast) {
  const QColor target = ContrastRatio(background, Qt::white) > ContrastRatio(background, Qt::black)
                            ? QColor(Qt::white)
                            : QColor(Qt::black);
  // Step 0 is the colour itself, so an already readable colour returns unchanged; step 100 is the
  // target, which is also returned when no mix reaches `contrast`.
  for (int percent = 0; percent <= 100; percent += 2) {
    const auto mix = [percent](int from, int to) { return from + (to - from) * percent / 100; };
    const QColor moved(mix(colour.red(), target.red()), mix(colour.green(), target.green()),
                       mix(colour.blue(), target.blue()));
    if (ContrastRatio(moved, background) >= contrast) {
      return moved;
    }
  }
  return target;
}

}  // namespace tresoria::styles
