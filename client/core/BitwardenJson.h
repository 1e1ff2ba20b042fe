#pragma once

// Bitwarden's unencrypted JSON export: items of type 1 (login) and 3 (card)
// are read; 2 (secure note), 4 (identity) and others are counted. An encrypted
// export is refused, as is a file larger than kMaxBytes: the document is read
// whole, so its size bounds the memory.

#include "client/core/ForeignItem.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

class QIODevice;

namespace tresoria {

class BitwardenJsonReader final : public ForeignReader {
 public:
  static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

  BitwardenJsonReader(QIODevice& device, QString source);
  std::optional<ForeignItem> next() override;

 private:
  QString source_;
  QJsonArray items_;
  QHash<QString, QString> folders_;  // by ID
  qsizetype next_ = 0;
};

}  // namespace tresoria
