// import-from through the real tresoria-cli: each format of another password
// manager adds its records and prints the counts; a broken file adds nothing.

#include "CliHarness.h"
#include "FileBytes.h"

namespace tresoria::test {
namespace {

class CliImportFromTest : public CliHarness {};

QString CaseFile(const char* name, const char* file) {
  return QStringLiteral(TRESORIA_FOREIGN_CASES "/%1/%2")
      .arg(QLatin1String(name), QLatin1String(file));
}

// The plan line of each golden case is what the command prints; the wallet's
// own three web accounts and card are none of the files'.
TEST_F(CliImportFromTest, EachFormatAddsItsRecordsAndPrintsTheCounts) {
  const struct {
    const char* format;
    const char* input;
    int webAccounts;
    int cards;
  } cases[] = {
      {"keepassxc-xml", "input.xml", 5, 0},
      {"keepassxc-csv", "input.csv", 5, 0},
      {"bitwarden-csv", "input.csv", 3, 0},
      {"bitwarden-json", "input.json", 2, 2},
  };
  const QString count = QStringLiteral(
      "select (select count(*) from WEB) || '/' || "
      "(select count(*) from CREDITCARD)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Both KeePassXC files hold the same entries.
    exec(QStringLiteral("delete from WEB where ID > 3; delete from CREDITCARD where ID > 1"));
    const QString expected = QString::fromUtf8(ReadBytes(CaseFile(c.format, "expected.txt")))
                                 .section(QLatin1Char('\n'), 0, 0);
    const CliRun run =
        cli({QStringLiteral("import-from"), QLatin1String(c.format), CaseFile(c.format, c.input)});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, expected + QLatin1Char('\n'));
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(rows(count),
              QStringList{QStringLiteral("%1/%2").arg(3 + c.webAccounts).arg(1 + c.cards)});
    // A second time everything is already here.
    const CliRun again =
        cli({QStringLiteral("import-from"), QLatin1String(c.format), CaseFile(c.format, c.input)});
    EXPECT_EQ(again.status, 0) << again;
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("0 web accounts, 0 cards; "))) << again;
  }
}

TEST_F(CliImportFromTest, ABrokenFileOrAWrongWordAddsNothing) {
  const QString broken = file(QStringLiteral("cut.json"));
  WriteBytes(broken, "{\"items\": [{\"type\": 1, \"name\": \"One\"},\n{\"type\": 1,");
  const QByteArray before = ReadBytes(databasePath());

  const CliRun failed =
      cli({QStringLiteral("import-from"), QStringLiteral("bitwarden-json"), broken});
  EXPECT_EQ(failed.status, 1) << failed;
  EXPECT_TRUE(failed.err.startsWith(QStringLiteral("Import failed! cut.json, line 2: "))) << failed;
  EXPECT_EQ(failed.err.count(QLatin1Char('\n')), 1);
  EXPECT_EQ(failed.out, QString());

  const CliRun unknown = cli({QStringLiteral("import-from"), QStringLiteral("lastpass"), broken});
  EXPECT_EQ(unknown.status, 2) << unknown;
  EXPECT_TRUE(unknown.err.contains(QStringLiteral(
      "Unknown format \"lastpass\": use keepassxc-xml, keepassxc-csv, bitwarden-csv, "
      "bitwarden-json.")))
      << unknown;

  const CliRun missing = cli({QStringLiteral("import-from"), QStringLiteral("keepassxc-csv"),
                              file(QStringLiteral("none.csv"))});
  EXPECT_EQ(missing.status, 1) << missing;
  EXPECT_EQ(ReadBytes(databasePath()), before);
}

}  // namespace
}  // namespace tresoria::test
