// The comma-separated reader on its own: RFC 4180's quoting, both line ends, a
// byte-order mark, and the lines its errors name.

#include "client/core/CsvReader.h"

#include "TestSupport.h"
#include "client/core/ForeignCsv.h"
#include "client/core/ForeignItem.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>

namespace tresoria {
namespace {

// Every record as its fields joined by '|', with the line it begins on.
QStringList Records(const QByteArray& bytes) {
  // QBuffer wraps a non-const QByteArray, so the bytes are copied into a local that lives as long
  // as the buffer.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  CsvReader csv(buffer, QStringLiteral("in.csv"));
  QStringList records;
  QStringList fields;
  // next fills fields and returns false at the end; line() read after it is the line where that
  // record began.
  while (csv.next(fields)) {
    records << QString::number(csv.line()) + QLatin1Char(':') + fields.join(QLatin1Char('|'));
  }
  return records;
}

// Returns the error text, or a fixed sentence when nothing threw, so the startsWith check fails
// with a readable message.
QString Refusal(const QByteArray& bytes) {
  try {
    Records(bytes);
  } catch (const ForeignFileError& error) {
    return error.text();
  }
  return QStringLiteral("(read without an error)");
}

struct CsvCase {
  const char* name;
  QByteArray bytes;
  QStringList records;
};

// Parameterized by CsvCase; the naming lambda below turns each case's name field into its test
// name.
class CsvReaderTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvReaderTest, ReadsEachRecordWithTheLineItBeginsOn) {
  EXPECT_EQ(Records(GetParam().bytes), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReaderTest,
    ::testing::Values(
        CsvCase{"Plain", "a,b,c\n1,2,3\n", {"1:a|b|c", "2:1|2|3"}},
        CsvCase{"CrLfAndNoLastLineEnd", "a,b\r\n1,2", {"1:a|b", "2:1|2"}},
        CsvCase{"QuotesCommasAndDoubledQuotes",
                "\"a,1\",\"say \"\"hi\"\"\",\"\"\n",
                {"1:a,1|say \"hi\"|"}},
        CsvCase{"LineBreaksInsideQuotesCountAsLines",
                "\"one\r\ntwo\nthree\",x\r\nnext,y\r\n",
                {"1:one\r\ntwo\nthree|x", "4:next|y"}},
        CsvCase{"ByteOrderMarkPassedOver", "\xEF\xBB\xBFGroup,Title\n", {"1:Group|Title"}},
        CsvCase{"BlankLinesPassedOver", "a\n\n\r\nb\n", {"1:a", "4:b"}},
        CsvCase{"EmptyFieldsKept", ",,\n", {"1:||"}},
        CsvCase{"Cyrillic",
                "\xD0\x9F\xD0\xBE\xD1\x89\xD0\xB0,1\n",
                {QString::fromUtf8("1:\xD0\x9F\xD0\xBE\xD1\x89\xD0\xB0|1")}},
        CsvCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last case opens a quote and never closes it, with kMaxRecordChars + 10 characters after it,
// so the length limit is reached before the end of the file.
TEST(CsvReaderRefusalTest, NamesTheLineOfWhatIsWrong) {
  const struct {
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"a,b\n\"cut, short\n", "in.csv, line 2: the file ends inside a quoted field."},
      {"a\n\"x\"y,z\n", "in.csv, line 2: text follows the closing quote of field 1."},
      {"a\n\xFF\xFE,b\n", "in.csv, line 2: it is not UTF-8 text."},
      {"\"" + QByteArray(CsvReader::kMaxRecordChars + 10, 'a'),
       "in.csv, line 1: a record is longer than 1048576 characters"},
  };
  for (const auto& c : cases) {
    // gtest evaluates the streamed message only on failure, so the second Refusal call runs only
    // to print it.
    EXPECT_TRUE(Refusal(c.bytes).startsWith(QString::fromUtf8(c.says)))
        << Refusal(c.bytes).toStdString();
  }
}

// A comma splits only where a scheme follows, even after a blank. "q=1,2" and the scheme-less
// "a.example,b.example" stay whole, the trailing CRLF leaves no empty entry, and empty text gives
// an empty list.
TEST(SplitAddressesTest, SplitsAtLineBreaksAndAtCommasBeforeAScheme) {
  const struct {
    const char* text;
    QStringList addresses;
  } cases[] = {
      {"https://a.example", {"https://a.example"}},
      {"https://a.example,https://b.example", {"https://a.example", "https://b.example"}},
      {"https://a.example, ftp://b.example\nc.example\r\n",
       {"https://a.example", "ftp://b.example", "c.example"}},
      {"https://a.example/?q=1,2", {"https://a.example/?q=1,2"}},
      {"a.example,b.example", {"a.example,b.example"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitAddresses(QString::fromUtf8(c.text)), c.addresses) << c.text;
  }
}

}  // namespace
}  // namespace tresoria
