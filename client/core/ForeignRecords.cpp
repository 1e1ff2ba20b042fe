/*
 * Turns a ForeignItem into a record of the wallet's web or card table through RecordOf. Every
 * value passes through Set, which refuses text longer than the column's editor limit and stores
 * blank text as NULL where the column asks for that. Extras that get no column of their own are
 * appended to COMMENT by NotesWith.
 */
#include "client/core/ForeignRecords.h"

#include "common/Tables.h"

#include <QRegularExpression>

namespace tresoria {

namespace {

bool LooksLikeEmail(const QString& text) {
  static const QRegularExpression kEmail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  return kEmail.match(text).hasMatch();
}

// The item's notes with the block of what has no column after a blank line.
QString NotesWith(const QString& notes, const std::vector<std::pair<QString, QString>>& extras) {
  QStringList lines;
  for (const auto& [label, value] : extras) {
    // For notes "hi" with extras ("Group", "Mail") and ("", "x"), the result is "hi\n\nGroup:
    // Mail\nx".
    lines << (label.isEmpty() ? value : label + QStringLiteral(": ") + value);
  }
  if (lines.isEmpty()) {
    return notes;
  }
  const QString block = lines.join(QLatin1Char('\n'));
  return notes.isEmpty() ? block : notes + QStringLiteral("\n\n") + block;
}

// "1" or "01" and "2026" or "26" as MM/YY; none when either does not read.
std::optional<QString> Expiry(const QString& month, const QString& year) {
  bool monthOk = false;
  bool yearOk = false;
  const int m = month.trimmed().toInt(&monthOk);
  const QString y = year.trimmed();
  y.toInt(&yearOk);
  // The year is only checked to be an integer of two or four characters.
  if (!monthOk || m < 1 || m > 12 || !yearOk || (y.size() != 2 && y.size() != 4)) {
    return std::nullopt;
  }
  // Month "3" with year "2026" gives "03/26". A year of "26" stays "26".
  return QStringLiteral("%1/%2").arg(m, 2, 10, QLatin1Char('0')).arg(y.right(2));
}

void Set(db::Record& record, const ForeignItem& item, const char* name, const QString& value) {
  const db::Column& column = record.table().column(QLatin1String(name));
  // Length is counted in UTF-16 code units, as QString::size() counts.
  if (value.size() > column.editorLimit()) {
    throw ForeignFileError(
        QStringLiteral("%1: the %2 has %3 characters, more than the %4 the wallet takes.")
            .arg(item.where, QString::fromLatin1(column.label).toLower())
            .arg(value.size())
            .arg(column.editorLimit()));
  }
  record.set(column.columnName(),
             column.blankIsNull && value.trimmed().isEmpty() ? QVariant() : QVariant(value));
}

db::Record WebRecordOf(const ForeignItem& item) {
  std::vector<std::pair<QString, QString>> extras;
  std::optional<QString> email;
  for (const auto& extra : item.extras) {
    // The first extra labelled "email", in any case, is taken even when empty. Later ones stay in
    // the extras.
    if (!email && extra.first.compare(QLatin1String("email"), Qt::CaseInsensitive) == 0) {
      email = extra.second;
    } else {
      extras.push_back(extra);
    }
  }
  if (!email) {
    email = LooksLikeEmail(item.userName.trimmed()) ? item.userName.trimmed() : QString();
  }
  db::Record record(db::WebTable());
  Set(record, item, "NAME", item.name);
  Set(record, item, "URL", item.url);
  Set(record, item, "EMAIL", *email);
  Set(record, item, "USER", item.userName);
  Set(record, item, "PASS", item.password);
  Set(record, item, "COMMENT", NotesWith(item.notes, extras));
  return record;
}

db::Record CardRecordOf(const ForeignItem& item) {
  std::vector<std::pair<QString, QString>> extras = item.extras;
  QString valid;
  // When both parts are blank, CARDVALID stays empty and nothing is added to the extras.
  if (!item.expiryMonth.trimmed().isEmpty() || !item.expiryYear.trimmed().isEmpty()) {
    if (const auto expiry = Expiry(item.expiryMonth, item.expiryYear)) {
      valid = *expiry;
    } else {
      // Kept as the file has it rather than guessed at.
      extras.insert(extras.begin(),
                    {QStringLiteral("Expires"),
                     (item.expiryMonth.trimmed() + QLatin1Char('/') + item.expiryYear.trimmed())});
    }
  }
  QString number = item.number;
  // "1234 5678-9012" becomes "123456789012".
  number.remove(QRegularExpression(QStringLiteral("[\\s-]")));
  db::Record record(db::CardTable());
  Set(record, item, "Name", item.name);
  Set(record, item, "CARDTYPE", item.brand);
  Set(record, item, "CARDNUMBER", number);
  Set(record, item, "CARDVALID", valid);
  Set(record, item, "CVC", item.code);
  // A ForeignItem carries no PIN, so the PIN is always set empty.
  Set(record, item, "PIN", QString());
  Set(record, item, "CARDHOLDER", item.holder);
  Set(record, item, "COMMENT", NotesWith(item.notes, extras));
  return record;
}

}  // namespace

db::Record RecordOf(const ForeignItem& item) {
  return item.kind == ForeignItem::Kind::Card ? CardRecordOf(item) : WebRecordOf(item);
}

}  // namespace tresoria
