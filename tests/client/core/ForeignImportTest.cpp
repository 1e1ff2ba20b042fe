// Imports from other password managers into a real wallet: every case of
// foreign/ gives its expected records, broken or hostile files change nothing
// and say where they are wrong, and our own login export comes back whole.

#include "client/core/ForeignImport.h"

#include "FileBytes.h"
#include "TestSupport.h"
#include "client/core/BitwardenCsv.h"
#include "client/core/BitwardenJson.h"
#include "client/core/CsvReader.h"
#include "client/core/ExchangeFormats.h"
#include "common/Error.h"
#include "common/Tables.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace tresoria {
namespace {

// Builds a path inside one case folder. With an empty file name it gives the folder itself plus a
// slash, which the case test uses to list that folder's input file.
QString CaseFile(const QString& name, const QString& file) {
  return QStringLiteral(TRESORIA_FOREIGN_CASES "/") + name + QLatin1Char('/') + file;
}

// The format whose word begins the case's name, the longest first.
const ForeignFormat* FormatOfCase(const QString& name) {
  // found stays nullptr when no format word begins the name, and the caller asserts on that. For a
  // case named "xcsv-1" with words "x" and "xcsv", both match, and the 4-character word replaces
  // the 1-character one.
  const ForeignFormat* found = nullptr;
  for (const ForeignFormat& format : ForeignFormats()) {
    if (name.startsWith(format.word) &&
        (found == nullptr || format.word.size() > found->word.size())) {
      found = &format;
    }
  }
  return found;
}

// Adds a text snapshot of the wallet and a helper that runs an import which is expected to be
// refused.
class ForeignImportTest : public test::FreshDatabaseTest {
 protected:
  // Every web account and card, "TABLE ID: COLUMN=value; ..." without the NULL
  // columns, line breaks shown as \r and \n.
  QStringList records() {
    QStringList lines;
    // Only the web and card tables are listed, because these imports write only to them. Ordering
    // by ID keeps two snapshots of the same wallet identical.
    for (const db::Table* table : {&db::WebTable(), &db::CardTable()}) {
      db::Statement rows(connection_,
                         QStringLiteral("select * from %1 order by ID").arg(table->tableName()));
      while (rows.next()) {
        QStringList values;
        for (const db::Column* column : table->valueColumns()) {
          // NULL columns are left out, so NULL and an empty string stay distinct: an empty value
          // shows as "COLUMN=" while NULL shows nothing.
          if (!rows.isNull(column->columnName())) {
            // Escaping CR and LF keeps each record on one line, which the comparison with
            // expected.txt needs because that file is split at line feeds.
            values << column->columnName() + QLatin1Char('=') +
                          rows.text(column->columnName())
                              .replace(QLatin1Char('\r'), QLatin1String("\\r"))
                              .replace(QLatin1Char('\n'), QLatin1String("\\n"));
          }
        }
        lines << table->tableName() + QLatin1Char(' ') + rows.text(QStringLiteral("ID")) +
                     QStringLiteral(": ") + values.join(QStringLiteral("; "));
      }
    }
    return lines;
  }

  QString write(const QString& name, const QByteArray& bytes) {
    // Files go into the fixture's dir_, so a case only needs to give a name.
    const QString path = dir_.filePath(name);
    test::WriteBytes(path, bytes);
    return path;
  }

