/*
 * Checks a stored address with MakeBrowseTarget and hands the resulting URL, log-in included, to
 * the desktop; only an address it judges openable gets this far.
 */
#include "client/BrowserOpener.h"

#include "client/DesktopTools.h"
#include "client/core/BrowseTarget.h"
#include "dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QWidget>

namespace tresoria {

bool OpenInBrowser(Dialogs& dialogs, QWidget* parent, const QString& address, const QString& user,
                   const QString& password) {
  const BrowseTarget target = MakeBrowseTarget(address, user, password);
  // Only Open falls through. Without a parent widget, the application object serves as the context
  // that OpenWithDesktop is given.
  switch (target.outcome) {
    case BrowseTarget::Outcome::Blank:
      return false;
    case BrowseTarget::Outcome::Invalid:
      dialogs.warning(parent, QStringLiteral("Invalid url!\n\r") + address);
      return false;
    case BrowseTarget::Outcome::Open:
      break;
  }
  // A failure to open is not reported.
  OpenWithDesktop(parent != nullptr ? static_cast<QObject*>(parent) : QCoreApplication::instance(),
                  target.url);
  return true;
}

}  // namespace tresoria
