#pragma once

// The client's one connection to its database. Windows reach the data through
// the session, never through another window.

#include "Database.h"

#include <QString>

namespace tresoria {

class DatabaseSession {
 public:
  // `dataDir` holds the database and its key file.
  explicit DatabaseSession(QString dataDir);
  DatabaseSession(const DatabaseSession&) = delete;
  DatabaseSession& operator=(const DatabaseSession&) = delete;

  QString databasePath() const;

  // Opens the database with the pass phrase of its key file, making both on a
  // first start, encrypting a plain file and bringing the schema up to date.
  // Throws FileError (the key file) or db::DatabaseError, with a text fit to show.
  void open();
  void close() noexcept { connection_.close(); }
  bool isOpen() const { return connection_.isOpen(); }

  db::Connection& connection() { return connection_; }

 private:
  QString dataDir_;
  db::Connection connection_;
};

}  // namespace tresoria
