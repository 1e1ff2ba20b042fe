/*
 * Opens a stored address in the desktop browser with the log-in written into it. MakeBrowseTarget
 * decides: a blank address does nothing, an invalid one gets the "Invalid url!" warning with the
 * address as typed, and true means the address was handed on.
 */
#include "AndroidFunctions.h"

#include "BrowseTarget.h"
#include "Dialogs.h"
#include "LogInRedaction.h"

#include <QDesktopServices>

namespace tresoria {

bool BrowseURL(Dialogs& dialogs, QWidget* parent, const QString& address, const QString& user,
               const QString& password) {
  const BrowseTarget target = MakeBrowseTarget(address, user, password);
  switch (target.outcome) {
    case BrowseTarget::Outcome::Blank:
      return false;
    case BrowseTarget::Outcome::Invalid:
      dialogs.warning(parent, QStringLiteral("Invalid url!\n\r") + address);
      return false;
    case BrowseTarget::Outcome::Open:
      break;
  }
  const LogInRedaction redaction;         // the opener's complaints name the whole address
  QDesktopServices::openUrl(target.url);  // its failure is not reported
  return true;
}

}  // namespace tresoria
