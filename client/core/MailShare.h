#pragma once

// Files and items handed to the user's mail program, which the user completes
// and sends: through xdg-email, which attaches files for real, or else as a
// mailto: link.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tresoria {

struct MailMessage {
  QString recipient;  // a placeholder the user overwrites in the mail program
  QString subject;
  QString body;
  QStringList attachments;  // full paths
};

// The placeholder recipient when the settings name none.
QString DefaultShareRecipient();

// Subject "Tresoria", body "Send from Tresoria", the files attached.
MailMessage FilesMessage(const QString& recipient, const QStringList& files);
// Subject "Tresoria", the item's text as the body.
MailMessage ItemMessage(const QString& recipient, const QString& itemText);

// xdg-email's arguments, one per value, every text as it is.
QStringList XdgEmailArguments(const MailMessage& message);

// "mailto:" + recipient + "?subject=" + subject + "&body=" + body + "&Attach="
// + every path followed by ";", each part percent-encoded once, so that "&",
// "#", "%", "?", line breaks and any script arrive as they are.
QUrl MailtoUrl(const MailMessage& message);

}  // namespace tresoria
