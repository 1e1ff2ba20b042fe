#pragma once

// The owner's record: the one row of MASTERPASSWORD with the master password,
// the owner's details and the server settings. The master password is kept only
// as a salted slow hash; a row from an older file that still holds the typed
// text is accepted once and re-hashed.

#include <QString>

#include <optional>

namespace tresoria::db {
class Connection;
}

namespace tresoria {

// The stored row as the master-password window shows it; NULL reads as empty.
struct OwnerRecord {
  bool exists = false;
  QString name, phone, email, country, state, province, city, address, comment;
  QString host;
  std::optional<int> port;
  QString userName, password;
};

// The master-password window's fields as typed.
struct OwnerForm {
  QString pass, confirmPass;
  QString name, phone, email, country, state, province, city, address, notes;
  QString host, port, user, password;
};

enum class OwnerField { Pass, ConfirmPass, Name, Port };

struct OwnerFormProblem {
  QString message;
  OwnerField field;
};

enum class LoginResult { NoPasswordSet, Invalid, Accepted };

class MasterPasswordStore {
 public:
  explicit MasterPasswordStore(db::Connection& connection) : db_(connection) {}

  // True when a master password is stored (the first row's pass is not blank).
  bool hasPassword();

  LoginResult login(const QString& typed);

  OwnerRecord load();

  // The first failed check, in the order the window shows them, or nothing.
  // `passwordStored` is hasPassword(): only then may both password fields stay
  // empty, which keeps the stored password.
  static std::optional<OwnerFormProblem> check(const OwnerForm& form, bool passwordStored);

  // Replaces the row in one transaction. With both password fields left empty
  // while a password is stored, the stored password is kept.
  void save(const OwnerForm& form);

 private:
  std::optional<QString> storedPass();

  db::Connection& db_;
};

}  // namespace tresoria
