#pragma once

// The client's one connection to its database. Windows reach the data through
// the session, never through another window.

#include "common/Database.h"
#include "common/DerivedKeys.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

namespace tresoria {

class TemporaryFile;

// Makes the file at `candidate` fit to take a database's place under
// `passphrase`: a plain file (of an older version) is encrypted first; then it
// must open as a database with MASTERPASSWORD, and takes the schema's upgrades.
// It touches nothing in use, so it may run on any thread. Throws
// tresoria::Error with a text fit to show.
// A candidate that is a temporary file of ours, `heldAs`, stays locked throughout.
void PrepareReplacement(const QString& candidate, const QString& passphrase,
                        TemporaryFile* heldAs = nullptr);

// The page cache of the session's connection: 64 MiB, filled as pages are read.
void UseWalletPageCache(db::Connection& connection);

class DatabaseSession final : public QObject {
  Q_OBJECT

 public:
  // `dataDir` holds the database and its key file.
  explicit DatabaseSession(QString dataDir, QObject* parent = nullptr);
  // Waits for an open still running on its thread.
  ~DatabaseSession() override;
  DatabaseSession(const DatabaseSession&) = delete;
  DatabaseSession& operator=(const DatabaseSession&) = delete;

  QString dataDir() const { return dataDir_; }
  QString databasePath() const;
  // The "Tresoria" folder of dated copies and backups, in the data folder.
  QString backupFolder() const;
  // The pass phrase of the open database, for the server link.
  const QString& passphrase() const {
    settle();
    return passphrase_;
  }
  // The raw keys derived from the pass phrase so far, one per file salt: a
  // received or replaced file of a salt seen before opens without deriving
  // its key again. Valid once the session has opened.
  db::DerivedKeys& keys() {
    settle();
    return *keys_;
  }

  // Opens the database with the pass phrase of its key file, making both on a
  // first start, encrypting a plain file and bringing the schema up to date.
  // Throws FileError (the key file) or db::DatabaseError, with a text fit to show.
  void open();
  // Runs open() on a thread of its own, so that a window can show while the
  // key is derived. Every later use of the session waits for it to end, and
  // opened() tells how it ended, once, on the session's thread.
  void openInBackground();
  // Waits for the open begun by openInBackground() and reports it through
  // opened() now, if that has not happened yet.
  void finishOpening();
  // Whether opened() has told how the open begun by openInBackground() ended,
  // or no such open was begun.
  bool openingReported() const { return openingReported_; }
  // For work that changes nothing: opens an encrypted database whose schema is
  // current for reading only, and never makes a key. A file that needs a change
  // first (plain, or of an older version) or is missing is opened as open()
  // opens it. A write left unfinished by a program that died is rolled back
  // first (db::OpenForReading). Throws like open().
  void openForReading();
  void close() noexcept {
    settle();
    connection_.close();
  }
  // How long the session's statements wait for another program's write to end
  // (db::kDefaultBusyWait unless set); it holds for every later open.
  void setBusyWait(std::chrono::milliseconds wait);
  bool isOpen() const {
    settle();
    return connection_.isOpen();
  }

  db::Connection& connection() {
    settle();
    return connection_;
  }

  // Puts the file at `candidate`, in the database's folder, in the database's
  // place, prepared as PrepareReplacement says. It is flushed; the database in place is kept under
  // `datedCopy` when given (or the next free numbered name); one rename replaces it; the new
  // database is opened with the upgrades, and replaced() tells the windows to refill. Any failure
  // before the rename throws tresoria::Error and leaves the database as it was, open; the candidate
  // is left to the caller.
  void replaceWith(const QString& candidate, const QString& datedCopy = {});

  // Whether a candidate still needs its check. A get checks what it received
  // before it hands it over, and a restore prepares its copy on another thread;
  // checking again would only hold the window up.
  enum class Candidate { Unchecked, CheckedWithThisKey };
  void replaceWith(const QString& candidate, const QString& datedCopy, Candidate state);

  // What another program did to the database since the session last looked.
  enum class OutsideChange {
    None,
    Written,   // it committed changes to the file the session has open
    Replaced,  // it put another file in its place (restore, get); the session now has that open
    Busy,      // it is writing still: look again later
  };
  // Looks, without waiting for any lock, and tells the windows (replaced() or
  // changedElsewhere()) of whatever it finds, so that whoever looks first, the
  // watcher or a Save, every list learns of it. Throws like open() when a file
  // that replaced the database cannot be opened.
  OutsideChange followFile();

 signals:
  // The open begun by openInBackground() ended: `error` is empty when the
  // database is open, else a text fit to show.
  void opened(const QString& error);
  // The session has another file open: everything shown may have changed.
  void replaced();
  // Another program committed changes to the open file.
  void changedElsewhere();

 private:
  // What open() does, on whichever thread calls it.
  void openNow();
  // Opens the wallet read and write, brought up to date, with its page cache.
  void openConnection();
  void usePassphrase(QString passphrase);
  void noteDataVersion() noexcept;
  // Waits for the open running on its thread, if any.
  void settle() const;

  QString dataDir_;
  QString passphrase_;
  std::unique_ptr<db::DerivedKeys> keys_;
  db::Connection connection_;
  std::chrono::milliseconds busyWait_ = db::kDefaultBusyWait;
  std::int64_t dataVersion_ = -1;
  // The open running on its thread: its error text, empty on success.
  mutable std::future<QString> opening_;
  mutable QString openingError_;
  bool openingReported_ = true;
};

}  // namespace tresoria
