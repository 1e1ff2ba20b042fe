/*
 * Reads and writes XML data packets: a DATAPACKET root whose METADATA/FIELDS lists typed fields
 * and whose ROWDATA holds one empty ROW element per record, each value an attribute named after
 * its field. PacketWriter writes the whole header in its constructor, then takes rows, and finish
 * closes the document and reports any device error. PacketReader feeds the file in chunks to a
 * QXmlStreamReader, tracks nesting as a stack of places, records each FIELD, and stops at every
 * ROW with its attribute values held as raw strings by field index. A null raw string means the
 * attribute was absent; an empty non-null one means present but empty. PacketValue turns one raw
 * string into text, a number, a date or an integer by its field's kind, throwing a PacketError
 * that names the source, row and field when it does not fit.
 */
#include "client/core/XmlPacket.h"

#include <QIODevice>
#include <QTime>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tresoria::xml {

namespace {

// feed reads at most this many bytes per call.
constexpr qint64 kChunkBytes = 64 * 1024;
// Far above any record; a larger element is an attack or a broken file.
constexpr qint64 kMaxElementBytes = 16 * 1024 * 1024;
// enter refuses an element when this many places are already open, so the 33rd nested level is the
// first refused.
constexpr size_t kMaxDepth = 32;

// Quoted for messages and cut to 40 characters: a 50-character value shows its first 40, then
// "...".
QString Shown(const QString& value) {
  return QLatin1Char('"') + (value.size() > 40 ? value.left(40) + QStringLiteral("...") : value) +
         QLatin1Char('"');
}

// Trimmed, so " 42 " reads as 42; empty text and numbers beyond qint64 give nullopt.
std::optional<qint64> ParseInteger(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> ParseFloat(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);  // always with a "." for decimals
  return ok ? std::optional(value) : std::nullopt;
}

// Only exactly eight characters are tried; any other length is nullopt at once.
std::optional<QDate> ParseDate(QStringView text) {
  if (text.size() != 8) {
    return std::nullopt;
  }
  // Eight digits, as packets write dates, are read directly: the general
  // parser took a sixth of a large import's time. The dates are the same.
  const auto digit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
  // Year from the first four digits, month and day from the next two pairs; an impossible date
  // such as month 13 gives nullopt instead of reaching the general parser.
  if (std::all_of(text.begin(), text.end(), digit)) {
    const auto number = [text](qsizetype from, qsizetype count) {
      int value = 0;
      for (const QChar c : text.mid(from, count)) {
        value = 10 * value + (c.unicode() - u'0');
      }
      return value;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    return date.isValid() ? std::optional(date) : std::nullopt;
  }
  // An eight-character text holding a non-digit goes to Qt's parser with the same layout and is a
  // date only if that parser accepts it.
  const QDate date = QDate::fromString(text.toString(), QStringLiteral("yyyyMMdd"));
  return date.isValid() ? std::optional(date) : std::nullopt;
}

// "YYYYMMDDThh:nn:ssmmm", a "." before the milliseconds allowed, or the date alone.
std::optional<QDateTime> ParseDateTime(const QString& text) {
  // left(8) of a shorter text is the whole text, which ParseDate refuses, so anything under eight
  // characters fails here.
  const auto date = ParseDate(QStringView(text).left(8));
  if (!date) {
    return std::nullopt;
  }
  if (text.size() == 8) {
    return QDateTime(*date, QTime(0, 0));
  }
  // The time needs a "T" at position 8 and "hh:mm:ss" in positions 9 to 16, so 17 characters at
  // least.
  if (text.size() < 17 || text.at(8) != u'T') {
    return std::nullopt;
  }
  QTime time = QTime::fromString(text.mid(9, 8), QStringLiteral("hh:mm:ss"));
  QStringView millis = QStringView(text).mid(17);
  if (millis.startsWith(u'.')) {
    millis = millis.mid(1);
  }
  // Up to three digits, taken as milliseconds as written: "250" adds 250 ms, but "5" adds 5 ms,
  // not 500; "1234" or a negative value is refused.
  if (!millis.isEmpty()) {
    bool ok = false;
    const int value = millis.toInt(&ok);
    if (!ok || millis.size() > 3 || value < 0) {
      return std::nullopt;
    }
    time = time.addMSecs(value);
  }
  return time.isValid() ? std::optional(QDateTime(*date, time)) : std::nullopt;
}

// Used for text and binary fields asked for a date: the packet's eight-digit form first, then ISO
// "yyyy-MM-dd".
std::optional<QDate> ParseIsoDate(const QString& text) {
  const QString trimmed = text.trimmed();
  if (auto date = ParseDate(trimmed)) {
    return date;
  }
  const QDate date = QDate::fromString(trimmed, Qt::ISODate);
  return date.isValid() ? std::optional(date) : std::nullopt;
}

bool IsWideText(const QString& subtype) {
  return subtype.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0;
}

// Long text travels as the hex of its bytes: UTF-16 for wide text.
QString DecodeBinary(const QString& value, const QString& subtype) {
  // Characters outside Latin-1 become '?', which is not hex, so such a value is handed back
  // unchanged below.
  const QByteArray hex = value.toLatin1();
  // Text that is not an even run of hex digits is returned as it stands rather than refused.
  if (hex.size() % 2 != 0 ||
      !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uchar(c)); })) {
    return value;
  }
  const QByteArray bytes = QByteArray::fromHex(hex);
  if (IsWideText(subtype)) {
    // Code unit by code unit, so that any text written comes back exactly.
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
      text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    }
    return text;
  }
  // Any other subtype is taken as UTF-8 bytes.
  return QString::fromUtf8(bytes);
}

