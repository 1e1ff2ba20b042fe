#pragma once

// A small RAII layer over the SQLite C API of SQLCipher. Every database access of
// client and server goes through it: one Connection per file, short-lived
// Statements with named parameters, reads by column name.

#include "common/Error.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tresoria::db {

// Carries the engine's message text unchanged, so callers can show it as it is.
class DatabaseError : public Error {
 public:
  explicit DatabaseError(const QString& message, int code = 0) : Error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Another connection held the lock for longer than this one would wait.
class BusyError : public DatabaseError {
 public:
  BusyError();
};

inline constexpr char kWalletBusy[] =
    "The wallet is busy: another program is writing to it. Try again when it has finished.";

// How long a connection waits for another program's write to end before it
// gives up with BusyError: an import of 200,000 records must fit in it.
inline constexpr std::chrono::milliseconds kDefaultBusyWait = std::chrono::minutes(10);

// The work of deriving a file's key from its pass phrase. A file keeps no record
// of it: it opens only at the cost it was written with, so every program that
// shares a file must use the same one.
enum class KeyCost {
  Standard,       // what the programs use
  LeastForTests,  // only makes test runs faster
};
void SetKeyCost(KeyCost cost);
// The PBKDF2 rounds of the cost in force.
int KeyIterations();
inline constexpr int kStandardKeyIterations = 64000;

// The declared type of a NULL parameter. SQLite stores NULL alike for all of them;
// the type keeps call sites self-explaining.
enum class ValueType { Text, Integer, Float, Date };

class Connection {
 public:
  enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };

  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens `path` keyed with `passphrase` and proves the key by reading the schema,
  // so a wrong key or a foreign file fails here and not at some later statement.
  void open(const QString& path, const QString& passphrase, Mode mode = Mode::ReadWrite);
  // Opens without a key: only for plain files (creation, encryption in place).
  void openPlain(const QString& path, Mode mode = Mode::ReadWriteCreate);
  void close() noexcept;

  bool isOpen() const { return handle_ != nullptr; }
  // Opened with Mode::ReadOnly, or the file or its folder cannot be written.
  bool isReadOnly() const;
  QString path() const { return path_; }
  // Major version of SQLCipher behind this connection (3 on Debian 12).
  int cipherMajorVersion() const { return cipherMajor_; }

  // Runs SQL without parameters; it may hold several statements.
  void exec(const QString& sql);
  bool inTransaction() const;
  void commit();
  std::int64_t lastInsertRowId() const;
  int changes() const;

  // How long a statement waits for another program's lock (kept across open()).
  void setBusyWait(std::chrono::milliseconds wait);
  std::chrono::milliseconds busyWait() const { return busyWait_; }
  // Called once each time a statement starts to wait, e.g. to tell a person why
  // nothing happens.
  void setBusyNotice(std::function<void()> notice) { busyNotice_ = std::move(notice); }

  // Changes whenever another connection, of this program or another, commits to
  // the file; this connection's own commits leave it as it was.
  std::int64_t dataVersion();
  // Whether the file this connection has open was renamed, replaced or removed
  // since it was opened: its writes would go nowhere.
  bool fileMoved() const;

  sqlite3* handle() const;

 private:
  void openHandle(const QString& path, Mode mode);
  void applyKey(const QString& passphrase);

  static int onBusy(void* self, int attempt);

  sqlite3* handle_ = nullptr;
  QString path_;
  int cipherMajor_ = 0;
  std::chrono::milliseconds busyWait_ = kDefaultBusyWait;
  std::function<void()> busyNotice_;
  std::chrono::steady_clock::time_point busySince_;
};

class Statement {
 public:
  Statement(Connection& connection, const QString& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameter names are given as in the SQL text, with or without the leading ':'.
  Statement& bind(const QString& name, const QString& value);
  Statement& bind(const QString& name, const char* value) { return bind(name, QString(value)); }
  // None binds NULL.
  Statement& bind(const QString& name, const std::optional<QString>& value) {
    return value ? bind(name, *value) : bindNull(name, ValueType::Text);
  }
  template <std::integral T>
  Statement& bind(const QString& name, T value) {
    return bindInteger(name, static_cast<std::int64_t>(value));
  }
  Statement& bind(const QString& name, double value);
  Statement& bind(const QString& name, const QDate& value);
  Statement& bindNull(const QString& name, ValueType type);

  // Steps to the next row; false once the statement is done.
  bool next();
  // Runs a statement that returns no rows (or ignores them).
  void exec();
  // Rewinds for another run with new parameters; bound values stay until re-bound.
  void reset();

  int columnCount() const;
  QString columnName(int column) const;
  // Column lookup ignores letter case, as SQL does; an unknown name throws.
  int columnIndex(const QString& name) const;

  bool isNull(const QString& column) const { return isNull(columnIndex(column)); }
  QString text(const QString& column) const { return text(columnIndex(column)); }
  std::int64_t integer(const QString& column) const { return integer(columnIndex(column)); }
  double real(const QString& column) const { return real(columnIndex(column)); }
  QDate date(const QString& column) const { return date(columnIndex(column)); }

  bool isNull(int column) const;
  QString text(int column) const;  // NULL reads as an empty text
  // The text as the engine holds it, UTF-8, valid until the next step.
  QByteArrayView utf8(int column) const;
  std::int64_t integer(int column) const;
  double real(int column) const;
  QDate date(int column) const;  // NULL or unreadable text gives an invalid date

 private:
  Statement& bindInteger(const QString& name, std::int64_t value);
  int parameterIndex(const QString& name) const;
  void check(int rc) const;

  Connection& connection_;
  sqlite3_stmt* statement_ = nullptr;
  std::vector<QString> columnNames_;
};

// Rolls back unless commit() was reached, so an exception leaves the data as it was.
class Transaction {
 public:
  enum class Lock {
    // The write lock at once: a transaction that read first could not wait for
    // another writer without a deadlock, and would fail at its first write.
    Write,
    // Only when it first writes: for work that mostly finds nothing to change,
    // and must not wait for another program's write to find that out.
    OnFirstWrite,
  };
  explicit Transaction(Connection& connection, Lock lock = Lock::Write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

// Dates are stored as ISO text ("yyyy-MM-dd"), which sorts and compares in SQL.
QString DateToStorage(const QDate& date);
QDate DateFromStorage(const QString& text);

}  // namespace tresoria::db
