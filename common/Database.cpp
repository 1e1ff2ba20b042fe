/*
 * Wraps the SQLite C API for an encrypting build. Connection opens a handle, refuses a library
 * without cipher_version, applies the key and probes it with a schema read. Statement prepares
 * SQL, binds named parameters, steps rows and reads columns. Transaction begins on construction
 * and rolls back on destruction unless committed. Engine failures become DatabaseError, and busy
 * becomes BusyError with a fixed text; a busy handler waits in growing steps up to a set time, and
 * dates are stored as yyyy-MM-dd text.
 */
#include "common/Database.h"

#include "common/DatabaseFailure.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace tresoria::db {

namespace {

// Atomic so that setting the cost on one thread and reading it on another is defined;
// LeastForTests makes KeyIterations return 1.
std::atomic<KeyCost> gKeyCost{KeyCost::Standard};

// Busy always gets the fixed wallet-busy text. With a handle, the connection's last error text is
// extended by WithWriteFailureReason; without one, only the generic text for the code is
// available.
QString EngineMessage(sqlite3* handle, int rc) {
  if (rc == SQLITE_BUSY) {
    return QString::fromLatin1(kWalletBusy);
  }
  if (handle != nullptr) {
    return WithWriteFailureReason(QString::fromUtf8(sqlite3_errmsg(handle)), handle, rc);
  }
  return QString::fromUtf8(sqlite3_errstr(rc));
}

int OpenFlags(Connection::Mode mode) {
  switch (mode) {
    case Connection::Mode::ReadWriteCreate:
      return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case Connection::Mode::ReadWrite:
      return SQLITE_OPEN_READWRITE;
    case Connection::Mode::ReadOnly:
      return SQLITE_OPEN_READONLY;
  }
  // Reached only for a value outside the listed modes.
  return SQLITE_OPEN_READWRITE;
}

// The engine's failure as the error a caller catches.
[[noreturn]] void Fail(sqlite3* handle, int rc) {
  if (rc == SQLITE_BUSY) {
    throw BusyError();
  }
  throw DatabaseError(EngineMessage(handle, rc), rc);
}

}  // namespace

BusyError::BusyError() : DatabaseError(QString::fromLatin1(kWalletBusy), SQLITE_BUSY) {}

void SetKeyCost(KeyCost cost) {
  gKeyCost = cost;
}

int KeyIterations() {
  return gKeyCost == KeyCost::LeastForTests ? 1 : kStandardKeyIterations;
}

// ---------------------------------------------------------------------------
// Connection

Connection::~Connection() {
  close();
}

void Connection::openHandle(const QString& path, Mode mode) {
  close();
  sqlite3* handle = nullptr;
  // FULLMUTEX makes SQLite serialize use of this handle across threads.
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                 OpenFlags(mode) | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even on failure, and its error text must be read
    // before the handle is closed.
    const QString message = EngineMessage(handle, rc);
    sqlite3_close(handle);
    throw DatabaseError(message, rc);
  }
  handle_ = handle;
  path_ = path;
  // Extended codes are off so result codes compare directly against primary codes such as
  // SQLITE_BUSY. The busy handler keeps a pointer to this Connection, so the object must stay at
  // its address while the handle is open.
  sqlite3_extended_result_codes(handle_, 0);
  sqlite3_busy_handler(handle_, &Connection::onBusy, this);

  // A library without the encryption extension would accept the key silently
  // and write the data in the clear.
  Statement version(*this, QStringLiteral("PRAGMA cipher_version"));
  if (!version.next() || version.text(0).isEmpty()) {
    close();
    throw DatabaseError(QStringLiteral(
        "This SQLite library has no encryption (PRAGMA cipher_version gave no answer); "
        "the database is not opened."));
  }
  // The major version is the text before the first dot, e.g. "4.5.6" gives 4; text that is not a
  // number gives 0.
  cipherMajor_ = version.text(0).section(QLatin1Char('.'), 0, 0).toInt();
}

void Connection::applyKey(const QString& passphrase) {
  const QByteArray key = passphrase.toUtf8();
  const int rc = sqlite3_key(handle_, key.constData(), static_cast<int>(key.size()));
  if (rc != SQLITE_OK) {
    Fail(handle_, rc);
  }
  // SQLCipher 4 writes another page format by default; files must move between builds.
  if (cipherMajor_ >= 4) {
    exec(QStringLiteral("PRAGMA cipher_compatibility = 3"));
  }
  // Only under the test cost, which sets kdf_iter to 1 so keys derive quickly.
  if (KeyIterations() != kStandardKeyIterations) {
    exec(QStringLiteral("PRAGMA kdf_iter = %1").arg(KeyIterations()));
  }
}

