/*
 * Keeps the count of wrong master passwords and the time of the last one in a small text file
 * beside the database, and derives the wait before the next try from them. read() parses the file
 * leniently, and remaining() turns its state into seconds left by the injected clock. failed()
 * rewrites the file and succeeded() removes it. CheckMasterPassword ties both to the store's
 * answer.
 */
#include "client/core/LoginDelay.h"

#include "client/core/MasterPasswordStore.h"
#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tresoria {

namespace {

constexpr std::chrono::seconds kLongest{30};

}  // namespace

LoginDelay::LoginDelay(const QString& databasePath, const Clock& clock)
    : path_(QFileInfo(databasePath).dir().filePath(QStringLiteral("TRESORIA.LOGINDELAY"))),
      clock_(clock) {}

std::chrono::seconds LoginDelay::DelayAfter(int failures) {
  // For example, 1 failure gives 1 s, 3 give 4 s and 6 give 32 s, capped to 30 s. Higher counts
  // are clamped to a shift of 5 first, so no count overflows the shift.
  if (failures <= 0) {
    return std::chrono::seconds(0);
  }
  // 2^(failures - 1) reaches the cap at the sixth failure; no shift past it.
  return std::min(kLongest, std::chrono::seconds(1LL << std::min(failures - 1, 5)));
}

// "failures <n>\nlast <ISO time>\n"; anything else reads as no failure, so a
// damaged file never locks the owner out.
LoginDelay::State LoginDelay::read() const {
  QFile file(path_);
  State state;
  if (!file.open(QIODevice::ReadOnly)) {
    return state;
  }
  // At most 256 bytes are read, which is enough for both lines.
  const QList<QByteArray> lines = file.read(256).split('\n');
  if (lines.size() < 2 || !lines[0].startsWith("failures ") || !lines[1].startsWith("last ")) {
    return state;
  }
  bool number = false;
  // The mid() offsets skip the "failures " and "last " prefixes. A count of 0 or below, or an
  // unreadable time, leaves the state empty.
  const int failures = lines[0].mid(9).toInt(&number);
  const QDateTime last =
      QDateTime::fromString(QString::fromLatin1(lines[1].mid(5)), Qt::ISODateWithMs);
  if (number && failures > 0 && last.isValid()) {
    state.failures = failures;
    // The time is kept in UTC, so msecsTo compares instants whatever zone wrote the file.
    state.last = last.toUTC();
  }
  return state;
}

std::chrono::seconds LoginDelay::remaining() const {
  const State state = read();
  const std::chrono::seconds delay = DelayAfter(state.failures);
  if (delay.count() == 0) {
    return delay;
  }
  // For example, 3 failures give a 4 s delay, and 1.5 s after the last failure 2.5 s remain,
  // rounded up to 3 s. A clock set back makes the elapsed time negative, and the clamp caps the
  // result at the delay.
  const std::chrono::milliseconds since(state.last.msecsTo(clock_.now()));
  const auto left = std::chrono::ceil<std::chrono::seconds>(delay - since);
  return std::clamp(left, std::chrono::seconds(0), delay);
}

void LoginDelay::failed() {
  // The count stops at 1000; every count from six on waits the same 30 s.
  const int failures = std::min(read().failures + 1, 1000);
  const QByteArray text = "failures " + QByteArray::number(failures) + "\nlast " +
                          clock_.now().toString(Qt::ISODateWithMs).toLatin1() + '\n';
  // QSaveFile replaces the old file only on commit, so a failed write leaves the previous state in
  // place.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    throw FileError(QStringLiteral("Cannot write \"%1\": %2").arg(path_, file.errorString()));
  }
}

void LoginDelay::succeeded() {
  // A missing file already is the cleared state and is not an error.
  if (QFileInfo::exists(path_) && !QFile::remove(path_)) {
    throw FileError(QStringLiteral("Cannot remove \"%1\".").arg(path_));
  }
}

LoginResult CheckMasterPassword(MasterPasswordStore& store, LoginDelay& delay,
                                const QString& typed) {
  const LoginResult result = store.login(typed);
  try {
    // Results other than Invalid and Accepted leave the file untouched.
    if (result == LoginResult::Invalid) {
      delay.failed();
    } else if (result == LoginResult::Accepted) {
      delay.succeeded();
    }
  } catch (const FileError&) {
    // Only the wait is lost; the answer stands.
  }
  return result;
}

}  // namespace tresoria
