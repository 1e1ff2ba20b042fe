#pragma once

#include <QColor>
#include <QIcon>

class QPalette;
class QToolButton;

namespace tresoria {

// The client's one icon list; buttons, pages and menu entries refer to an icon
// by its index.
enum class Icon {
  MasterPassword = 0,
  Login = 1,
  Save = 2,
  Browse = 3,
  CreditCard = 4,
  BankAccount = 5,
  Computer = 6,
  ShareItem = 7,
  Export = 8,
  Import = 9,
  Share = 10,
  About = 11,
  View = 12,
  Delete = 13,
  Edit = 14,
  Add = 15,
  Copy = 16,
  Exit = 17,
  Settings = 18,
  Excel = 19,
  Csv = 20,
  ExportXml = 21,
  ImportXml = 22,
  Subscription = 23,
  Database = 24,
  DatabaseExport = 25,
  CopySecret = 26,
  DatabaseSync = 27,
  SubscriptionsOverview = 28,
  // The marks of a card that expires soon and of one that has expired: a
  // fill every look shows, inside the outline.
  CardExpiring = 29,
  CardExpired = 30,
};

inline constexpr int kIconCount = 31;

// The icon's name, which is also its file name in the resource (":/icons/<name>.svg").
QString IconName(int index);
// The icon's outline follows the look in force (see IconOutlineColor) at each paint.
QIcon TresoriaIcon(Icon icon);
QIcon TresoriaIcon(int index);
// The program's own icon, as the desktop entry shows it.
QIcon ApplicationIcon();

// The colour of the icons' outlines under `palette`: the drawn dark slate, or a
// lighter one where that stands out more from the window.
QColor IconOutlineColor(const QPalette& palette);

// An icon button of the client's bars: 32-pixel icon, 39 pixels high, and 48
// wide unless it fills the rest of its bar.
enum class ButtonWidth { Standard, Fill };
void SetUpIconButton(QToolButton& button, Icon icon, const QString& hint,
                     ButtonWidth width = ButtonWidth::Standard);

}  // namespace tresoria