// The inverse of DecodeBinary, in upper-case hex: "A" becomes "4100" as wide text and "41"
// otherwise.
QString EncodeBinary(const QString& text, const QString& subtype) {
  if (IsWideText(subtype)) {
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
      qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    }
    return QString::fromLatin1(bytes.toHex().toUpper());
  }
  return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

PacketError NotA(const QString& source, int row, const QString& field, const QString& value,
                 const QString& what) {
  // The row index is shown counting from one: index 0 appears as "row 1".
  return PacketError(QStringLiteral("%1, row %2: %3 in %4 is not %5.")
                         .arg(source)
                         .arg(row + 1)
                         .arg(Shown(value), field, what));
}

bool Named(QStringView name, QLatin1String expected) {
  return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// Only "true" in any case counts; "1" or "yes" read as false.
bool IsTrue(QStringView value) {
  return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Whether a value read from a packet fits its field's type.
bool Fits(ValueKind kind, const QString& value) {
  switch (kind) {
    case ValueKind::Integer:
      return ParseInteger(value).has_value();
    case ValueKind::Float:
      return ParseFloat(value).has_value();
    case ValueKind::Date:
      return ParseDate(value).has_value();
    case ValueKind::DateTime:
      return ParseDateTime(value).has_value();
    case ValueKind::Boolean:
      return IsTrue(value) || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    case ValueKind::Time:
    case ValueKind::Text:
    case ValueKind::Binary:
      break;
  }
  return true;
}

// The phrase NotA uses to say what a value failed to be.
QString KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Integer:
      return QStringLiteral("a whole number");
    case ValueKind::Float:
      return QStringLiteral("a number");
    case ValueKind::Date:
    case ValueKind::DateTime:
      return QStringLiteral("a date");
    case ValueKind::Boolean:
      return QStringLiteral("true or false");
    case ValueKind::Time:
    case ValueKind::Text:
    case ValueKind::Binary:
      break;
  }
  return QStringLiteral("a value");
}

}  // namespace

