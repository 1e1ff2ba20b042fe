/*
 * Reads and writes the owner's row in MASTERPASSWORD: the master password, stored as a hash, and
 * the owner's contact and server details. login() checks a typed password against every row,
 * accepting both hashes and plain stored values. When the database may be written, it replaces a
 * matching plain value with its hash. check() validates an owner form, and save() replaces the
 * table's contents with the form, keeping the stored password when both password fields are empty.
 */
#include "client/core/MasterPasswordStore.h"

#include "client/core/PasswordHash.h"
#include "common/Database.h"
#include "common/Tables.h"

#include <stdexcept>

namespace tresoria {

namespace {

using db::Statement;

constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;

// readable tells an unreadable port apart from one out of range; the value is not range-checked
// here.
std::optional<int> ParsePort(const QString& text, bool* readable) {
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  *readable = ok;
  return ok ? std::optional<int>(port) : std::nullopt;
}

// An empty password pair means "keep the stored password", when there is one.
bool KeepsStoredPassword(const OwnerForm& form, bool passwordStored) {
  // Both fields must be empty; a password typed only once is a change and goes through the checks.
  return passwordStored && form.pass.isEmpty() && form.confirmPass.isEmpty();
}

}  // namespace

std::optional<QString> MasterPasswordStore::storedPass() {
  // Only the first row is read, and save() always leaves exactly one row.
  Statement query(db_, QStringLiteral("select pass from MASTERPASSWORD"));
  if (!query.next()) {
    return std::nullopt;
  }
  return query.text(QStringLiteral("PASS"));
}

bool MasterPasswordStore::hasPassword() {
  const std::optional<QString> pass = storedPass();
  // A stored value of only whitespace counts as no password.
  return pass && !pass->trimmed().isEmpty();
}

LoginResult MasterPasswordStore::login(const QString& typed) {
  if (!hasPassword()) {
    return LoginResult::NoPasswordSet;
  }
  // rowid is selected so that a matching plain value can be rewritten in its own row.
  Statement rows(db_, QStringLiteral("select rowid as RID, pass from MASTERPASSWORD"));
  while (rows.next()) {
    const QString stored = rows.text(QStringLiteral("PASS"));
    // IsPasswordHash decides whether the stored value is checked through VerifyPassword or
    // compared as plain text.
    if (IsPasswordHash(stored)) {
      if (VerifyPassword(typed, stored)) {
        return LoginResult::Accepted;
      }
    } else if (stored == typed) {
      // A read-only database accepts the plain match without hashing it.
      if (db_.isReadOnly()) {
        return LoginResult::Accepted;  // hashed at the next log-in that may write
      }
      const std::int64_t rowId = rows.integer(QStringLiteral("RID"));
      // The reading statement is reset first, ending the open select before the same table is
      // updated.
      rows.reset();
      Statement rehash(db_,
                       QStringLiteral("update MASTERPASSWORD set pass = :pass where rowid = :rid"));
      rehash.bind(QStringLiteral("pass"), HashPassword(typed))
          .bind(QStringLiteral("rid"), rowId)
          .exec();
      return LoginResult::Accepted;
    }
  }
  // Invalid comes only after no row matched; a hash that fails verification moves on to the next
  // row.
  return LoginResult::Invalid;
}

OwnerRecord MasterPasswordStore::load() {
  Statement query(db_, QStringLiteral("select * from MASTERPASSWORD"));
  OwnerRecord record;
  // With no row, exists stays false and every field stays empty.
  if (!query.next()) {
    return record;
  }
  record.exists = true;
  record.name = query.text(QStringLiteral("Name"));
  record.phone = query.text(QStringLiteral("Phone"));
  record.email = query.text(QStringLiteral("Email"));
  record.country = query.text(QStringLiteral("Country"));
  record.state = query.text(QStringLiteral("State"));
  record.province = query.text(QStringLiteral("Province"));
  record.city = query.text(QStringLiteral("City"));
  record.address = query.text(QStringLiteral("Address"));
  record.comment = query.text(QStringLiteral("COMMENT"));
  record.host = query.text(QStringLiteral("HOST"));
  // A NULL port stays unset instead of reading as 0.
  if (!query.isNull(QStringLiteral("PORT"))) {
    record.port = static_cast<int>(query.integer(QStringLiteral("PORT")));
  }
  record.userName = query.text(QStringLiteral("USERNAME"));
  record.password = query.text(QStringLiteral("PASSWORD"));
  return record;
}

std::optional<OwnerFormProblem> MasterPasswordStore::check(const OwnerForm& form,
                                                           bool passwordStored) {
  // A kept password counts as entered, so saving the stored row unchanged works.
  const bool keepsPassword = KeepsStoredPassword(form, passwordStored);
  // Host, user, password, port and notes do not count toward having entered anything; only the
  // fields listed here do.
  const QString counted = form.pass + form.confirmPass + form.name + form.phone + form.email +
                          form.state + form.province + form.city + form.address + form.country;
  if (!keepsPassword && counted.trimmed().isEmpty()) {
    // The "о" of "nоt" is the Cyrillic letter U+043E.
    return OwnerFormProblem{QStringLiteral("You did n\u043Et enter anything!"), OwnerField::Name};
  }
  if (!keepsPassword) {
    // A password of blanks is refused, but any other password is kept exactly, surrounding blanks
    // included.
    if (form.pass.trimmed().isEmpty()) {
      return OwnerFormProblem{QStringLiteral("Enter password!"), OwnerField::Pass};
    }
    if (form.pass != form.confirmPass) {
      return OwnerFormProblem{QStringLiteral("The password and confirm password are not the same!"),
                              OwnerField::ConfirmPass};
    }
  }
  // An empty port is allowed and later stored as NULL. For example, "80 " passes as 80, "8o" is
  // invalid and "70000" is out of range.
  if (!form.port.trimmed().isEmpty()) {
    bool readable = false;
    const std::optional<int> port = ParsePort(form.port, &readable);
    if (!readable) {
      return OwnerFormProblem{QStringLiteral("Invalid Port!"), OwnerField::Port};
    }
    if (*port < kMinPort || *port > kMaxPort) {
      return OwnerFormProblem{QStringLiteral("The port must be a number from 1 to 65535!"),
                              OwnerField::Port};
    }
  }
  return std::nullopt;
}

void MasterPasswordStore::save(const OwnerForm& form) {
  const std::optional<QString> stored = storedPass();
  QString pass;
  if (KeepsStoredPassword(form, stored && !stored->trimmed().isEmpty())) {
    // The stored value is reused, and a plain one is hashed now, so the row written always holds a
    // hash.
    pass = IsPasswordHash(*stored) ? *stored : HashPassword(*stored);
  } else if (form.pass.trimmed().isEmpty()) {
    throw std::invalid_argument("Enter password!");  // never an empty master password
  } else {
    pass = HashPassword(form.pass);
  }

  // The delete and the insert are made permanent together by commit() below.
  db::Transaction transaction(db_);
  Statement(db_, QStringLiteral("Delete from MASTERPASSWORD")).exec();
  const db::Table& table = db::MasterPasswordTable();
  // Columns are bound by name, while Country and PORT are bound separately below because either
  // may be NULL.
  Statement insert(db_, table.insertStatement(table.valueColumns()));
  insert.bind(QStringLiteral("pass"), pass)
      .bind(QStringLiteral("Name"), form.name)
      .bind(QStringLiteral("Phone"), form.phone)
      .bind(QStringLiteral("EMAIL"), form.email)
      .bind(QStringLiteral("State"), form.state)
      .bind(QStringLiteral("Province"), form.province)
      .bind(QStringLiteral("City"), form.city)
      .bind(QStringLiteral("Address"), form.address)
      .bind(QStringLiteral("COMMENT"), form.notes)
      .bind(QStringLiteral("HOST"), form.host)
      .bind(QStringLiteral("USERNAME"), form.user)
      .bind(QStringLiteral("PASSWORD"), form.password);
  // A blank country is stored as NULL, not as an empty string.
  if (form.country.trimmed().isEmpty()) {
    insert.bindNull(QStringLiteral("Country"), db::ValueType::Text);
  } else {
    insert.bind(QStringLiteral("Country"), form.country);
  }
  bool readable = false;
  // An empty or unreadable port is stored as NULL; save() does no range check, which is left to
  // check().
  if (const std::optional<int> port = ParsePort(form.port, &readable)) {
    insert.bind(QStringLiteral("PORT"), *port);
  } else {
    insert.bindNull(QStringLiteral("PORT"), db::ValueType::Integer);
  }
  insert.exec();
  transaction.commit();
}

}  // namespace tresoria