void Connection::open(const QString& path, const QString& passphrase, Mode mode) {
  openHandle(path, mode);
  // Any failure in keying or probing closes the handle before rethrowing, so a failed open leaves
  // no half-open connection.
  try {
    applyKey(passphrase);
    // The key is only tried when the schema is first read.
    Statement probe(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // A wrong key surfaces here, as the error that next() throws.
    probe.next();
  } catch (...) {
    close();
    throw;
  }
}

void Connection::openPlain(const QString& path, Mode mode) {
  // No key is applied, but openHandle still demands an encrypting library.
  openHandle(path, mode);
}

void Connection::close() noexcept {
  if (handle_ != nullptr) {
    // close_v2 defers the real close until outstanding statements are finalized.
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
  path_.clear();
}

sqlite3* Connection::handle() const {
  if (handle_ == nullptr) {
    throw DatabaseError(QStringLiteral("The database is not open."));
  }
  return handle_;
}

void Connection::exec(const QString& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // The message is built before sqlite3_free releases the engine's error text.
    const QString message = error != nullptr
                                ? WithWriteFailureReason(QString::fromUtf8(error), handle_, rc)
                                : EngineMessage(handle_, rc);
    sqlite3_free(error);
    if (rc == SQLITE_BUSY) {
      throw BusyError();
    }
    throw DatabaseError(message, rc);
  }
}

bool Connection::isReadOnly() const {
  // sqlite3_db_readonly gives 1 only for a read-only main database; a closed connection counts as
  // writable.
  return handle_ != nullptr && sqlite3_db_readonly(handle_, "main") == 1;
}

bool Connection::inTransaction() const {
  // Autocommit being off means a transaction is open.
  return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0;
}

void Connection::commit() {
  exec(QStringLiteral("COMMIT"));
}

std::int64_t Connection::lastInsertRowId() const {
  return sqlite3_last_insert_rowid(handle());
}

int Connection::changes() const {
  return sqlite3_changes(handle());
}

void Connection::setBusyWait(std::chrono::milliseconds wait) {
  busyWait_ = wait;
}

// Waits in short steps at first, so a commit of another program that takes a
// few milliseconds costs about as much here.
int Connection::onBusy(void* self, int attempt) {
  // attempt counts from 0 within one wait, and the first call stamps its start. busyNotice_ runs
  // once per wait, and only when waiting is allowed. Returning 0 makes SQLite give up with
  // SQLITE_BUSY, which becomes BusyError; a zero wait gives up at once.
  auto& connection = *static_cast<Connection*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) {
    connection.busySince_ = now;
    if (connection.busyWait_.count() > 0 && connection.busyNotice_) {
      connection.busyNotice_();
    }
  }
  // The time left of the allowed wait, e.g. a 2000 ms wait with 1990 ms gone leaves 10 ms.
  const auto left = connection.busyWait_ - (now - connection.busySince_);
  if (left <= std::chrono::milliseconds::zero()) {
    return 0;
  }
  using std::chrono::milliseconds;
  // Clamping attempt to 6 keeps the shift small. Steps run 1, 2, 4, 8, 16, 32 ms, then 50 ms from
  // the seventh attempt on, and each sleep is cut to the time left.
  const milliseconds step =
      std::min<milliseconds>(milliseconds(1 << std::min(attempt, 6)), milliseconds(50));
  std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, left));
  return 1;
}

std::int64_t Connection::dataVersion() {
  // The value changes when another connection commits to the same file.
  Statement version(*this, QStringLiteral("PRAGMA data_version"));
  version.next();
  return version.integer(0);
}

bool Connection::fileMoved() const {
  int moved = 0;
  // False when the connection is closed or the file control is not supported; otherwise it reports
  // a file renamed or deleted underneath the handle.
  return handle_ != nullptr &&
         sqlite3_file_control(handle_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
         moved != 0;
}

// ---------------------------------------------------------------------------
// Statement

Statement::Statement(Connection& connection, const QString& sql) : connection_(connection) {
  // Prepares from the UTF-8 bytes with their length, and caches the column names once for
  // columnIndex and columnName.
  const QByteArray text = sql.toUtf8();
  const int rc = sqlite3_prepare_v2(connection_.handle(), text.constData(),
                                    static_cast<int>(text.size()), &statement_, nullptr);
  if (rc != SQLITE_OK) {
    Fail(connection_.handle(), rc);
  }
  const int count = sqlite3_column_count(statement_);
  columnNames_.reserve(count);
  for (int i = 0; i < count; ++i) {
    columnNames_.push_back(QString::fromUtf8(sqlite3_column_name(statement_, i)));
  }
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) {
    Fail(connection_.handle(), rc);
  }
}

