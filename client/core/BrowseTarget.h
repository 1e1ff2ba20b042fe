#pragma once

// What opening a stored address hands to the desktop: checked against the
// address pattern, limited to web and ftp addresses, with the log-in written
// into it percent-encoded so that no character of it can change the host.

#include <QString>
#include <QUrl>

namespace tresoria {

struct BrowseTarget {
  enum class Outcome { Blank, Invalid, Open };
  Outcome outcome = Outcome::Blank;
  QUrl url;  // set for Open
};

// True when some part of `address` looks like a web address.
bool MatchesAddressPattern(const QString& address);

// Blank: nothing to do. Invalid: not a web or ftp address. Open: `url` is the
// address (with "http://" in front when it names no scheme) carrying `user` and
// `password` when both are not blank.
BrowseTarget MakeBrowseTarget(const QString& address, const QString& user, const QString& password);

}  // namespace tresoria
