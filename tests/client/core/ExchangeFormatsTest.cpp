// The exchange formats as the window and tresoria-cli both find them: each
// writes exactly the files it proposes, for every kind it serves, and what the
// XML export writes the XML import takes back.

#include "client/core/ExchangeFormats.h"

#include "TestSupport.h"

#include <QDir>

namespace tresoria::test {
namespace {

// Each test reaches the database through connection_, which comes from the base fixture; both
// tests insert their own rows before they export.
class ExchangeFormatsTest : public FreshDatabaseTest {};

TEST_F(ExchangeFormatsTest, EachExportWritesTheFilesItProposesForEveryKindItServes) {
  // One row of each of the four kinds, so every export has at least one record of the kind it is
  // asked for.
  connection_.exec(QStringLiteral(
      "insert into WEB (NAME, URL) values ('Mail', 'https://mail.example'); "
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('Visa', 'Visa', '4111'); "
      "insert into BANKACCOUNT (NAME, IBAN) values ('Main', 'BG80'); "
      "insert into PCOMPUTER (NAME, HOST) values ('pc', 'pc.lan')"));
  const QString stamp = QStringLiteral("1569804005");
  for (const ExportFormat& format : ExportFormats()) {
    for (const RecordKind kind :
         {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount, RecordKind::Computer}) {
      // A format with onlyKind set serves just that one kind, so the other kinds are skipped
      // rather than expected to fail.
      if (format.onlyKind && *format.onlyKind != kind) {
        continue;
      }
      SCOPED_TRACE(format.word.toStdString() + " " + std::to_string(static_cast<int>(kind)));
      // A new temporary folder for each format and kind, so the listing below holds only what this
      // one write produced.
      const QTemporaryDir out;
      const QStringList names = format.fileNames(kind, stamp);
      ASSERT_FALSE(names.isEmpty());
      // A format that proposes several names must write into a folder; any other format proposes
      // exactly one name.
      EXPECT_TRUE(format.intoFolder || names.size() == 1) << "one file without a folder";
      QStringList paths;
      for (const QString& name : names) {
        EXPECT_TRUE(name.contains(stamp)) << name.toStdString();
        paths << QDir(out.path()).filePath(name);
      }
      ASSERT_NO_THROW(format.write(connection_, kind, paths));
      // Hidden files are listed too, so an extra hidden file written beside the proposed ones
      // fails the comparison. Both lists are sorted by name before they are compared.
      EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), [&names] {
        QStringList sorted = names;
        sorted.sort();
        return sorted;
      }());
    }
  }
}

TEST_F(ExchangeFormatsTest, TheXmlExportComesBackThroughTheXmlImport) {
  connection_.exec(QStringLiteral(
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('Visa', 'Visa', '4111'); "
      "insert into CARDSUBSCRIPTION (CARDID, NAME) select ID, 'Music' from CREDITCARD"));
  const ExportFormat& out = ExportFormatOf(ExportFormatId::Xml);
  const ImportFormat& in = ImportFormatOf(ImportFormatId::Xml);
  // Export and import share one filter, so the import accepts the kind of file the export writes.
  EXPECT_EQ(out.filter, in.filter);
  const QTemporaryDir folder;
  QStringList paths;
  for (const QString& name : out.fileNames(RecordKind::Card, QStringLiteral("7"))) {
    paths << QDir(folder.path()).filePath(name);
  }
  out.write(connection_, RecordKind::Card, paths);
  // The card and its subscription are deleted before reading, so every row found afterwards can
  // only have come from the file.
  connection_.exec(QStringLiteral("delete from CARDSUBSCRIPTION; delete from CREDITCARD"));

  const XmlImportReport report = in.read(connection_, paths.front());

  // The report names only the card kind. The join shows the subscription was linked to the card
  // row the import created, whatever ID that row received.
  EXPECT_EQ(report.kinds, std::vector<RecordKind>{RecordKind::Card});
  EXPECT_EQ(rows(QStringLiteral("select b.NAME from CREDITCARD a join CARDSUBSCRIPTION b "
                                "on b.CARDID = a.ID")),
            QStringList{"Music"});
}

}  // namespace
}  // namespace tresoria::test
