// The XML data packet on its own: the exact bytes written, packets of the same
// layout written by other programs, and input that must be refused cleanly.

#include "client/core/XmlPacket.h"

#include "TestSupport.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>

namespace tresoria {
namespace {

using xml::PacketError;
using xml::PacketField;

// Builds a field with only the attributes these tests vary. Width 0 and required false are the
// defaults, and the byte-for-byte test shows that such a field is written with no WIDTH or
// required attribute.
PacketField Field(const char* name, const char* type, int width = 0, bool required = false) {
  PacketField field;
  field.name = QString::fromLatin1(name);
  field.fieldType = QString::fromLatin1(type);
  field.width = width;
  field.required = required;
  return field;
}

// A packet read to its end: its fields and every row's values as written.
struct ReadPacket {
  // This must match the name that Read passes to the reader, because PacketValue puts it at the
  // front of its error texts, as in "T.XML, row 2: ...".
  QString source = QStringLiteral("T.XML");
  std::vector<PacketField> fields;
  // Holds one kind per field, taken from the reader before any row is read; value() pairs it with
  // the raw text, so a conversion happens only when a test asks for one.
  std::vector<xml::ValueKind> kinds;
  // Each row keeps the raw attribute text of every field in field order, not converted values.
  std::vector<std::vector<QString>> rows;

  int rowCount() const { return static_cast<int>(rows.size()); }
  // Rebuilds a value as the reader would hand it out, so a conversion error is thrown here, in the
  // test that calls number(), date() or integer(). Row is 0-based here while the error texts count
  // from 1.
  xml::PacketValue value(int row, int field) const {
    return {source, fields[field], kinds[field], row, rows[row][field]};
  }
};

// The bytes are copied because QBuffer needs a non-const QByteArray to point at. The copy outlives
// the reader, since all reading happens inside this function.
ReadPacket Read(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  // A PacketError from the reader at any step leaves this function uncaught, which ReadError
  // depends on.
  xml::PacketReader reader(buffer, QStringLiteral("T.XML"));
  ReadPacket packet;
  packet.fields = reader.fields();
  for (int field = 0; field < static_cast<int>(packet.fields.size()); ++field) {
    packet.kinds.push_back(reader.kind(field));
  }
  while (reader.nextRow()) {
    // Checks that the reader numbers rows from 0 in the order they come, so an index into rows is
    // the reader's own row number.
    EXPECT_EQ(reader.row(), packet.rowCount());
    std::vector<QString>& row = packet.rows.emplace_back();
    for (int field = 0; field < static_cast<int>(packet.fields.size()); ++field) {
      // One string is pushed per field even when the row lacks the attribute. The later isNull
      // checks depend on raw keeping an absent attribute apart from an empty one.
      row.push_back(reader.raw(field));
    }
  }
  return packet;
}

// Where the reader finds a field of that name in any letter case, or why not.
QString FieldLookup(const QByteArray& bytes, const QString& name) {
  // The bytes are copied for the same reason as in Read.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  const xml::PacketReader reader(buffer, QStringLiteral("T.XML"));
  try {
    // The index is turned into text so that one string compares both outcomes. For the
    // other-writer packet, NAME finds the field declared as Name at index 1.
    return QString::number(reader.requireField(name));
  } catch (const PacketError& error) {
    return error.text();
  }
}

// Reads the whole packet and returns the text of the first refusal, or a marker text when nothing
// was refused.
QString ReadError(const QByteArray& bytes) {
  try {
    Read(bytes);
  } catch (const PacketError& error) {
    return error.text();
  }
  return QStringLiteral("(read without an error)");
}

QByteArray PacketText(const QByteArray& fields, const QByteArray& rows) {
  // Wraps the given FIELD and ROW markup in the same declaration and frame the writer produces, so
  // a test writes only the parts it varies. The declaration is 55 bytes long, which the DOCTYPE
  // case relies on.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
         "<METADATA><FIELDS>" +
         fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

TEST(XmlPacketTest, TheWriterWritesTheLayoutByteForByte) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  PacketField id = Field("ID", "i4");
  // readonly and SUBTYPE are written only when set, after attrname and fieldtype, as the expected
  // text shows.
  id.readOnly = true;
  id.subtype = QStringLiteral("Autoinc");
  xml::PacketWriter writer(buffer, {id, Field("NAME", "string.uni", 400, true),
                                    Field("AMOUNT", "r8"), Field("SUBDATE", "date")});
  // Quote, <, & and > become entities while the apostrophe stays. Line feed, carriage return and
  // tab become numeric references, so attribute-value normalisation cannot turn them into spaces.
  // 12.5 is written as 12.5 and the date as yyyyMMdd.
  writer.writeRow(
      {QVariant::fromValue<qint64>(7), test::U(u"Q\"<&>'\n\r\tя"), 12.5, QDate(2024, 2, 29)});
  // Null values leave their attributes out entirely, so this row carries only ID.
  writer.writeRow({QVariant::fromValue<qint64>(8), QVariant(), QVariant(), QVariant()});
  // An empty string is still written as NAME="", while the null date is left out. 0.1 is written
  // as 0.1, without the extra digits a full-precision print of the double would show.
  writer.writeRow({QVariant::fromValue<qint64>(9), QStringLiteral(""), 0.1, QVariant()});
  // finish closes the open elements and ends the text with a newline; the buffer holds a whole
  // document only after it.
  writer.finish();
  EXPECT_EQ(buffer.data().toStdString(),
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                        "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" "
                        "SUBTYPE=\"Autoinc\"/>"
                        "<FIELD attrname=\"NAME\" fieldtype=\"string.uni\" WIDTH=\"400\" "
                        "required=\"true\"/>"
                        "<FIELD attrname=\"AMOUNT\" fieldtype=\"r8\"/>"
                        "<FIELD attrname=\"SUBDATE\" fieldtype=\"date\"/>"
                        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                        "<ROW ID=\"7\" NAME=\"Q&quot;&lt;&amp;&gt;'&#10;&#13;&#9;\xD1\x8F\" "
                        "AMOUNT=\"12.5\" SUBDATE=\"20240229\"/>"
                        "<ROW ID=\"8\"/>"
                        "<ROW ID=\"9\" NAME=\"\" AMOUNT=\"0.1\"/>"
                        "</ROWDATA></DATAPACKET>\n"));
}

TEST(XmlPacketTest, WhatIsWrittenReadsBackValueForValue) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  xml::PacketWriter writer(
      buffer, {Field("NAME", "string.uni", 400), Field("AMOUNT", "r8"), Field("SUBDATE", "date")});
  // Leading and trailing spaces, quotes, markup characters and a CR LF pair must all come back
  // unchanged, which the numeric references make possible.
  const QString name = test::U(u"  Ключ \"<&>\"\r\nline two\t ");
  writer.writeRow({name, 1e-7, QDate(1999, 12, 31)});
  writer.writeRow({QStringLiteral(""), QVariant(), QVariant()});
  writer.writeRow({QVariant(), -0.0001234, QVariant()});
  writer.finish();

