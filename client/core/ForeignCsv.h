#pragma once

// The two comma-separated exports of other password managers: KeePassXC's and
// Bitwarden's. Columns are found by their header names, in any order.

#include "client/core/CsvReader.h"
#include "client/core/ForeignItem.h"

#include <QHash>

namespace tresoria {

// "Group","Title","Username","Password","URL","Notes","TOTP", ...: the group
// path's first part (the database's top group) is left out; entries under the
// top group's "Recycle Bin" are passed over and counted.
class KeePassXcCsvReader final : public ForeignReader {
 public:
  KeePassXcCsvReader(QIODevice& device, const QString& source);
  std::optional<ForeignItem> next() override;

 private:
  CsvReader csv_;
  QHash<QString, int> columns_;
  qsizetype width_ = 0;
};

// folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,
// login_password,login_totp: logins become items; notes, cards and identities
// are counted. "fields" holds one "name: value" per line; login_uri may hold
// several addresses.
class BitwardenCsvReader final : public ForeignReader {
 public:
  BitwardenCsvReader(QIODevice& device, const QString& source);
  std::optional<ForeignItem> next() override;

 private:
  CsvReader csv_;
  QHash<QString, int> columns_;
  qsizetype width_ = 0;
};

// Several addresses in one text, one per line or separated by commas: the
// first, then the rest. A comma separates only when an address with a scheme
// ("https://") follows it, so that one address with a comma stays whole.
QStringList SplitAddresses(const QString& text);

}  // namespace tresoria
