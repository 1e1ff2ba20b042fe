#include "client/core/BrowseTarget.h"

#include <QRegularExpression>

namespace tresoria {

namespace {

BrowseTarget Invalid() {
  return {BrowseTarget::Outcome::Invalid, QUrl()};
}

}  // namespace

bool MatchesAddressPattern(const QString& address) {
  // The pattern is not anchored, so a match anywhere in the text is enough. It is built once and
  // shared by all calls.
  static const QRegularExpression kPattern(
      QStringLiteral(R"((?:(?:https?|ftp):\/\/)?[\w/\-?=%.]+\.[\w/\-&?=%.]+)"),
      QRegularExpression::CaseInsensitiveOption);
  return kPattern.match(address).hasMatch();
}

BrowseTarget MakeBrowseTarget(const QString& address, const QString& user,
                              const QString& password) {
  if (address.trimmed().isEmpty()) {
    return {};
  }
  if (!MatchesAddressPattern(address)) {
    return Invalid();
  }
  static const QRegularExpression kSchemeAndSlashes(
      QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
  // "mailto:", "javascript:", "file:", "C:\" and the like; "host:8080" is a port.
  static const QRegularExpression kOtherScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));

  QString text = address.trimmed();
  if (const QRegularExpressionMatch scheme = kSchemeAndSlashes.match(text); scheme.hasMatch()) {
    const QString name = scheme.captured(1).toLower();
    if (name != QLatin1String("http") && name != QLatin1String("https") &&
        name != QLatin1String("ftp")) {
      return Invalid();
    }
  } else if (kOtherScheme.match(text).hasMatch()) {
    return Invalid();
  } else {
    text.prepend(QStringLiteral("http://"));
  }

  // A browser takes a space in the path or query as "%20"; in the host it
  // stays invalid.
  text.replace(QLatin1Char(' '), QStringLiteral("%20"));
  QUrl url(text, QUrl::StrictMode);
  // A URL without a host, such as one with a space in its host, is refused here.
  if (!url.isValid() || url.host().isEmpty()) {
    return Invalid();
  }
  if (!user.trimmed().isEmpty() && !password.trimmed().isEmpty()) {
    // Decoded mode lets QUrl percent-encode characters such as "@" or "/" in the log-in.
    url.setUserName(user, QUrl::DecodedMode);
    url.setPassword(password, QUrl::DecodedMode);
  }
  return {BrowseTarget::Outcome::Open, url};
}

}  // namespace tresoria
