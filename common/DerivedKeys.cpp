/*
 * Keeps raw keys by salt behind one mutex and chooses what each file is opened with. of() reads a
 * file's first page and hands it, with this object, to a PageAuthenticator. known() and remember()
 * read and fill the shared map.
 */
#include "common/DerivedKeys.h"

#include "common/PageAuthenticator.h"

#include <QFile>

namespace tresoria::db {

QString DerivedKeys::of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return passphrase_;
  }
  const QByteArray page = file.read(PageAuthenticator::kPageSize);
  // A file shorter than one page, such as a new or empty one, cannot be checked, so the engine
  // gets the pass phrase.
  if (page.size() != PageAuthenticator::kPageSize) {
    return passphrase_;
  }
  // The check remembers the key once the page authenticates under it.
  PageAuthenticator authenticator(passphrase_, this);
  authenticator.add(page.constData(), page.size());
  const PageCheck check = authenticator.result();
  return check.outcome == PageCheck::Outcome::Sound ? check.rawKey : passphrase_;
}

QByteArray DerivedKeys::known(const QByteArray& salt) {
  const std::lock_guard lock(mutex_);
  const auto found = bySalt_.find(salt);
  return found != bySalt_.end() ? found->second : QByteArray();
}

void DerivedKeys::remember(const QByteArray& salt, const QByteArray& rawKey) {
  const std::lock_guard lock(mutex_);
  // At kMostSalts entries the whole map is emptied before the new key goes in.
  if (bySalt_.size() >= kMostSalts) {
    bySalt_.clear();
  }
  bySalt_.insert_or_assign(salt, rawKey);
}

}  // namespace tresoria::db
