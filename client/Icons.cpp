#include "Icons.h"

#include <QToolButton>

#include <array>

// The resource lives in a static library: its initialiser must be pulled in by hand.
static void InitIconResource() {
  Q_INIT_RESOURCE(icons);
}

namespace tresoria {

namespace {

constexpr std::array<const char*, kIconCount> kIconNames = {
    "masterpassword", "Login",      "save",   "browse",    "creditcard", "bankaccount",
    "Computer",       "ShareItem",  "export", "import",    "share",      "about",
    "view",           "delete",     "edit",   "add",       "copy",       "exit",
    "settings",       "Excel",      "csv",    "ExportXML", "ImportXML",  "subscription",
    "database",       "databaseexp"};

}  // namespace

QString IconName(int index) {
  return index >= 0 && index < kIconCount ? QString::fromLatin1(kIconNames[index]) : QString();
}

QIcon TresoriaIcon(int index) {
  static const bool initialised = (InitIconResource(), true);
  Q_UNUSED(initialised);
  const QString name = IconName(index);
  return name.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

QIcon TresoriaIcon(Icon icon) {
  return TresoriaIcon(static_cast<int>(icon));
}

void SetUpIconButton(QToolButton& button, Icon icon, const QString& hint, ButtonWidth width) {
  button.setIcon(TresoriaIcon(icon));
  button.setIconSize(QSize(32, 32));
  button.setAutoRaise(true);
  button.setToolTip(hint);
  if (width == ButtonWidth::Fill) {
    button.setFixedHeight(39);
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    button.setFixedSize(48, 39);
  }
}

}  // namespace tresoria
