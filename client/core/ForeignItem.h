#pragma once

// What the readers of other password managers' exports give: one login or card
// at a time, as the file has it, and a count of what they passed over.

#include "common/Error.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tresoria {

// A file that cannot be read as the format it was taken for; the text names
// the file and the line, entry or item.
class ForeignFileError : public Error {
 public:
  using Error::Error;
};

struct ForeignItem {
  enum class Kind { Login, Card };
  Kind kind = Kind::Login;
  QString where;  // "export.csv, line 12", for error texts
  QString name;
  QString notes;
  // A login's.
  QString url;
  QString userName;
  QString password;
  // A card's.
  QString brand;
  QString number;
  QString holder;
  QString code;
  QString expiryMonth;
  QString expiryYear;
  // What has no column, in the file's order, as label and value: the group or
  // folder, a TOTP secret, custom fields, further addresses.
  std::vector<std::pair<QString, QString>> extras;

  // Keeps a value that has no column; an empty one says nothing.
  void addExtra(const QString& label, const QString& value) {
    if (!value.isEmpty()) {
      extras.emplace_back(label, value);
    }
  }
};

// What a reader passed over, by reason.
struct SkippedItems {
  int secureNotes = 0;
  int identities = 0;
  int historyEntries = 0;
  int recycleBin = 0;
  int other = 0;  // kinds the wallet has no place for
};

class ForeignReader {
 public:
  virtual ~ForeignReader() = default;
  // The next login or card; none at the end. Throws ForeignFileError.
  virtual std::optional<ForeignItem> next() = 0;
  const SkippedItems& skipped() const { return skipped_; }

 protected:
  SkippedItems skipped_;
};

}  // namespace tresoria
