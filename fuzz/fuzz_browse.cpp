// Opening a stored address with its log-in: whatever the address, user name
// and password hold, the log-in never changes which host or scheme is opened.
// The input is the three texts, separated by NUL bytes.

#include "client/core/BrowseTarget.h"

#include <cstdint>
#include <cstdlib>

using namespace tresoria;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QList<QByteArray> parts =
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
  const QString address = QString::fromUtf8(parts.value(0));
  const QString user = QString::fromUtf8(parts.value(1));
  const QString password = QString::fromUtf8(parts.value(2));

  const BrowseTarget withLogin = MakeBrowseTarget(address, user, password);
  const BrowseTarget bare = MakeBrowseTarget(address, QString(), QString());
  if (withLogin.outcome != bare.outcome) {
    std::abort();
  }
  if (withLogin.outcome == BrowseTarget::Outcome::Open) {
    const QString scheme = withLogin.url.scheme();
    if (!withLogin.url.isValid() || withLogin.url.host() != bare.url.host() ||
        scheme != bare.url.scheme() || withLogin.url.path() != bare.url.path() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
         scheme != QLatin1String("ftp"))) {
      std::abort();
    }
  }
  return 0;
}