  const ReadPacket packet = Read(buffer.data());
  ASSERT_EQ(packet.rowCount(), 3);
  EXPECT_EQ(packet.value(0, 0).text(), name);
  // The doubles are compared with ==: the written text must read back to the very same double, for
  // a tiny value and a negative one alike.
  EXPECT_EQ(packet.value(0, 1).number(), 1e-7);
  EXPECT_EQ(packet.value(0, 2).date(), QDate(1999, 12, 31));
  EXPECT_FALSE(packet.value(1, 0).isNull()) << "an empty text is a value, not a null";
  EXPECT_EQ(packet.value(1, 0).text(), QString());
  // A null r8 reads back as no number at all, not as 0.
  EXPECT_EQ(packet.value(1, 1).number(), std::nullopt);
  EXPECT_TRUE(packet.value(2, 0).isNull());
  EXPECT_EQ(packet.value(2, 1).number(), -0.0001234);
}

// XML cannot carry these characters, not even as references: a bin.hex field
// carries them as the hex of the text's UTF-16 or UTF-8 bytes, code unit for
// code unit, lone surrogates too.
TEST(XmlPacketTest, LongTextTravelsAsHexAndReadsBackExactly) {
  // The subtype decides which encoding the hex carries, so one packet writes and reads both kinds.
  PacketField wide = Field("COMMENT", "bin.hex");
  wide.subtype = QStringLiteral("WideText");
  PacketField narrow = Field("NOTE", "bin.hex");
  narrow.subtype = QStringLiteral("Text");
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  xml::PacketWriter writer(buffer, {wide, narrow});
  const QString bell = test::U(u"a\x07Я");
  // NUL and U+FFFF are outside the characters XML allows, and a lone high surrogate has no UTF-8
  // form, so only the wide field can carry these units.
  const QChar units[] = {QChar(0), QChar(0xFFFF), QChar(0xD800)};
  const QString unfit(units, 3);
  writer.writeRow({bell, QStringLiteral("b\x1b")});
  writer.writeRow({unfit, QStringLiteral("")});
  writer.writeRow({QVariant(), QVariant()});
  writer.finish();
  // Each UTF-16 unit is written low byte first in upper-case hex: 'a' (U+0061) gives 6100, the
  // bell 0700 and Я (U+042F) 2F04. The narrow field writes one byte per character, so 'b' and ESC
  // give 621B.
  EXPECT_EQ(buffer.data().toStdString(),
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                        "<FIELD attrname=\"COMMENT\" fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"/>"
                        "<FIELD attrname=\"NOTE\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                        "<ROW COMMENT=\"610007002F04\" NOTE=\"621B\"/>"
                        "<ROW COMMENT=\"0000FFFF00D8\" NOTE=\"\"/>"
                        "<ROW/>"
                        "</ROWDATA></DATAPACKET>\n"));

  const ReadPacket packet = Read(buffer.data());
  ASSERT_EQ(packet.rowCount(), 3);
  EXPECT_EQ(packet.value(0, 0).text(), bell);
  EXPECT_EQ(packet.value(0, 1).text(), QStringLiteral("b\x1b"));
  EXPECT_EQ(packet.value(1, 0).text(), unfit);
  // NOTE="" is kept as an empty value, while the third row, which has no attributes, reads back as
  // null.
  EXPECT_FALSE(packet.value(1, 1).isNull());
  EXPECT_EQ(packet.value(1, 1).text(), QString());
  EXPECT_TRUE(packet.value(2, 0).isNull());
}

