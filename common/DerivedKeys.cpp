#include "common/DerivedKeys.h"

#include "common/PageAuthenticator.h"

#include <QFile>

namespace tresoria::db {

namespace {
constexpr int kFileSaltBytes = 16;
}  // namespace

QString DerivedKeys::of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return passphrase_;
  }
  const QByteArray page = file.read(PageAuthenticator::kPageSize);
  if (page.size() != PageAuthenticator::kPageSize) {
    return passphrase_;
  }
  const QByteArray salt = page.left(kFileSaltBytes);
  {
    const std::lock_guard lock(mutex_);
    if (const auto known = bySalt_.find(salt); known != bySalt_.end()) {
      return known->second;
    }
  }
  // Derived outside the lock: other openings need not wait for it.
  PageAuthenticator authenticator(passphrase_);
  authenticator.add(page.constData(), page.size());
  const PageCheck check = authenticator.result();
  if (check.outcome != PageCheck::Outcome::Sound) {
    return passphrase_;
  }
  const std::lock_guard lock(mutex_);
  if (bySalt_.size() >= kMostSalts) {
    bySalt_.clear();
  }
  bySalt_.emplace(salt, check.rawKey);
  return check.rawKey;
}

}  // namespace tresoria::db
