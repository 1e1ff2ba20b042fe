#include "server/Authentication.h"

#include "common/Database.h"
#include "server/ServerContext.h"

namespace tresoria::server {

namespace {
constexpr std::chrono::seconds kLoginBusyWait{5};
}  // namespace

bool UserAuthenticate(ServerContext& context, const QString& user, const QString& password) {
  bool valid = false;
  try {
    db::Connection connection;
    // A log-in must not sit for minutes behind a lock someone holds on the file.
    connection.setBusyWait(kLoginBusyWait);
    const QString key = context.keys.of(context.databasePath);
    try {
      connection.open(context.databasePath, key, db::Connection::Mode::ReadOnly);
    } catch (const db::DatabaseError&) {
      if (key == context.passphrase) {
        throw;
      }
      // A put renamed another file in between the look at its salt and the opening.
      connection.open(context.databasePath, context.passphrase, db::Connection::Mode::ReadOnly);
    }
    db::Statement query(connection,
                        QStringLiteral("select pass from MASTERPASSWORD where USERNAME = :USERNAME "
                                       "and PASSWORD = :PASSWORD"));
    query.bind(QStringLiteral("USERNAME"), user).bind(QStringLiteral("PASSWORD"), password);
    valid = query.next();
  } catch (const db::DatabaseError& error) {
    context.reportError(error.text());
    return false;
  }
  if (!valid) {
    context.log.WriteLog(QStringLiteral("Warning! Invalid Username or Password."));
  }
  return valid;
}

}  // namespace tresoria::server