TEST(XmlPacketTest, TextThatXmlCannotCarryIsRefusedWhenWritten) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  xml::PacketWriter writer(buffer, {Field("NAME", "string.uni", 400)});
  try {
    // A text field refuses a control character rather than escaping it, because even a numeric
    // reference to it is not allowed in XML 1.0. The writer's message counts rows from 1, names
    // the field and gives no file name.
    writer.writeRow({QStringLiteral("bell\x07")});
    // Reached only when writeRow did not throw.
    FAIL() << "written";
  } catch (const PacketError& error) {
    EXPECT_EQ(
        error.text(),
        QStringLiteral("Row 1: NAME holds a control character that an XML file cannot carry."));
  }
}

// Packets as other programs write them: any letter case, either field order,
// row states, unknown attributes and elements, long text as hex.
TEST(XmlPacketTest, PacketsOfOtherWritersAreRead) {
  // The reader must pass over or match, without regard to letter case, each of these: a lower-case
  // root, a FIELD with its attributes in the other order, PARAMS with extra attributes, RowState,
  // an attribute that no field names, a child element inside a ROW, and whitespace between
  // elements.
  const QByteArray bytes =
      "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
      "<datapacket Version=\"2.0\">\n"
      "  <METADATA>\n"
      "    <FIELDS>\n"
      "      <FIELD fieldtype=\"dateTime\" attrname=\"When\"/>\n"
      "      <FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
      "      <FIELD attrname=\"Memo\" fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"/>\n"
      "      <FIELD attrname=\"Note\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>\n"
      "      <FIELD attrname=\"Count\" fieldtype=\"i8\"/>\n"
      "      <FIELD attrname=\"Paid\" fieldtype=\"boolean\"/>\n"
      "    </FIELDS>\n"
      "    <PARAMS CHANGE_LOG=\"1 0 4\" LCID=\"1033\"/>\n"
      "  </METADATA>\n"
      "  <ROWDATA>\n"
      "    <ROW RowState=\"4\" name=\"b\" WHEN=\"20240131T13:45:07.250\" memo=\"2F042000\" "
      "Other=\"x\" Note=\"6869\" COUNT=\"-3\" Paid=\"TRUE\"><Extra/></ROW>\n"
      "    <ROW When=\"20240131T13:45:07250\" Note=\"not hex\"/>\n"
      "  </ROWDATA>\n"
      "</datapacket>\n";
  const ReadPacket packet = Read(bytes);
  ASSERT_EQ(packet.rowCount(), 2);
  EXPECT_EQ(FieldLookup(bytes, QStringLiteral("NAME")), QStringLiteral("1"));
  EXPECT_EQ(packet.value(0, 1).text(), QStringLiteral("b"));
  // A dateTime whose milliseconds follow a dot still gives its date, while text() shows it in ISO
  // form to whole seconds.
  EXPECT_EQ(packet.value(0, 0).date(), QDate(2024, 1, 31));
  EXPECT_EQ(packet.value(0, 0).text(), QStringLiteral("2024-01-31T13:45:07"));
  // memo's hex is UTF-16 with the low byte first: 2F04 is Я and 2000 is a space.
  EXPECT_EQ(packet.value(0, 2).text(), test::U(u"Я "));
  EXPECT_EQ(packet.value(0, 3).text(), QStringLiteral("hi"));
  EXPECT_EQ(packet.value(0, 4).integer(), -3);
  // The second row's time writes its milliseconds with no dot and still gives the same date.
  EXPECT_EQ(packet.value(1, 0).date(), QDate(2024, 1, 31));
  // Hex that does not parse is handed back as written rather than refused.
  EXPECT_EQ(packet.value(1, 3).text(), QStringLiteral("not hex"));
  // A field that the row does not name reads as null.
  EXPECT_TRUE(packet.value(1, 1).isNull());
}

