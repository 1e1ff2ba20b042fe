#pragma once

// The XML data packet that record exports travel in: field definitions (name,
// type, width, required), then one ROW element per record whose attributes are
// the record's non-null values. The writer and the reader stream rows to and
// from any device; the reader takes packets written by other programs of the
// same layout too.

#include "common/Error.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <vector>

class QIODevice;

namespace tresoria::xml {

// A packet that cannot be read or written, or a value that does not convert.
class PacketError : public Error {
 public:
  using Error::Error;
};

// How a field's values are written and read, from its packet type.
enum class ValueKind { Integer, Float, Text, Date, DateTime, Time, Boolean, Binary };

struct PacketField {
  QString name;
  QString fieldType;  // as the packet names it: "i4", "r8", "string.uni", "date", ...
  int width = 0;      // WIDTH; 0 when the type has none
  bool required = false;
  bool readOnly = false;
  QString subtype;  // SUBTYPE: "Autoinc", "Text", "WideText"

  ValueKind kind() const;
};

class PacketWriter {
 public:
  // Writes the declaration and the field definitions.
  PacketWriter(QIODevice& device, std::vector<PacketField> fields);

  // One value per field, in field order: qint64, double, QDate or QString as
  // the field's type wants; a null QVariant leaves the field out of the row.
  // Text of a `bin.hex` field is written as the hex of its UTF-16 (SUBTYPE
  // "WideText") or UTF-8 bytes. Throws PacketError for text that XML cannot
  // carry (see FitsXml) in any other field.
  void writeRow(const std::vector<QVariant>& values);
  // Closes the packet; throws PacketError when the device failed.
  void finish();

 private:
  QXmlStreamWriter xml_;
  std::vector<PacketField> fields_;
  std::vector<ValueKind> kinds_;
  qint64 rows_ = 0;
};

// Text that an XML 1.0 file can carry: no control character but tab, line feed
// and carriage return, no U+FFFE or U+FFFF, no lone surrogate.
bool FitsXml(const QString& text);

// The error of a packet without a field that its reader needs.
PacketError MissingField(const QString& source, const QString& name);

// One value of a packet as written, read as the type its reader wants. A value
// that does not convert throws PacketError naming the packet, the row, the
// field and the value. It refers to the source and field it is given.
class PacketValue {
 public:
  // `raw` is null when the row leaves the field out; `row` counts from 0.
  PacketValue(const QString& source, const PacketField& field, ValueKind kind, int row,
              QString raw);

  bool isNull() const { return raw_.isNull(); }
  // A null reads as empty text.
  QString text() const;
  // None for a null.
  std::optional<double> number() const;
  std::optional<QDate> date() const;
  std::optional<qint64> integer() const;

 private:
  [[noreturn]] void refuse(const QString& what) const;

  const QString& source_;
  const PacketField& field_;
  ValueKind kind_;
  int row_;
  QString raw_;
};

// Reads a packet row by row, holding one row at a time, so its memory does not
// grow with the packet. Throws PacketError for anything that is not a packet
// of this layout: not XML, cut short, a document type or entity declaration,
// an element of more than 16 MiB, nesting deeper than 32 levels, more than
// kMaxFields fields, or a value that does not fit its field's type. Field
// names match in any letter case; RowState, PARAMS and unknown attributes and
// elements are passed over.
class PacketReader {
 public:
  static constexpr int kMaxFields = 256;

  // Reads the field definitions: the packet up to its first row. `source`
  // names the packet in error texts, e.g. its file name.
  PacketReader(QIODevice& device, QString source);

  const QString& source() const { return source_; }
  const std::vector<PacketField>& fields() const { return fields_; }
  ValueKind kind(int field) const { return kinds_[field]; }
  // The field of that name, in any letter case; -1 when the packet has none.
  int fieldIndex(const QString& name) const;
  bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
  // As fieldIndex, but a missing field throws PacketError.
  int requireField(const QString& name) const;

  // Steps to the next row; false once the packet has no more and the rest of
  // the file has been read and found whole.
  bool nextRow();
  // The row stepped to, counted from 0.
  int row() const { return rows_ - 1; }
  // Its value of a field as written; null when the row leaves the field out.
  const QString& raw(int field) const { return values_[field]; }
  PacketValue value(int field) const {
    return {source_, fields_[field], kinds_[field], row(), values_[field]};
  }

 private:
  enum class Place { Packet, Metadata, Fields, RowData, Row, PassedOver };

  // Reads up to the next row or the end of the file; false at the end.
  bool advance();
  bool feed();
  void enter();
  void readField();
  void readRow();
  int fieldOf(qsizetype place, QStringView name);
  [[noreturn]] void refuseXml();
  [[noreturn]] void refuse(const QString& why) const;

  QIODevice& device_;
  QString source_;
  QXmlStreamReader xml_;
  std::vector<PacketField> fields_;
  std::vector<ValueKind> kinds_;
  QHash<QString, int> byName_;   // lower-case name to field
  std::vector<QString> values_;  // of the current row; a null QString is a null value
  int rows_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool rowWaiting_ = false;  // the first row, read with the fields
  qint64 pending_ = 0;       // bytes fed since the last whole token
  std::vector<Place> places_;
  std::vector<std::pair<QString, int>> lastNames_;
};

}  // namespace tresoria::xml
