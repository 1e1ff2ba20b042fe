#pragma once

// Helpers that several windows share.

#include <QString>

class QWidget;

namespace tresoria {

class Dialogs;

// Opens a stored address in the browser with the log-in written into it (see
// MakeBrowseTarget). A blank address does nothing; one that is not a web or ftp
// address gives the warning "Invalid url!" with the address. True when the
// address was handed to the desktop.
bool OpenInBrowser(Dialogs& dialogs, QWidget* parent, const QString& address, const QString& user,
                   const QString& password);

}  // namespace tresoria