ValueKind PacketField::kind() const {
  // Compared in lower case; any type not listed, "string.uni" or an empty one included, is Text.
  const QString type = fieldType.toLower();
  if (type == QLatin1String("i1") || type == QLatin1String("i2") || type == QLatin1String("i4") ||
      type == QLatin1String("i8") || type == QLatin1String("ui1") || type == QLatin1String("ui2") ||
      type == QLatin1String("ui4") || type == QLatin1String("ui8")) {
    return ValueKind::Integer;
  }
  if (type == QLatin1String("r8") || type == QLatin1String("r4") ||
      type == QLatin1String("fixed") || type == QLatin1String("fixedfmt")) {
    return ValueKind::Float;
  }
  if (type == QLatin1String("date")) {
    return ValueKind::Date;
  }
  if (type == QLatin1String("datetime") || type == QLatin1String("sqldatetime")) {
    return ValueKind::DateTime;
  }
  if (type == QLatin1String("time")) {
    return ValueKind::Time;
  }
  if (type == QLatin1String("boolean")) {
    return ValueKind::Boolean;
  }
  if (type == QLatin1String("bin.hex")) {
    return ValueKind::Binary;
  }
  return ValueKind::Text;
}

// --- writing ---

PacketWriter::PacketWriter(QIODevice& device, std::vector<PacketField> fields)
    : xml_(&device), fields_(std::move(fields)) {
  // Kinds are worked out once so writeRow does not compare type names for every value.
  for (const PacketField& field : fields_) {
    kinds_.push_back(field.kind());
  }
  // The whole header up to the open ROWDATA is written here, so rows can follow at once; finish
  // closes the open elements.
  xml_.writeStartDocument(QStringLiteral("1.0"), true);
  xml_.writeStartElement(QStringLiteral("DATAPACKET"));
  xml_.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
  xml_.writeStartElement(QStringLiteral("METADATA"));
  xml_.writeStartElement(QStringLiteral("FIELDS"));
  for (const PacketField& field : fields_) {
    xml_.writeEmptyElement(QStringLiteral("FIELD"));
    xml_.writeAttribute(QStringLiteral("attrname"), field.name);
    xml_.writeAttribute(QStringLiteral("fieldtype"), field.fieldType);
    // A width of 0 is left out of the field rather than written.
    if (field.width > 0) {
      xml_.writeAttribute(QStringLiteral("WIDTH"), QString::number(field.width));
    }
    if (field.required) {
      xml_.writeAttribute(QStringLiteral("required"), QStringLiteral("true"));
    }
    if (field.readOnly) {
      xml_.writeAttribute(QStringLiteral("readonly"), QStringLiteral("true"));
    }
    if (!field.subtype.isEmpty()) {
      xml_.writeAttribute(QStringLiteral("SUBTYPE"), field.subtype);
    }
  }
  xml_.writeEndElement();  // FIELDS
  xml_.writeEmptyElement(QStringLiteral("PARAMS"));
  xml_.writeEndElement();  // METADATA
  xml_.writeStartElement(QStringLiteral("ROWDATA"));
}

void PacketWriter::writeRow(const std::vector<QVariant>& values) {
  // Counted before writing, so error messages number rows from one.
  ++rows_;
  xml_.writeEmptyElement(QStringLiteral("ROW"));
  // Values past the field count are ignored; a null value writes no attribute, which the reader
  // then gives back as null.
  for (size_t i = 0; i < fields_.size() && i < values.size(); ++i) {
    const QVariant& value = values[i];
    if (value.isNull()) {
      continue;
    }
    QString text;
    switch (kinds_[i]) {
      case ValueKind::Integer:
        text = QString::number(value.toLongLong());
        break;
      case ValueKind::Float:
        // The shortest digits that read back to the same double, always with "." as the decimal
        // point.
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
      case ValueKind::Date:
        text = value.toDate().toString(QStringLiteral("yyyyMMdd"));
        break;
      case ValueKind::Binary:
        text = EncodeBinary(value.toString(), fields_[i].subtype);
        break;
      default:
        text = value.toString();
        // Only kinds written as plain text are checked; binary values leave as hex digits. The
        // throw leaves the row and the packet unfinished.
        if (!FitsXml(text)) {
          throw PacketError(QStringLiteral("Row %1: %2 holds a control character that an XML "
                                           "file cannot carry.")
                                .arg(rows_)
                                .arg(fields_[i].name));
        }
        break;
    }
    xml_.writeAttribute(fields_[i].name, text);
  }
}