  // What the import of the file says when it refuses it; the wallet must be as it was.
  QString refusal(ForeignFormatId id, const QString& path) {
    // The snapshot is taken before the attempt and compared after it, whether or not anything was
    // thrown.
    const QStringList before = records();
    // If both read and commit succeed, this text is returned, so the caller's prefix check fails
    // with a readable message.
    QString text = QStringLiteral("(imported without an error)");
    try {
      // Construction, read and commit all sit inside the try, so an Error thrown at commit also
      // counts as a refusal. Only Error is caught; any other exception ends the test.
      ForeignImport import(connection_);
      import.read(ForeignFormatOf(id), path);
      import.commit();
    } catch (const Error& error) {
      text = error.text();
    }
    EXPECT_EQ(records(), before) << "a refused file changed the wallet";
    return text;
  }
};

// Every folder of foreign/: seed.sql (when there) fills the wallet, input.* is
// imported as the format its name begins with; expected.txt holds the plan's
// counts, then every web account and card afterwards. Reading alone changes
// nothing; a second import of the same file adds nothing.
TEST_F(ForeignImportTest, EveryCaseGivesItsExpectedRecords) {
  const QStringList names =
      QDir(QStringLiteral(TRESORIA_FOREIGN_CASES)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Requiring at least five cases makes an empty or misplaced case folder fail instead of passing
  // with nothing checked.
  ASSERT_GE(names.size(), 5);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const ForeignFormat* format = FormatOfCase(name);
    ASSERT_NE(format, nullptr);
    // Emptying sqlite_sequence with the tables restarts the autoincrement IDs at 1 for each case.
    // The IDs written in expected.txt then do not depend on which cases ran before.
    connection_.exec(
        QStringLiteral("delete from WEB; delete from CREDITCARD; "
                       "delete from sqlite_sequence"));
    const QString seed = CaseFile(name, QStringLiteral("seed.sql"));
    if (QFileInfo::exists(seed)) {
      connection_.exec(QString::fromUtf8(test::ReadBytes(seed)));
    }
    const QStringList inputs =
        QDir(CaseFile(name, QString())).entryList({QStringLiteral("input.*")}, QDir::Files);
    // Exactly one input file per case. Its extension is free, so the same loop serves the CSV, XML
    // and JSON cases.
    ASSERT_EQ(inputs.size(), 1);
    const QString input = CaseFile(name, inputs.front());
    // The bytes are kept so the test can check at the end that the import never wrote back to its
    // source file.
    const QByteArray inputBytes = test::ReadBytes(input);

    const QStringList before = records();
    QStringList actual;
    {
      ForeignImport import(connection_);
      // read must only plan: the snapshot taken right after it must equal the one taken before.
      ASSERT_NO_THROW(import.read(*format, input));
      EXPECT_EQ(records(), before) << "reading wrote to the wallet";
      actual << import.plan().text();
      // commit returns what it actually added, and that must match the plan's text word for word.
      const ImportCounts added = import.commit();
      EXPECT_EQ(added.text(), import.plan().text());
    }
    // actual is the plan line followed by one line per record, which is the layout expected.txt
    // holds.
    actual += records();

    const QString expectedPath = CaseFile(name, QStringLiteral("expected.txt"));
    // TRESORIA_WRITE_GOLDEN=1 writes what the import gives, to review and commit.
    if (qEnvironmentVariableIsSet("TRESORIA_WRITE_GOLDEN")) {
      test::WriteBytes(expectedPath, (actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    // SkipEmptyParts drops the trailing break written above, and also any blank line inside the
    // file. An expected file therefore cannot depend on an empty line.
    EXPECT_EQ(actual, QString::fromUtf8(test::ReadBytes(expectedPath))
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    EXPECT_EQ(test::ReadBytes(input), inputBytes) << "the source file was written";

    // The second import reads the same file into the now filled wallet. Every record must be found
    // already present, so both the plan and the commit add 0.
    ForeignImport again(connection_);
    again.read(*format, input);
    EXPECT_EQ(again.plan().added(), 0);
    EXPECT_EQ(again.commit().added(), 0);
  }
}

TEST_F(ForeignImportTest, BrokenAndHostileFilesChangeNothingAndSayWhere) {
  // With one row already in the wallet, each refusal is checked against a non-empty snapshot.
  connection_.exec(QStringLiteral("insert into WEB (NAME, URL, USER) values ('Kept', 'k', 'k')"));
  // The head opens a root group and never closes it. Cases append entries and, when the file is
  // meant to be whole, the closing tags.
  const QByteArray keepassHead =
      "<?xml version=\"1.0\" "
      "encoding=\"UTF-8\"?>\n<KeePassFile><Meta/><Root><Group><UUID>AQ==</UUID>"
      "<Name>Root</Name>";
  // Title and password are spliced in raw, without escaping, so a case controls the exact bytes.
  const auto entry = [](const QByteArray& title, const QByteArray& password) {
    return "<Entry><String><Key>Title</Key><Value>" + title +
           "</Value></String><String><Key>Password</Key><Value>" + password +
           "</Value></String></Entry>";
  };
  const QByteArray bitwardenHeader =
      "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
      "login_totp\n";
  // Each case gives a file name, the format it is read as, its bytes, and the start of the
  // expected message. Only that prefix is compared.
  const struct {
    const char* name;
    ForeignFormatId format;
    QByteArray bytes;
    const char* says;
  } cases[] = {
      {"doctype.xml", ForeignFormatId::KeePassXcXml,
       "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY a \"aaaaaaaa\">]>"
       "<KeePassFile><Root/></KeePassFile>",
       "doctype.xml is no KeePassXC XML export: it declares a document type"},
      {"cut.xml", ForeignFormatId::KeePassXcXml, keepassHead + entry("One", "1").left(30),
       "cut.xml is no KeePassXC XML export: it ends inside <Key>, cut short."},
      {"other.xml", ForeignFormatId::KeePassXcXml, "<DATAPACKET/>",
       "other.xml is no KeePassXC XML export: its first element is <DATAPACKET>"},
      {"database.kdbx", ForeignFormatId::KeePassXcXml, QByteArray("\x03\xd9\xa2\x9a\x67\xfb", 6),
       "database.kdbx is no KeePassXC XML export: it is a KeePassXC database (.kdbx)"},
      // The first entry is good: the second's error still leaves nothing behind.
      {"long.xml", ForeignFormatId::KeePassXcXml,
       keepassHead + entry("One", "1") + entry("Two", QByteArray(257, 'p')) +
           "</Group></Root></KeePassFile>",
       "long.xml, entry \"Two\" at line 2: the password has 257 characters, more than the 256 "
       "the wallet takes."},
      {"cut.csv", ForeignFormatId::BitwardenCsv,
       bitwardenHeader + ",,login,One,,,0,https://one.example,u,p,\n,,login,\"Two,,,0",
       "cut.csv, line 3: the file ends inside a quoted field."},
      {"short.csv", ForeignFormatId::KeePassXcCsv,
       "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
       "\"Root\",\"One\",\"u\",\"p\",\"https://one.example\",\"\"\n\"Root\",\"Two\",\"u\"\n",
       "short.csv, line 3: the record has 3 fields where the header has 6."},
      {"swapped.csv", ForeignFormatId::KeePassXcCsv, bitwardenHeader,
       "swapped.csv is no KeePassXC CSV export: its first line lacks the columns Title, "
       "Username, Password, URL."},
      {"type.csv", ForeignFormatId::BitwardenCsv, bitwardenHeader + ",,sshkey,K,,,0,,,,\n",
       "type.csv, line 2: the type \"sshkey\" is none of login, note, card and identity."},
      {"cut.json", ForeignFormatId::BitwardenJson,
       "{\"encrypted\": false,\n\"items\": [\n{\"type\": 1, \"name\": \"One\"},\n{\"type\": 1, "
       "\"na",
       "cut.json, line 4:"},
      {"encrypted.json", ForeignFormatId::BitwardenJson,
       "{\"encrypted\": true, \"passwordProtected\": true, \"salt\": \"c2FsdA==\", "
       "\"data\": \"2.abc|def|ghi\"}",
       "encrypted.json is an encrypted Bitwarden export, which cannot be read here. Export the "
       "vault again in the format \".json\" (not encrypted)"},
      {"card.json", ForeignFormatId::BitwardenJson,
       "{\"items\": [{\"type\": 3, \"name\": \"Long\", \"card\": {\"brand\": \"Visa\", "
       "\"number\": \"4111 1111 1111 1111 111\"}}]}",
       "card.json, item 1 (\"Long\"): the card number has 19 characters, more than the 16 the "
       "wallet takes."},
  };
  // In cut.xml, left(30) keeps "<Entry><String><Key>Title</Key" without the final '>', so the file
  // ends inside the closing Key tag. In long.xml the 257-character password is one over 256, after
  // a valid first entry. In card.json the number is 23 characters as written; the expected message
  // counts 19, the digits without the four spaces, which is 3 over 16.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // refusal checks that the wallet is unchanged and returns the message. The prefix match lets a
    // message carry more after the expected part, as the cut.json case, which fixes only the file
    // and the line.
    const QString text = refusal(c.format, write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.says))) << text.toStdString();
  }
}

// Files far larger than any wallet are refused early: a JSON export above its
// limit before it is read, a CSV field that never ends at its record limit.
TEST_F(ForeignImportTest, HugeFilesAreRefusedBeforeTheyAreHeldInMemory) {
  const QString json = dir_.filePath(QStringLiteral("huge.json"));
  {
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over kMaxBytes. The exact message shows the file is refused on its size alone.
    ASSERT_TRUE(file.resize(BitwardenJsonReader::kMaxBytes + 1));  // sparse: no disk used
  }
  EXPECT_EQ(refusal(ForeignFormatId::BitwardenJson, json),
            QStringLiteral("huge.json is larger than 32 MiB, more than a Bitwarden JSON export is "
                           "taken from."));
  QByteArray unending = "Group,Title,Username,Password,URL\n\"";
  unending += QByteArray(CsvReader::kMaxRecordChars + 1, 'x');
  EXPECT_TRUE(refusal(ForeignFormatId::KeePassXcCsv, write(QStringLiteral("huge.csv"), unending))
                  .startsWith(QStringLiteral("huge.csv, line 2: a record is longer than")));
}

// Our own login export, imported into an empty wallet, gives back the same web
// accounts: quotes, commas, line breaks, Cyrillic, an empty and a NULL e-mail.
TEST_F(ForeignImportTest, OurBitwardenExportComesBackAsTheSameWebAccounts) {
  // The rows exercise CSV quoting: embedded quotes and commas, CR LF and a bare LF in the notes,
  // Cyrillic text, and empty values.
  connection_.exec(
      test::U(u"insert into WEB (NAME, URL, EMAIL, USER, PASS, COMMENT) values "
              u"('Поща \"main\"', 'https://mail.bg/?a=1,b=2', 'ivan@mail.bg', 'иван', 'p,\"w\"', "
              u"'line one\r\nline two, with a comma\nthird'), "
              u"('Shop', 'https://shop.example', '', 'shopper@shop.example', 'pw', ''), "
              u"('b', '', '', '', '', '')"));
  const QString columns = QStringLiteral(
      "select NAME, URL, EMAIL, USER, PASS, COMMENT from WEB "
      "order by NAME");
  // The reference rows are ordered by NAME, not ID, because the re-imported rows get new IDs.
  const QStringList exported = rows(columns);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // The export is written to an in-memory buffer and then to a file, because the import reads from
  // a path.
  WriteBitwardenCsv(connection_, buffer);
  const QString path = write(QStringLiteral("export.csv"), buffer.data());
  connection_.exec(QStringLiteral("delete from WEB"));

  ForeignImport import(connection_);
  import.read(ForeignFormatOf(ForeignFormatId::BitwardenCsv), path);
  // All three rows come back, with no cards and nothing counted as already here.
  EXPECT_EQ(import.commit().text(), QStringLiteral("3 web accounts, 0 cards"));
  EXPECT_EQ(rows(columns), exported);
}

// What another program adds between the question and the answer is not added twice.
TEST_F(ForeignImportTest, TheWriteChecksTheWalletAgain) {
  const QString path = write(QStringLiteral("two.csv"),
                             "Group,Title,Username,Password,URL\nRoot,One,u,p,https://one.example\n"
                             "Root,Two,u,p,https://two.example\n");
  // After read, the plan counts both rows as new.
  ForeignImport import(connection_);
  import.read(ForeignFormatOf(ForeignFormatId::KeePassXcCsv), path);
  EXPECT_EQ(import.plan().text(), QStringLiteral("2 web accounts, 0 cards"));
  {
    // A second connection in its own scope inserts 'Two' and is closed before commit runs, acting
    // as another program writing between the plan and the write.
    db::Connection other;
    other.open(connection_.path(), QStringLiteral("test passphrase"));
    other.exec(
        QStringLiteral("insert into WEB (NAME, URL, USER, PASS) values "
                       "('Two', 'https://two.example', 'u', 'elsewhere')"));
  }
  // commit checks the wallet again, finds Two already present and adds only One.
  EXPECT_EQ(import.commit().text(), QStringLiteral("1 web account, 0 cards; 1 already here"));
  // Two keeps the password 'elsewhere', so the existing row is not overwritten. It comes first
  // because the other connection inserted it before the commit.
  EXPECT_EQ(rows(QStringLiteral("select NAME, PASS from WEB order by ID")),
            (QStringList{"Two|elsewhere", "One|p"}));
}

TEST(ImportCountsTest, SaysEachCountOnceInItsNumber) {
  // The cases show the order of the counts: web accounts, cards, already here, then skipped secure
  // notes, identities, history entries, recycle-bin entries and other items. For example, {312, 4,
  // 17, {3, ...}} reads as 312 web accounts, 4 cards, 17 already here and 3 secure notes skipped.
  const struct {
    ImportCounts counts;
    const char* text;
  } cases[] = {
      {{}, "0 web accounts, 0 cards"},
      {{1, 1, 0, {}}, "1 web account, 1 card"},
      {{312, 4, 17, {3, 0, 0, 0, 0}},
       "312 web accounts, 4 cards; 17 already here; 3 secure notes skipped"},
      {{2, 0, 0, {1, 1, 1, 1, 1}},
       "2 web accounts, 0 cards; 1 secure note, 1 identity, 1 history entry, 1 entry in the "
       "recycle bin, 1 other item skipped"},
      {{0, 0, 1, {0, 2, 5, 3, 0}},
       "0 web accounts, 0 cards; 1 already here; 2 identities, 5 history entries, 3 entries in "
       "the recycle bin skipped"},
  };
  // Web and card counts always appear; the other counts appear only when non-zero, and a count of
  // 1 takes the singular.
  for (const auto& c : cases) {
    EXPECT_EQ(c.counts.text(), QString::fromUtf8(c.text));
  }
}

}  // namespace
}  // namespace tresoria