TEST(XmlPacketTest, ValuesConvertOrSayWhyNot) {
  // Both fields are declared as text, so number() and date() must parse the raw strings
  // themselves. Surrounding spaces are allowed, a comma as the decimal sign is not, and an ISO
  // date with dashes is taken.
  const QByteArray bytes = PacketText(
      "<FIELD attrname=\"AMOUNT\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"
      "<FIELD attrname=\"SUBDATE\" fieldtype=\"string.uni\" WIDTH=\"40\"/>",
      "<ROW AMOUNT=\" 12.5 \" SUBDATE=\"2024-02-29\"/><ROW AMOUNT=\"12,5\" SUBDATE=\"soon\"/>");
  const ReadPacket packet = Read(bytes);
  EXPECT_EQ(packet.value(0, 0).number(), 12.5);
  EXPECT_EQ(packet.value(0, 1).date(), QDate(2024, 2, 29));
  // Turns a throwing conversion into its error text, or an empty string when nothing is thrown, so
  // each expectation states the whole message.
  const auto error = [](auto read) {
    try {
      read();
    } catch (const PacketError& error) {
      return error.text();
    }
    return QString();
  };
  EXPECT_EQ(error([&] { packet.value(1, 0).number(); }),
            QStringLiteral("T.XML, row 2: \"12,5\" in AMOUNT is not a number."));
  EXPECT_EQ(error([&] { packet.value(1, 1).date(); }),
            QStringLiteral("T.XML, row 2: \"soon\" in SUBDATE is not a date."));
  // A field that is not there is reported with the source name but no row.
  EXPECT_EQ(FieldLookup(bytes, QStringLiteral("COMMENT")),
            QStringLiteral("T.XML: Field 'COMMENT' not found"));
}

// Fields named F1, F2, ..., each of type i4.
QByteArray ManyFields(int count) {
  QByteArray fields;
  for (int i = 1; i <= count; ++i) {
    fields += "<FIELD attrname=\"F" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
  }
  return fields;
}

TEST(XmlPacketTest, APacketHasAtMost256Fields) {
  // 256 fields is the limit itself and still reads; the only value given sits in the last field,
  // at index 255.
  const ReadPacket most = Read(PacketText(ManyFields(256), "<ROW F256=\"7\"/>"));
  ASSERT_EQ(most.fields.size(), 256U);
  EXPECT_EQ(most.value(0, 255).integer(), 7);
  // One field more is refused even though the only row is empty.
  EXPECT_EQ(ReadError(PacketText(ManyFields(257), "<ROW/>")),
            QStringLiteral("T.XML is refused: it defines more than 256 fields, the most a data "
                           "packet may have."));
}

struct BadInput {
  // The instantiation below uses this as the case's name, so it must be a valid gtest name part.
  const char* name;
  // Made when the case runs, not whenever the program starts (to list its tests
  // too): one input is 17 MiB.
  QByteArray (*bytes)();
  const char* says;  // a part of the error text
};