// Must be the last call; a device failure during any earlier write shows up in hasError and is
// thrown here.
void PacketWriter::finish() {
  xml_.writeEndDocument();
  if (xml_.hasError()) {
    const QIODevice* device = xml_.device();
    throw PacketError(device != nullptr ? device->errorString()
                                        : QStringLiteral("The packet could not be written."));
  }
}

// --- values ---

// XML 1.0 cannot carry these, not even as character references.
bool FitsXml(const QString& text) {
  // Tab, LF and CR pass; other characters below 0x20, U+FFFE, U+FFFF and any surrogate without its
  // partner fail, and a proper pair is stepped over as one.
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x20) {
      if (c != u'\t' && c != u'\n' && c != u'\r') {
        return false;
      }
    } else if (c == 0xFFFE || c == 0xFFFF) {
      return false;
    } else if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) {
        return false;
      }
      ++i;
    } else if (QChar::isLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

PacketError MissingField(const QString& source, const QString& name) {
  return PacketError(QStringLiteral("%1: Field '%2' not found").arg(source, name));
}

PacketValue::PacketValue(const QString& source, const PacketField& field, ValueKind kind, int row,
                         QString raw)
    : source_(source), field_(field), kind_(kind), row_(row), raw_(std::move(raw)) {}

void PacketValue::refuse(const QString& what) const {
  throw NotA(source_, row_, field_.name, raw_, what);
}

QString PacketValue::text() const {
  // An absent value reads as empty, not null, so text columns store an empty string.
  if (raw_.isNull()) {
    return QString(0, QChar());
  }
  // Dates come back as ISO "yyyy-MM-dd"; a value that does not parse is returned as written.
  switch (kind_) {
    case ValueKind::Date:
      if (const auto date = ParseDate(raw_)) {
        return date->toString(Qt::ISODate);
      }
      return raw_;
    case ValueKind::DateTime:
      if (const auto dateTime = ParseDateTime(raw_)) {
        return dateTime->toString(Qt::ISODate);
      }
      return raw_;
    case ValueKind::Binary:
      return DecodeBinary(raw_, field_.subtype);
    default:
      return raw_;
  }
}

std::optional<double> PacketValue::number() const {
  if (raw_.isNull()) {
    return std::nullopt;
  }
  // refuse always throws, so these cases never fall through to the parse below.
  switch (kind_) {
    case ValueKind::Date:
    case ValueKind::DateTime:
    case ValueKind::Boolean:
      refuse(QStringLiteral("a number"));
    default:
      break;
  }
  // Parsed from text(), so a binary field is decoded from hex before being read as a number.
  if (auto number = ParseFloat(text())) {
    return number;
  }
  refuse(QStringLiteral("a number"));
}

std::optional<QDate> PacketValue::date() const {
  if (raw_.isNull()) {
    return std::nullopt;
  }
  // Integer, float, boolean and time fields reach the refusal below whatever they hold.
  switch (kind_) {
    case ValueKind::Date:
      if (auto date = ParseDate(raw_)) {
        return date;
      }
      break;
    case ValueKind::DateTime:
      if (const auto dateTime = ParseDateTime(raw_)) {
        return dateTime->date();
      }
      break;
    case ValueKind::Text:
    case ValueKind::Binary:
      if (auto date = ParseIsoDate(text())) {
        return date;
      }
      break;
    default:
      break;
  }
  refuse(QStringLiteral("a date"));
}

std::optional<qint64> PacketValue::integer() const {
  if (raw_.isNull()) {
    return std::nullopt;
  }
  if (auto whole = ParseInteger(raw_)) {
    return whole;
  }
  // Only a float field may round: "2.5" gives 3 there, while an integer or text field holding
  // "2.5" is refused.
  if (const auto number = ParseFloat(raw_); number && kind_ == ValueKind::Float) {
    return std::llround(*number);
  }
  refuse(QStringLiteral("a whole number"));
}

// --- reading ---

PacketReader::PacketReader(QIODevice& device, QString source)
    : device_(device), source_(std::move(source)) {
  // Reads up to the first ROW, so every field is known before a caller asks for one; rowWaiting_
  // marks that this row is already current.
  rowWaiting_ = advance();
}

int PacketReader::fieldIndex(const QString& name) const {
  // Names are stored in lower case, so the lookup ignores case; -1 when there is no such field.
  return byName_.value(name.toLower(), -1);
}

int PacketReader::requireField(const QString& name) const {
  const int at = fieldIndex(name);
  if (at < 0) {
    throw MissingField(source_, name);
  }
  return at;
}

bool PacketReader::nextRow() {
  // The first call hands out the row the constructor already reached.
  if (rowWaiting_) {
    rowWaiting_ = false;
    return true;
  }
  return advance();
}

bool PacketReader::advance() {
  if (ended_) {
    return false;
  }
  for (;;) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::Invalid) {
      // Running out of buffered data shows up as this error: more is fed and reading resumes.
      if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        if (feed()) {
          continue;
        }
        // At the file's end the packet is whole only if its root was opened and every element
        // closed again.
        if (started_ && places_.empty()) {
          ended_ = true;  // nothing follows the packet
          return false;
        }
      }
      refuseXml();
    }
    // Reset at each token, so kMaxElementBytes bounds the data fed while one token is unfinished,
    // not the file.
    pending_ = 0;
    switch (token) {
      case QXmlStreamReader::DTD:
        refuse(QStringLiteral("it declares a document type, which a data packet never does"));
      case QXmlStreamReader::EntityReference:
        refuse(QStringLiteral("it refers to an entity, which a data packet never does"));
      case QXmlStreamReader::StartElement:
        started_ = true;
        enter();
        // Stops at each ROW's start, its values already read; its end element is popped on a later
        // call.
        if (places_.back() == Place::Row) {
          return true;
        }
        break;
      case QXmlStreamReader::EndElement:
        places_.pop_back();
        break;
      case QXmlStreamReader::EndDocument:
        ended_ = true;
        return false;
      default:
        break;
    }
  }
}

