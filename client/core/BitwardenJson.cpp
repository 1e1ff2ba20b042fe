/*
 * Reads an unencrypted Bitwarden JSON export and hands it out one item at a time. The constructor
 * checks the size and format, then keeps the items array and a map from folder ID to folder name.
 * Each call to next() walks forward from a saved index. It counts skipped items in skipped_ and
 * returns the next login or card as a ForeignItem, or nothing when the array is exhausted. Any
 * problem throws ForeignFileError naming the source.
 */
#include "client/core/BitwardenJson.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tresoria {

namespace {

// A value as text: numbers and booleans as JSON writes them, null as empty.
QString Text(const QJsonValue& value) {
  // Example: 12 becomes "12" and true becomes "true". Objects, arrays and null give an empty
  // string.
  if (value.isString()) {
    return value.toString();
  }
  if (value.isDouble()) {
    return QString::number(value.toDouble(), 'g', 17);
  }
  if (value.isBool()) {
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  }
  return {};
}

// Bitwarden's item type numbers; kLinkedField is a value of a custom field's own type.
constexpr int kLogin = 1;
constexpr int kSecureNote = 2;
constexpr int kCard = 3;
constexpr int kIdentity = 4;
constexpr int kLinkedField = 3;

}  // namespace

BitwardenJsonReader::BitwardenJsonReader(QIODevice& device, QString source)
    : source_(std::move(source)) {
  const auto refuse = [this](const QString& why) {
    throw ForeignFileError(QStringLiteral("%1 is no Bitwarden JSON export: %2.").arg(source_, why));
  };
  // A device whose size is known is refused before anything is read.
  if (!device.isSequential() && device.size() > kMaxBytes) {
    throw ForeignFileError(
        QStringLiteral("%1 is larger than %2 MiB, more than a Bitwarden JSON export is taken "
                       "from.")
            .arg(source_)
            .arg(kMaxBytes / (1024 * 1024)));
  }
  // Reading one byte past the limit also catches a sequential device with no known size, without
  // reading more than kMaxBytes + 1.
  const QByteArray bytes = device.read(kMaxBytes + 1);
  if (bytes.size() > kMaxBytes) {
    throw ForeignFileError(
        QStringLiteral("%1 is larger than %2 MiB, more than a Bitwarden JSON export is taken "
                       "from.")
            .arg(source_)
            .arg(kMaxBytes / (1024 * 1024)));
  }
  if (bytes.trimmed().isEmpty()) {
    refuse(QStringLiteral("it is empty"));
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    // Turns the byte offset of the parse error into a line number: the newlines before it, plus
    // one.
    const qsizetype line = bytes.left(error.offset).count('\n') + 1;
    throw ForeignFileError(
        QStringLiteral("%1, line %2: %3.").arg(source_).arg(line).arg(error.errorString()));
  }
  if (!document.isObject()) {
    refuse(QStringLiteral("it holds no object"));
  }
  const QJsonObject root = document.object();
  if (root.value(QLatin1String("encrypted")).toBool()) {
    throw ForeignFileError(
        QStringLiteral("%1 is an encrypted Bitwarden export, which cannot be read here. Export "
                       "the vault again in the format \".json\" (not encrypted) and import that "
                       "file; delete it once imported.")
            .arg(source_));
  }
  if (!root.value(QLatin1String("items")).isArray()) {
    refuse(QStringLiteral("it has no \"items\" list"));
  }
  items_ = root.value(QLatin1String("items")).toArray();
  // A missing folders list reads as empty, so every item's Folder extra stays blank.
  for (const QJsonValue& folder : root.value(QLatin1String("folders")).toArray()) {
    folders_.insert(Text(folder[QLatin1String("id")]), Text(folder[QLatin1String("name")]));
  }
}

std::optional<ForeignItem> BitwardenJsonReader::next() {
  while (next_ < items_.size()) {
    // next_ counts the items already consumed, so `number` is the item's 1-based position in the
    // error messages.
    const qsizetype number = ++next_;
    const QJsonObject object = items_.at(number - 1).toObject();
    const QString name = Text(object.value(QLatin1String("name")));
    // The label used in messages, with the name cut to 40 characters.
    const QString where =
        QStringLiteral("%1, item %2 (\"%3\")").arg(source_).arg(number).arg(name.left(40));
    if (!items_.at(number - 1).isObject()) {
      throw ForeignFileError(
          QStringLiteral("%1, item %2: it is no object.").arg(source_).arg(number));
    }
    // A missing or non-integer type reads as -1, which is counted as other.
    const int type = object.value(QLatin1String("type")).toInt(-1);
    // An item with any deletedDate sits in the trash; it is counted, whatever its type.
    if (!Text(object.value(QLatin1String("deletedDate"))).isEmpty()) {
      ++skipped_.recycleBin;
      continue;
    }
    // Anything but a login or card is skipped: secure notes and identities each have a counter,
    // every other type goes to other.
    if (type == kSecureNote || type == kIdentity || (type != kLogin && type != kCard)) {
      ++(type == kSecureNote ? skipped_.secureNotes
         : type == kIdentity ? skipped_.identities
                             : skipped_.other);
      continue;
    }
    // Password history is never imported, only counted.
    skipped_.historyEntries +=
        static_cast<int>(object.value(QLatin1String("passwordHistory")).toArray().size());
    ForeignItem item;
    item.where = where;
    item.name = name;
    item.notes = Text(object.value(QLatin1String("notes")));
    const QString folder = Text(object.value(QLatin1String("folderId")));
    item.addExtra(QStringLiteral("Folder"), folders_.value(folder));
    if (type == kLogin) {
      const QJsonObject login = object.value(QLatin1String("login")).toObject();
      item.userName = Text(login.value(QLatin1String("username")));
      item.password = Text(login.value(QLatin1String("password")));
      bool first = true;
      // Blank URIs are ignored. Example: uris "", "a.com", "b.com" give url a.com and one URL
      // extra, b.com.
      for (const QJsonValue& uri : login.value(QLatin1String("uris")).toArray()) {
        const QString address = Text(uri[QLatin1String("uri")]);
        if (address.isEmpty()) {
          continue;
        }
        if (first) {
          item.url = address;
          first = false;
        } else {
          item.extras.emplace_back(QStringLiteral("URL"), address);
        }
      }
      item.addExtra(QStringLiteral("TOTP"), Text(login.value(QLatin1String("totp"))));
    } else {
      item.kind = ForeignItem::Kind::Card;
      const QJsonObject card = object.value(QLatin1String("card")).toObject();
      item.holder = Text(card.value(QLatin1String("cardholderName")));
      item.brand = Text(card.value(QLatin1String("brand")));
      item.number = Text(card.value(QLatin1String("number")));
      item.expiryMonth = Text(card.value(QLatin1String("expMonth")));
      item.expiryYear = Text(card.value(QLatin1String("expYear")));
      item.code = Text(card.value(QLatin1String("code")));
    }
    for (const QJsonValue& field : object.value(QLatin1String("fields")).toArray()) {
      // Linked fields are dropped; every other custom field becomes a name/value extra, after the
      // Folder, URL and TOTP extras.
      if (field[QLatin1String("type")].toInt() == kLinkedField) {
        continue;  // it only points at another value of the item
      }
      item.extras.emplace_back(Text(field[QLatin1String("name")]),
                               Text(field[QLatin1String("value")]));
    }
    return item;
  }
  return std::nullopt;
}

}  // namespace tresoria
