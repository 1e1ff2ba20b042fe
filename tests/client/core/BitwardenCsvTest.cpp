// The login export for another password manager: exact bytes, what a standard
// CSV reader makes of them, and the file it writes.

#include "client/core/BitwardenCsv.h"

#include "TestSupport.h"
#include "common/Error.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace tresoria {
namespace {

class BitwardenCsvTest : public test::FreshDatabaseTest {
 protected:
  QByteArray written() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteBitwardenCsv(connection_, buffer);
    return buffer.data();
  }

  void seedTrickyRows() {
    connection_.exec(
        test::U(u"insert into WEB (NAME, URL, EMAIL, USER, PASS, COMMENT) values "
                u"('Поща \"main\"', 'https://mail.bg/?a=1,b=2', NULL, 'иван', 'p,\"w\"', "
                u"'line one\r\nline two, with a comma\nthird'), "
                u"(NULL, NULL, 'me@example.com', NULL, NULL, NULL), "
                u"('b', '', '', '', '', '')"));
  }
};

const char kHeader[] =
    "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
    "login_totp\r\n";

TEST_F(BitwardenCsvTest, EveryAccountIsOneRecordByteForByte) {
  seedTrickyRows();
  EXPECT_EQ(written().toStdString(),
            std::string(kHeader) +
                ",,login,\"\",\"\",\"email: me@example.com\",0,\"\",\"\",\"\",\r\n"
                ",,login,\"b\",\"\",\"email: \",0,\"\",\"\",\"\",\r\n"
                ",,login,\"\xD0\x9F\xD0\xBE\xD1\x89\xD0\xB0 \"\"main\"\"\",\"line one\r\nline "
                "two, with a comma\nthird\",\"email: \",0,\"https://mail.bg/?a=1,b=2\","
                "\"\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD\",\"p,\"\"w\"\"\",\r\n");
}

TEST_F(BitwardenCsvTest, NoAccountsGiveTheHeaderAlone) {
  EXPECT_EQ(written().toStdString(), std::string(kHeader));
}

// Python's csv module stands for the readers that will take the file in.
TEST_F(BitwardenCsvTest, AStandardReaderGetsEveryFieldBackExactly) {
  seedTrickyRows();
  const QString python = QStringLiteral("/usr/bin/python3");
  if (!QFile::exists(python)) {
    GTEST_SKIP() << "no /usr/bin/python3 here";
  }
  QProcess reader;
  reader.start(python, {QStringLiteral("-c"),
                        QStringLiteral("import csv, io, json, sys\n"
                                       "text = sys.stdin.buffer.read().decode('utf-8')\n"
                                       "rows = list(csv.reader(io.StringIO(text, newline='')))\n"
                                       "print(json.dumps(rows))\n")});
  reader.write(written());
  reader.closeWriteChannel();
  ASSERT_TRUE(reader.waitForFinished(10000));
  const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toArray().size(), 11);
  const QJsonArray tricky = rows[3].toArray();
  ASSERT_EQ(tricky.size(), 11);
  EXPECT_EQ(tricky[2].toString(), QStringLiteral("login"));
  EXPECT_EQ(tricky[3].toString(), test::U(u"Поща \"main\""));
  EXPECT_EQ(tricky[4].toString(), QStringLiteral("line one\r\nline two, with a comma\nthird"));
  EXPECT_EQ(tricky[5].toString(), QStringLiteral("email: "));
  EXPECT_EQ(tricky[6].toString(), QStringLiteral("0"));
  EXPECT_EQ(tricky[7].toString(), QStringLiteral("https://mail.bg/?a=1,b=2"));
  EXPECT_EQ(tricky[8].toString(), test::U(u"иван"));
  EXPECT_EQ(tricky[9].toString(), QStringLiteral("p,\"w\""));
  EXPECT_EQ(tricky[10].toString(), QString());
}

TEST_F(BitwardenCsvTest, AFileThatCannotBeWrittenLeavesNothingAndSaysWhy) {
  const QString path = dir_.filePath(QStringLiteral("no such folder/logins.CSV"));
  try {
    ExportBitwardenCsv(connection_, path);
    FAIL() << "written";
  } catch (const FileError& error) {
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("Cannot write \"") + path))
        << error.text().toStdString();
  }
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace tresoria
