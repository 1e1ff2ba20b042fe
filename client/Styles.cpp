/*
 * Keeps a fixed table of named looks and applies one at a time to the whole application. The
 * system look reinstalls the platform's own style, or Fusion when that key can no longer be made,
 * together with that style's standard palette. Every other look installs Fusion with a palette
 * built from its table row. Each installed style is wrapped in a proxy that masks passwords with
 * an asterisk. The active name and the remembered platform style key are function-local statics,
 * and the key must be read before the first switch, which TrySetStyle does on every call.
 */
#include "Styles.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include <array>
#include <memory>

namespace tresoria::styles {

namespace {

// One look's colours as RGB values; dark decides whether placeholder, disabled and bright text are
// derived darker or lighter.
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

// Every look masks passwords with "*".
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
};

// QApplication takes the style; the proxy takes its base style.
void InstallStyle(const QString& key) {
  // A fresh proxy is made on every switch, so the proxy that masks passwords is never lost when
  // the base style changes.
  QApplication::setStyle(std::make_unique<LookStyle>(key).release());
}

QString& ActiveName() {
  // Starts as the system look's name, before any switch has been made.
  static QString name = QString::fromLatin1(kSystemStyle);
  return name;
}

// The platform's own style, remembered before the first switch replaces it.
QString& SystemStyleKey() {
  // Initialised on the first call only; later calls return the same key even after QApplication's
  // style has been replaced.
  static QString key = QApplication::style()->name();
  return key;
}

QPalette PaletteOf(const Look& look) {
  const QColor window(look.window), text(look.text), base(look.base), button(look.button);
  // Building from the button and window colours lets QPalette derive the roles not set below, such
  // as Light, Mid and Dark, before the explicit roles override the rest.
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
  palette.setColor(QPalette::PlaceholderText, look.dark ? text.darker(160) : text.lighter(250));
  palette.setColor(QPalette::Highlight, QColor(look.highlight));
  palette.setColor(QPalette::HighlightedText, QColor(look.highlightedText));
  palette.setColor(QPalette::Link, QColor(look.link));
  palette.setColor(QPalette::BrightText, look.dark ? QColor(0xff6b6b) : QColor(0xc00000));
  // Disabled text is pulled toward the background: darker on a dark look, lighter on a light one.
  const QColor disabled = look.dark ? text.darker(200) : text.lighter(300);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled);
  }
  return palette;
}

void ApplySystemLook() {
  // When the remembered key is not among the styles QStyleFactory can make, Fusion is used
  // instead.
  const bool known = QStyleFactory::keys().contains(SystemStyleKey(), Qt::CaseInsensitive);
  InstallStyle(known ? SystemStyleKey() : QStringLiteral("Fusion"));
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
  // The system look is checked before the table, so its name wins over any table look with the
  // same name.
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
  return false;
}

void InstallSystemLook() {
  TrySetStyle(QString::fromLatin1(kSystemStyle));
}

QString ActiveStyleName() {
  return ActiveName();
}

}  // namespace tresoria::styles
