#pragma once

// The wait after a wrong master password: 1 s after the first, doubling with
// each further one up to 30 s, until a right one. Kept in "TRESORIA.LOGINDELAY"
// beside the database, not in it, so that neither a restart of the program nor
// the command-line tool starts it again from nothing.

#include "common/Clock.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>

namespace tresoria {

class MasterPasswordStore;
enum class LoginResult;

class LoginDelay {
 public:
  explicit LoginDelay(const QString& databasePath, const Clock& clock = Clock::System());

  // The wait after `failures` wrong passwords in a row.
  static std::chrono::seconds DelayAfter(int failures);

  // How long before the next try is taken; zero: now. Never longer than the
  // delay itself, whatever the clock did since.
  std::chrono::seconds remaining() const;

  // A wrong password: the next try waits longer. Throws FileError.
  void failed();
  // A right one: the next wrong one waits 1 s again. Throws FileError.
  void succeeded();

  QString path() const { return path_; }

 private:
  struct State {
    int failures = 0;
    QDateTime last;  // UTC
  };
  State read() const;

  QString path_;
  const Clock& clock_;
};

// The master password's check with the count of wrong ones kept: a wrong one
// makes the next try wait longer, a right one clears the count. A count that
// cannot be written changes no answer. The caller waits remaining() first.
LoginResult CheckMasterPassword(MasterPasswordStore& store, LoginDelay& delay,
                                const QString& typed);

}  // namespace tresoria