int Statement::parameterIndex(const QString& name) const {
  // "amount" and ":amount" both look up ":amount", so only colon-prefixed parameters are ever
  // found.
  const QString full = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
  const int index = sqlite3_bind_parameter_index(statement_, full.toUtf8().constData());
  if (index == 0) {
    throw DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
  }
  return index;
}

Statement& Statement::bind(const QString& name, const QString& value) {
  const QByteArray text = value.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, because text is freed when this method returns.
  check(sqlite3_bind_text(statement_, parameterIndex(name), text.constData(),
                          static_cast<int>(text.size()), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bindInteger(const QString& name, std::int64_t value) {
  check(sqlite3_bind_int64(statement_, parameterIndex(name), value));
  return *this;
}

Statement& Statement::bind(const QString& name, double value) {
  check(sqlite3_bind_double(statement_, parameterIndex(name), value));
  return *this;
}

Statement& Statement::bind(const QString& name, const QDate& value) {
  // An invalid date is stored as NULL.
  if (!value.isValid()) {
    return bindNull(name, ValueType::Date);
  }
  return bind(name, DateToStorage(value));
}

Statement& Statement::bindNull(const QString& name, ValueType) {
  check(sqlite3_bind_null(statement_, parameterIndex(name)));
  return *this;
}

bool Statement::next() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  // Fail always throws, so no return value is needed after it.
  Fail(connection_.handle(), rc);
}

void Statement::exec() {
  // Runs the statement to completion and discards any rows.
  while (next()) {
  }
}

void Statement::reset() {
  // Bindings survive a reset, so the statement can run again with the same or rebound values.
  sqlite3_reset(statement_);
}

int Statement::columnCount() const {
  return static_cast<int>(columnNames_.size());
}

QString Statement::columnName(int column) const {
  return columnNames_.at(column);
}

int Statement::columnIndex(const QString& name) const {
  for (int i = 0; i < columnCount(); ++i) {
    // Matching ignores case and takes the first match; a missing name throws.
    if (columnNames_[i].compare(name, Qt::CaseInsensitive) == 0) {
      return i;
    }
  }
  throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

QString Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // A NULL column gives a null QString, which is distinct from empty text; the length comes from
  // the byte count.
  return data == nullptr ? QString()
                         : QString::fromUtf8(data, sqlite3_column_bytes(statement_, column));
}

// The view points into engine memory and is valid only until the next step, reset or finalize.
QByteArrayView Statement::utf8(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return data == nullptr ? QByteArrayView()
                         : QByteArrayView(data, sqlite3_column_bytes(statement_, column));
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(statement_, column);
}

QDate Statement::date(int column) const {
  return isNull(column) ? QDate() : DateFromStorage(text(column));
}

// ---------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Connection& connection, Lock lock) : connection_(connection) {
  // BEGIN IMMEDIATE takes the write lock at once, so contention shows at the start rather than at
  // the first write.
  connection_.exec(lock == Lock::Write ? QStringLiteral("BEGIN IMMEDIATE")
                                       : QStringLiteral("BEGIN"));
}

Transaction::~Transaction() {
  // Rolls back only an uncommitted transaction the engine still holds open, because the engine may
  // already have ended it. The raw call ignores errors because a destructor must not throw.
  if (open_ && connection_.inTransaction()) {
    sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  // If the commit throws, open_ stays true and the destructor rolls back.
  connection_.commit();
  open_ = false;
}

QString DateToStorage(const QDate& date) {
  // Four-digit year, two-digit month and two-digit day, joined by dashes.
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate DateFromStorage(const QString& text) {
  // The stored form read by hand: a format parse is set up anew for each
  // call, which a list of 100,000 dates would feel. Anything else as before.
  const auto digit = [&text](qsizetype at) {
    const char16_t c = text[at].unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
  };
  // Fast path: the digit runs at offsets 0, 5 and 8, of lengths 4, 2 and 2, must all be digits;
  // characters after the tenth, such as a time, are ignored.
  if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
    int parts[3] = {0, 0, 0};
    const qsizetype starts[3] = {0, 5, 8};
    const qsizetype lengths[3] = {4, 2, 2};
    bool digits = true;
    for (int part = 0; part < 3 && digits; ++part) {
      for (qsizetype at = starts[part]; at < starts[part] + lengths[part]; ++at) {
        const int value = digit(at);
        digits = digits && value >= 0;
        // A non-digit adds -1 here, but digits is then false, so the corrupted part is never used
        // and the loop stops after that part.
        parts[part] = parts[part] * 10 + value;
      }
    }
    if (digits) {
      return QDate(parts[0], parts[1], parts[2]);  // invalid for a day that does not exist
    }
  }
  // Everything else goes to the format parse of the first ten characters, which returns an invalid
  // date when they do not match.
  return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace tresoria::db