// More of the file for the reader; false at its end.
bool PacketReader::feed() {
  const QByteArray chunk = device_.read(kChunkBytes);
  if (chunk.isEmpty()) {
    // An empty read short of the end, with an error string set, is a read failure; otherwise the
    // file has ended.
    if (!device_.atEnd() && !device_.errorString().isEmpty()) {
      refuse(device_.errorString());
    }
    return false;
  }
  pending_ += chunk.size();
  // With 64 KiB chunks, the 257th chunk fed without a finished token passes 16 MiB and is refused.
  if (pending_ > kMaxElementBytes) {
    refuse(QStringLiteral("it holds an element larger than %1 MiB")
               .arg(kMaxElementBytes / (1024 * 1024)));
  }
  xml_.addData(chunk);
  return true;
}

void PacketReader::enter() {
  if (places_.size() >= kMaxDepth) {
    refuse(QStringLiteral("its elements nest more than %1 deep").arg(kMaxDepth));
  }
  const QStringView name = xml_.name();
  // Only the expected paths get a place of their own; everything else, and everything inside it,
  // is PassedOver and ignored, because no branch accepts a PassedOver parent.
  const Place parent = places_.empty() ? Place::PassedOver : places_.back();
  Place place = Place::PassedOver;
  if (places_.empty()) {
    if (!Named(name, QLatin1String("DATAPACKET"))) {
      refuse(QStringLiteral("its first element is <%1>, not <DATAPACKET>").arg(name));
    }
    place = Place::Packet;
  } else if (parent == Place::Packet && Named(name, QLatin1String("METADATA"))) {
    place = Place::Metadata;
  } else if (parent == Place::Packet && Named(name, QLatin1String("ROWDATA"))) {
    place = Place::RowData;
  } else if (parent == Place::Metadata && Named(name, QLatin1String("FIELDS"))) {
    place = Place::Fields;
  } else if (parent == Place::Fields && Named(name, QLatin1String("FIELD"))) {
    readField();
  } else if (parent == Place::RowData && Named(name, QLatin1String("ROW"))) {
    readRow();
    place = Place::Row;
  }
  places_.push_back(place);
}

