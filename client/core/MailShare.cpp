/*
 * Builds mail messages that share files or an item's text, and turns them into either an argument
 * list for xdg-email or an encoded mailto URL. Both forms are built from the same MailMessage;
 * only the URL form encodes its parts.
 */
#include "client/core/MailShare.h"

namespace tresoria {

namespace {

const QString kSubject = QStringLiteral("Tresoria");

QByteArray Encoded(const QString& text, const QByteArray& keep = {}) {
  return QUrl::toPercentEncoding(text, keep);
}

}  // namespace

QString DefaultShareRecipient() {
  return QStringLiteral("someone@example.com");
}

MailMessage FilesMessage(const QString& recipient, const QStringList& files) {
  return {recipient, kSubject, QStringLiteral("Send from Tresoria"), files};
}

MailMessage ItemMessage(const QString& recipient, const QString& itemText) {
  return {recipient, kSubject, itemText, {}};
}

QStringList XdgEmailArguments(const MailMessage& message) {
  // Qt hands every argument over in UTF-8, whatever the locale says.
  QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                        QStringLiteral("--body"), message.body};
  for (const QString& file : message.attachments) {
    // One --attach pair is added per file, and the recipient comes last, after every option.
    arguments << QStringLiteral("--attach") << file;
  }
  arguments << message.recipient;
  return arguments;
}

QUrl MailtoUrl(const MailMessage& message) {
  // The recipient keeps its "@" unencoded and paths keep their "/"; every other reserved character
  // is escaped.
  QByteArray link = "mailto:" + Encoded(message.recipient, "@") +
                    "?subject=" + Encoded(message.subject) + "&body=" + Encoded(message.body) +
                    "&Attach=";
  for (const QString& file : message.attachments) {
    // Every path ends with ";", the last one included. With no attachments the link ends in
    // "&Attach=" with nothing after it.
    link += Encoded(file, "/") + ';';
  }
  // StrictMode takes the already encoded bytes as they are and marks the URL invalid on a
  // malformed escape instead of repairing it.
  return QUrl::fromEncoded(link, QUrl::StrictMode);
}

}  // namespace tresoria
