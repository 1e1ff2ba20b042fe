#pragma once

// The XML data packet that record exports travel in: field definitions (name,
// type, width, required), then one ROW element per record whose attributes are
// the record's non-null values. The writer streams rows to any device; the
// reader takes packets written by other programs of the same layout too.

#include "common/Error.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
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
  // Throws PacketError for text that XML cannot carry (most control characters).
  void writeRow(const std::vector<QVariant>& values);
  // Closes the packet; throws PacketError when the device failed.
  void finish();

 private:
  QXmlStreamWriter xml_;
  std::vector<PacketField> fields_;
  std::vector<ValueKind> kinds_;
  qint64 rows_ = 0;
};

class Packet {
 public:
  // `source` names the packet in error texts, e.g. its file name.
  explicit Packet(QString source = {});

  const QString& source() const { return source_; }
  const std::vector<PacketField>& fields() const { return fields_; }
  ValueKind kind(int field) const { return kinds_[field]; }
  // The field of that name, in any letter case; -1 when the packet has none.
  int fieldIndex(const QString& name) const;
  bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
  // As fieldIndex, but a missing field throws PacketError.
  int requireField(const QString& name) const;
  int rowCount() const { return static_cast<int>(values_.size() / std::max<size_t>(1, width())); }

  bool isNull(int row, int field) const { return value(row, field).isNull(); }
  // The value as text; a null reads as empty text.
  QString text(int row, int field) const;
  // The value as a number, date or integer; none for a null. A value that does
  // not convert throws PacketError naming the field, the row and the value.
  std::optional<double> number(int row, int field) const;
  std::optional<QDate> date(int row, int field) const;
  std::optional<qint64> integer(int row, int field) const;

  void addField(PacketField field);
  // Starts a row of null values, to be filled by set().
  void addRow();
  void set(int field, QString value);

 private:
  size_t width() const { return fields_.size(); }
  const QString& value(int row, int field) const { return values_[row * width() + field]; }
  [[noreturn]] void refuse(int row, int field, const QString& what) const;

  QString source_;
  std::vector<PacketField> fields_;
  std::vector<ValueKind> kinds_;
  QHash<QString, int> byName_;   // lower-case name to field
  std::vector<QString> values_;  // row after row; a null QString is a null value
};

// Reads a whole packet. Throws PacketError for anything that is not a packet
// of this layout: not XML, cut short, a document type or entity declaration,
// an element of more than 16 MiB, nesting deeper than 32 levels, or a value
// that does not fit its field's type. Field names match in any letter case;
// RowState, PARAMS and unknown attributes and elements are passed over.
Packet ReadPacket(QIODevice& device, const QString& source);

}  // namespace tresoria::xml
