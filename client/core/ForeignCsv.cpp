/*
 * Reads KeePassXC and Bitwarden CSV exports into ForeignItems one record at a time. Each reader's
 * constructor consumes the header through ReadHeader, which maps trimmed, lower-cased column names
 * to positions and keeps the header's width. next() then checks every record against that width,
 * looks fields up by name through Field, and counts and skips the records that give no item.
 * SplitAddresses breaks a cell of addresses into separate ones.
 */
#include "client/core/ForeignCsv.h"

#include <QRegularExpression>

namespace tresoria {

namespace {

// The header's columns by lower-case name; the names `required` must be there.
QHash<QString, int> ReadHeader(CsvReader& csv, const char* format,
                               std::initializer_list<const char*> required, qsizetype& width) {
  QStringList header;
  if (!csv.next(header)) {
    throw ForeignFileError(QStringLiteral("%1 is empty: it is no %2 export.")
                               .arg(csv.source(), QLatin1String(format)));
  }
  QHash<QString, int> columns;
  for (int i = 0; i < header.size(); ++i) {
    // If a name repeats, the later column overwrites the earlier one, so the last column of that
    // name wins. Keys are lower case, so "Title" and "TITLE" both match a lookup of "title".
    columns.insert(header[i].trimmed().toLower(), i);
  }
  QStringList missing;
  for (const char* name : required) {
    // Required names are lowered only for the check. The message keeps the spelling given by the
    // caller.
    if (!columns.contains(QString::fromLatin1(name).toLower())) {
      missing << QString::fromLatin1(name);
    }
  }
  if (!missing.isEmpty()) {
    // %3 pluralises "column", so two missing names read "columns Title, URL".
    throw ForeignFileError(
        QStringLiteral("%1 is no %2 export: its first line lacks the column%3 %4.")
            .arg(csv.source(), QLatin1String(format),
                 missing.size() > 1 ? QStringLiteral("s") : QString(),
                 missing.join(QStringLiteral(", "))));
  }
  width = header.size();
  return columns;
}

void CheckWidth(const CsvReader& csv, const QStringList& fields, qsizetype width) {
  // A record with a stray or missing separator would shift values into the wrong columns, so any
  // width other than the header's stops the read.
  if (fields.size() != width) {
    throw ForeignFileError(QStringLiteral("%1: the record has %2 fields where the header has %3.")
                               .arg(csv.where())
                               .arg(fields.size())
                               .arg(width));
  }
}

QString Field(const QStringList& fields, const QHash<QString, int>& columns, const char* name) {
  // A column absent from the header gives an empty string, not an error. `name` must be lower case
  // to match the keys.
  const int at = columns.value(QLatin1String(name), -1);
  return at < 0 ? QString() : fields.at(at);
}

}  // namespace

QStringList SplitAddresses(const QString& text) {
  static const QRegularExpression kSchemeAhead(
      QStringLiteral(",\\s*(?=[A-Za-z][A-Za-z0-9+.-]*://)"));
  QStringList addresses;
  // CRLF, LF and CR all end a line. Pieces are trimmed, and blank ones are dropped.
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
    for (const QString& address : line.split(kSchemeAhead)) {
      if (!address.trimmed().isEmpty()) {
        addresses << address.trimmed();
      }
    }
  }
  return addresses;
}

KeePassXcCsvReader::KeePassXcCsvReader(QIODevice& device, const QString& source)
    : csv_(device, source) {
  columns_ = ReadHeader(csv_, "KeePassXC CSV", {"Title", "Username", "Password", "URL"}, width_);
}