// Each BadInput runs as its own case, named after its name member.
class XmlPacketRefusalTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(XmlPacketRefusalTest, IsRefusedWithAReason) {
  // The bytes are built only here, inside the running case.
  const QByteArray bytes = GetParam().bytes();
  // contains lets a case check only the part of the message that matters; the full text is printed
  // when the check fails.
  EXPECT_TRUE(ReadError(bytes).contains(QString::fromUtf8(GetParam().says)))
      << ReadError(bytes).toStdString();
}

// Places depth empty <x> elements one inside another in a single row, so only the nesting is
// refused, not the size.
QByteArray Nested(int depth) {
  return PacketText("<FIELD attrname=\"A\" fieldtype=\"i4\"/>",
                    "<ROW A=\"1\">" + QByteArray("<x>").repeated(depth) +
                        QByteArray("</x>").repeated(depth) + "</ROW>");
}

// Read takes only raw text, so in the number, date and whole-number cases below the reader itself
// checks the values of typed fields as it reads each row, unlike the text fields in
// ValuesConvertOrSayWhyNot.
const QByteArray kOneField = "<FIELD attrname=\"A\" fieldtype=\"r8\"/>";

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlPacketRefusalTest,
    ::testing::Values(
        BadInput{"Empty", [] { return QByteArray(""); },
                 "T.XML is not a data packet: it is empty."},
        BadInput{"NotXml", [] { return QByteArray("name,email\nme,me@example.com\n"); },
                 "T.XML is not a data packet:"},
        BadInput{"AnotherRoot", [] { return QByteArray("<html><body/></html>"); },
                 "its first element is <html>"},
        BadInput{"CutShort", [] { return PacketText(kOneField, "<ROW A=\"1\"/>").left(120); },
                 "it ends before the packet does"},
        BadInput{"DocumentType",
                 [] {
                   // mid(55) drops the XML declaration that PacketText starts with, so this
                   // declaration and the DOCTYPE come first. Entity b stands for eight copies of
                   // a, so &b; would mean 80 characters if taken, but the case expects the
                   // document type itself to be refused.
                   return "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                          PacketText(kOneField, "<ROW A=\"&b;\"/>").mid(55);
                 },
                 "declares a document type"},
        BadInput{"UndeclaredEntity", [] { return PacketText(kOneField, "<ROW A=\"&lol;\"/>"); },
                 "lol"},
        BadInput{"HugeAttribute",
                 [] {
                   // Being static, the 17 MiB packet is built once, and only when this case runs.
                   // 17 MiB is one MiB over the limit the message names.
                   static const QByteArray bytes =
                       PacketText("<FIELD attrname=\"A\" fieldtype=\"string\"/>",
                                  "<ROW A=\"" + QByteArray(17 * 1024 * 1024, 'a') + "\"/>");
                   return bytes;
                 },
                 "larger than 16 MiB"},
        BadInput{"DeeplyNested", [] { return Nested(40); }, "nest more than 32 deep"},
        BadInput{"NumberThatIsNot", [] { return PacketText(kOneField, "<ROW A=\"abc\"/>"); },
                 "T.XML, row 1: \"abc\" in A is not a number."},
        BadInput{"DateThatIsNot",
                 [] {
                   // Month 13 and day 45 make this yyyyMMdd text no date.
                   return PacketText("<FIELD attrname=\"D\" fieldtype=\"date\"/>",
                                     "<ROW D=\"20241345\"/>");
                 },
                 "\"20241345\" in D is not a date."},
        BadInput{"WholeNumberThatIsNot",
                 [] {
                   // 1.5 is a number but not a whole one, so an i4 field refuses it.
                   return PacketText("<FIELD attrname=\"N\" fieldtype=\"i4\"/>",
                                     "<ROW N=\"1.5\"/>");
                 },
                 "\"1.5\" in N is not a whole number."},
        BadInput{"FieldWithoutName", [] { return PacketText("<FIELD fieldtype=\"i4\"/>", ""); },
                 "has no name"},
        // Read as they come, the rows could not know their fields.
        BadInput{"RowsBeforeAnyField",
                 [] {
                   return QByteArray(
                       "<DATAPACKET><ROWDATA><ROW EMAIL=\"a\"/></ROWDATA><METADATA><FIELDS>"
                       "<FIELD attrname=\"EMAIL\" fieldtype=\"string\"/></FIELDS></METADATA>"
                       "</DATAPACKET>");
                 },
                 "T.XML is not a data packet: it defines field EMAIL after its rows."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tresoria