void PacketReader::readField() {
  PacketField field;
  // Attribute names match in any case; unknown attributes are ignored, and a WIDTH that is not a
  // number becomes 0.
  for (const QXmlStreamAttribute& attribute : xml_.attributes()) {
    const QStringView name = attribute.name();
    const QStringView value = attribute.value();
    if (Named(name, QLatin1String("attrname"))) {
      field.name = value.toString();
    } else if (Named(name, QLatin1String("fieldtype"))) {
      field.fieldType = value.toString();
    } else if (Named(name, QLatin1String("WIDTH"))) {
      field.width = value.toInt();
    } else if (Named(name, QLatin1String("required"))) {
      field.required = IsTrue(value);
    } else if (Named(name, QLatin1String("readonly"))) {
      field.readOnly = IsTrue(value);
    } else if (Named(name, QLatin1String("SUBTYPE"))) {
      field.subtype = value.toString();
    }
  }
  if (field.name.isEmpty()) {
    refuse(QStringLiteral("a field of it has no name"));
  }
  // Each row's values are sized by the fields known when it is read, so a later field could not be
  // filled.
  if (rows_ > 0) {
    refuse(QStringLiteral("it defines field %1 after its rows").arg(field.name));
  }
  if (fields_.size() >= kMaxFields) {
    throw PacketError(
        QStringLiteral("%1 is refused: it defines more than %2 fields, the most a data packet "
                       "may have.")
            .arg(source_)
            .arg(kMaxFields));
  }
  // Of two fields whose names differ only in case, the first is the one read.
  const QString key = field.name.toLower();
  // The later field still takes its own index and its values are kept, but no name lookup reaches
  // it.
  if (!byName_.contains(key)) {
    byName_.insert(key, static_cast<int>(fields_.size()));
  }
  kinds_.push_back(field.kind());
  fields_.push_back(std::move(field));
}

void PacketReader::readRow() {
  ++rows_;
  // Every field starts null, so an attribute the row lacks reads as absent.
  values_.assign(fields_.size(), QString());
  const QXmlStreamAttributes attributes = xml_.attributes();
  for (qsizetype i = 0; i < attributes.size(); ++i) {
    const int field = fieldOf(i, attributes[i].name());
    if (field < 0) {
      continue;  // RowState and attributes of no field
    }
    QString value = attributes[i].value().toString();
    // Checked now, so a malformed number is refused while reading the row, before any caller
    // converts it.
    if (!Fits(kinds_[field], value)) {
      throw NotA(source_, row(), fields_[field].name, value, KindName(kinds_[field]));
    }
    if (value.isNull()) {
      value = QString(0, QChar());  // present, though empty
    }
    values_[field] = std::move(value);
  }
}

// Rows repeat their attributes in one order: remember the field of each place.
int PacketReader::fieldOf(qsizetype place, QStringView name) {
  if (place < static_cast<qsizetype>(lastNames_.size()) && lastNames_[place].first == name) {
    return lastNames_[place].second;
  }
  const int field = fieldIndex(name.toString());
  if (place >= static_cast<qsizetype>(lastNames_.size())) {
    lastNames_.resize(place + 1);
  }
  lastNames_[place] = {name.toString(), field};
  return field;
}

void PacketReader::refuseXml() {
  // An empty file, a file cut short and any other XML error each get their own message, the last
  // with its line and column.
  if (!started_ && xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    refuse(QStringLiteral("it is empty"));
  }
  if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    refuse(QStringLiteral("it ends before the packet does"));
  }
  refuse(QStringLiteral("%1 (line %2, column %3)")
             .arg(xml_.errorString())
             .arg(xml_.lineNumber())
             .arg(xml_.columnNumber()));
}

void PacketReader::refuse(const QString& why) const {
  // Always throws, prefixing the source so the message names the file refused.
  throw PacketError(QStringLiteral("%1 is not a data packet: %2.").arg(source_, why));
}

}  // namespace tresoria::xml