std::optional<ForeignItem> KeePassXcCsvReader::next() {
  QStringList fields;
  while (csv_.next(fields)) {
    CheckWidth(csv_, fields, width_);
    // split() yields at least one part even for an empty cell, so removeFirst() always has a part
    // to remove.
    QStringList group = Field(fields, columns_, "group").split(QLatin1Char('/'));
    group.removeFirst();  // the database's top group
    // Only a Recycle Bin directly under the top group is skipped. One nested deeper is imported
    // along with its path.
    if (!group.isEmpty() && group.front() == QLatin1String("Recycle Bin")) {
      ++skipped_.recycleBin;
      continue;
    }
    ForeignItem item;
    item.where = csv_.where();
    item.name = Field(fields, columns_, "title");
    item.userName = Field(fields, columns_, "username");
    item.password = Field(fields, columns_, "password");
    item.url = Field(fields, columns_, "url");
    item.notes = Field(fields, columns_, "notes");
    // For "Root/Mail/Work" the extra is "Mail/Work". An entry directly in the top group gives an
    // empty path, which addExtra drops.
    item.addExtra(QStringLiteral("Group"), group.join(QLatin1Char('/')));
    item.addExtra(QStringLiteral("TOTP"), Field(fields, columns_, "totp"));
    return item;
  }
  return std::nullopt;
}

BitwardenCsvReader::BitwardenCsvReader(QIODevice& device, const QString& source)
    : csv_(device, source) {
  columns_ = ReadHeader(csv_, "Bitwarden CSV",
                        {"type", "name", "login_uri", "login_username", "login_password"}, width_);
}

std::optional<ForeignItem> BitwardenCsvReader::next() {
  QStringList fields;
  while (csv_.next(fields)) {
    CheckWidth(csv_, fields, width_);
    // The type is compared trimmed and in lower case, so " Login" counts as a login.
    const QString type = Field(fields, columns_, "type").trimmed().toLower();
    if (type == QLatin1String("note")) {
      ++skipped_.secureNotes;
      continue;
    }
    if (type == QLatin1String("card") || type == QLatin1String("identity")) {
      // Cards are counted under `other`, identities under `identities`.
      ++(type == QLatin1String("card") ? skipped_.other : skipped_.identities);
      continue;
    }
    if (type != QLatin1String("login")) {
      // The unknown type is cut to 40 characters in the message.
      throw ForeignFileError(QStringLiteral("%1: the type \"%2\" is none of login, note, card "
                                            "and identity.")
                                 .arg(csv_.where(), type.left(40)));
    }
    ForeignItem item;
    item.where = csv_.where();
    item.name = Field(fields, columns_, "name");
    item.notes = Field(fields, columns_, "notes");
    item.userName = Field(fields, columns_, "login_username");
    item.password = Field(fields, columns_, "login_password");
    item.addExtra(QStringLiteral("Folder"), Field(fields, columns_, "folder"));
    item.addExtra(QStringLiteral("Collections"), Field(fields, columns_, "collections"));
    // The first address fills the URL column, and each further one becomes a "URL" extra in the
    // file's order.
    QStringList addresses = SplitAddresses(Field(fields, columns_, "login_uri"));
    if (!addresses.isEmpty()) {
      item.url = addresses.takeFirst();
    }
    for (const QString& address : addresses) {
      item.extras.emplace_back(QStringLiteral("URL"), address);
    }
    item.addExtra(QStringLiteral("TOTP"), Field(fields, columns_, "login_totp"));
    const QString custom = Field(fields, columns_, "fields");
    // Splitting on LF and chopping a trailing CR handles both line endings. Empty lines are
    // skipped.
    for (QString line : custom.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      if (line.endsWith(QLatin1Char('\r'))) {
        line.chop(1);
      }
      const qsizetype colon = line.indexOf(QLatin1Char(':'));
      // A line without a colon is kept as an unlabelled value.
      if (colon < 0) {
        item.extras.emplace_back(QString(), line);
        continue;
      }
      // Splitting is at the first colon, so "a: b:c" gives label "a" and value "b:c". Only one
      // leading space is dropped.
      QString value = line.mid(colon + 1);
      if (value.startsWith(QLatin1Char(' '))) {
        value.remove(0, 1);  // written as "name: value"
      }
      item.extras.emplace_back(line.left(colon).trimmed(), value);
    }
    return item;
  }
  return std::nullopt;
}

}  // namespace tresoria
