#pragma once

#include <QString>

namespace tresoria::server {

struct ServerContext;

// Checks a connection's user name and password against the MASTERPASSWORD row of
// the served database, on a connection of its own that never creates the file.
// A mismatch logs a warning; an error goes to both writers. Either refuses.
bool UserAuthenticate(ServerContext& context, const QString& user, const QString& password);

}  // namespace tresoria::server
