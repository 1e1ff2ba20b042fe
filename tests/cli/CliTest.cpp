// Every command of tresoria-cli that works on the wallet alone.

#include "CliHarness.h"
#include "FileBytes.h"
#include "client/core/BitwardenCsv.h"
#include "client/core/XmlExchange.h"
#include "common/Version.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace tresoria::test {
namespace {

class CliTest : public CliHarness {};

// The soft and hard limit of the process's core file size, as /proc shows them.
QString CoreLimit(qint64 pid) {
  QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
  if (!limits.open(QIODevice::ReadOnly)) {
    return {};
  }
  for (const QByteArray& line : limits.readAll().split('\n')) {
    if (line.startsWith("Max core file size")) {
      const QList<QByteArray> words = line.simplified().split(' ');
      return QString::fromLatin1(words.value(4) + ' ' + words.value(5));
    }
  }
  return {};
}

// The program holds the wallet's secrets: a crash must leave no core file.
TEST_F(CliTest, TheProgramRunsWithoutACoreFile) {
  QProcess waiting;
  waiting.setProgram(QStringLiteral(TRESORIA_CLI));
  waiting.setArguments({QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--password-stdin"),
                        QStringLiteral("list"), QStringLiteral("web")});
  waiting.start();  // waits for the password on its standard input
  ASSERT_TRUE(waiting.waitForStarted());
  QString limit;
  for (QDeadlineTimer deadline(10'000); !deadline.hasExpired() && limit != QLatin1String("0 0");) {
    waiting.waitForFinished(20);
    limit = CoreLimit(waiting.processId());
  }
  EXPECT_EQ(limit, QStringLiteral("0 0"));
  waiting.kill();
  waiting.waitForFinished();
}

TEST_F(CliTest, ListPrintsOneLinePerRecordInTheWindowsOrder) {
  const struct {
    const char* kind;
    const char* lines;
  } cases[] = {
      // Name order; a tab in a name would split the line, so it shows as a space.
      // Spaces are the name's own and stay.
      {"web", "2\tBank site\n1\tMail\n3\ttab name \n"},
      {"card", "1\tVisa\n"},
      {"bank", "1\tSavings\n"},
      {"computer", "1\tDesk\n"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.kind);
    const CliRun run = cli({QStringLiteral("list"), QString::fromLatin1(entry.kind)});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, QString::fromUtf8(entry.lines));
    EXPECT_EQ(run.err, QString());
  }
}

TEST_F(CliTest, ShowPrintsTheViewersTextOfOneRecordOnly) {
  const CliRun shown = cli({QStringLiteral("show"), QStringLiteral("web"), QStringLiteral("1")});
  EXPECT_EQ(shown.status, 0) << shown;
  EXPECT_EQ(shown.out, QStringLiteral("Tresoria Web Item: \n\nName: Mail\nUrl: mail.example.com\n"
                                      "Email: ann@example.com\nUser: ann\nPassword: pw 1\n"
                                      "Notes: \n"));

  const CliRun missing = cli({QStringLiteral("show"), QStringLiteral("card"), QStringLiteral("7")});
  EXPECT_EQ(missing.status, 1) << missing;
  EXPECT_EQ(missing.out, QString());
  EXPECT_EQ(missing.err, QStringLiteral("There is no card with ID 7.\n"));
}

TEST_F(CliTest, SubscriptionsPrintsOneLinePerSubscriptionThenTheTotalsPerCurrency) {
  // Visa runs out this month, Amex ran out last month, Master in 2099.
  const QDate today = QDate::currentDate();
  exec(QStringLiteral(
           "update CREDITCARD set CARDVALID = '%1' where ID = 1;"
           "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID) values "
           "(2, 'Amex', 'Amex', '371449635398431', '%2'), "
           "(3, 'Master', 'MC', '5500 0000 0000 0042', '12/99'), (4, 'Spare', 'JCB', '3530', '%2');"
           "insert into CARDSUBSCRIPTION (CARDID, NAME, AMOUNT, CURRENCY, SUBDATE) values "
           "(1, 'News', 4.5, 'EUR', '2026-01-02'), (2, 'Cloud', 10, 'USD', '2025-12-31'), "
           "(2, 'Tab' || char(9) || 'name', 2, 'USD', NULL), (3, 'Video', 1234.5, 'EUR', NULL)")
           .arg(today.toString(QStringLiteral("MM/yy")),
                today.addMonths(-1).toString(QStringLiteral("MM/yy"))));

  const CliRun all = cli({QStringLiteral("subscriptions")});
  EXPECT_EQ(all.status, 0) << all;
  EXPECT_EQ(all.err, QString());
  // Card, last four digits, name, amount, currency, date; Music has neither
  // amount nor currency.
  EXPECT_EQ(all.out, QStringLiteral("Amex\t8431\tCloud\t10.00\tUSD\t31.12.2025\n"
                                    "Amex\t8431\tTab name\t2.00\tUSD\t\n"
                                    "Master\t0042\tVideo\t1234.50\tEUR\t\n"
                                    "Visa\t4111\tMusic\t\t\t\n"
                                    "Visa\t4111\tNews\t4.50\tEUR\t02.01.2026\n"
                                    "Total\tEUR\t1239.00\n"
                                    "Total\tUSD\t12.00\n"
                                    "Total\t\t\t1 without amount\n"));

  // Only the cards that have expired or expire within the days, with theirs.
  const QString expiring = QStringLiteral(
      "Amex\t8431\tCloud\t10.00\tUSD\t31.12.2025\n"
      "Amex\t8431\tTab name\t2.00\tUSD\t\n"
      "Visa\t4111\tMusic\t\t\t\n"
      "Visa\t4111\tNews\t4.50\tEUR\t02.01.2026\n"
      "Total\tEUR\t4.50\n"
      "Total\tUSD\t12.00\n"
      "Total\t\t\t1 without amount\n");
  for (const QStringList& command : {QStringList{"subscriptions", "--expiring", "31"},
                                     QStringList{"subscriptions", "--expiring=31"}}) {
    const CliRun run = cli(command);
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.out, expiring) << command.join(' ').toStdString();
  }

  exec(QStringLiteral("delete from CARDSUBSCRIPTION"));
  const CliRun none = cli({QStringLiteral("subscriptions")});
  EXPECT_EQ(none.status, 0) << none;
  EXPECT_EQ(none.out, QString());
}

TEST_F(CliTest, ExportsWriteWhatTheWindowsExportsWriteForTheirOwnerOnly) {
  db::Connection connection;
  connection.open(databasePath(), passphrase_, db::Connection::Mode::ReadOnly);

  const CliRun xml = cli({QStringLiteral("export-xml"), QStringLiteral("card"), files_.path()});
  ASSERT_EQ(xml.status, 0) << xml;
  const QStringList written = xml.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(written.size(), 2);
  QStringList expected;
  for (const XmlExportFile& exported : XmlExportFiles(RecordKind::Card)) {
    expected << file(QStringLiteral("window-") + exported.prefix + QStringLiteral(".XML"));
  }
  ExportXml(connection, RecordKind::Card, expected);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(written[i].toStdString());
    EXPECT_TRUE(
        QFileInfo(written[i]).fileName().startsWith(XmlExportFiles(RecordKind::Card)[i].prefix));
    EXPECT_EQ(ReadBytes(written[i]), ReadBytes(expected[i]));
  }

  const QString csv = file(QStringLiteral("accounts.csv"));
  const CliRun csvRun = cli({QStringLiteral("export-csv"), csv});
  ASSERT_EQ(csvRun.status, 0) << csvRun;
  EXPECT_EQ(csvRun.out, csv + QLatin1Char('\n'));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  WriteBitwardenCsv(connection, buffer);
  EXPECT_EQ(ReadBytes(csv), buffer.data());

  const QString workbook = file(QStringLiteral("computers"));  // taken as given, no suffix added
  const CliRun xlsx = cli({QStringLiteral("export-xlsx"), QStringLiteral("computer"), workbook});
  ASSERT_EQ(xlsx.status, 0) << xlsx;
  EXPECT_EQ(xlsx.out, workbook + QLatin1Char('\n'));
  EXPECT_TRUE(ReadBytes(workbook).startsWith("PK\x03\x04"));

  for (const QString& path : written + QStringList{csv, workbook}) {
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions()) << path.toStdString();
  }
}

TEST_F(CliTest, ReadingCommandsNeverWriteTheWallet) {
  // A password from an older file, in the clear: a log-in that may write hashes it.
  exec(QStringLiteral("update MASTERPASSWORD set PASS = 'pw'"));
  const QByteArray before = ReadBytes(databasePath());
  const QDateTime modified = QFileInfo(databasePath()).lastModified();
  const QList<QStringList> commands{
      {"list", "web"},
      {"show", "computer", "1"},
      {"export-xml", "web", files_.path()},
      {"export-csv", file("a.csv")},
      {"export-xlsx", "bank", file("b.xlsx")},
      {"subscriptions", "--expiring", "30"},
      {"backup", file("copy.DB3")},
  };
  for (const QStringList& command : commands) {
    const CliRun run = cli(command);
    EXPECT_EQ(run.status, 0) << command.join(' ').toStdString() << ": " << run;
  }
  EXPECT_EQ(ReadBytes(databasePath()), before);
  EXPECT_EQ(QFileInfo(databasePath()).lastModified(), modified);
  EXPECT_EQ(rows(QStringLiteral("select PASS from MASTERPASSWORD")), QStringList{"pw"});

  const QStringList webExport = QDir(files_.path()).entryList({QStringLiteral("ACCOUNT_*.XML")});
  ASSERT_EQ(webExport.size(), 1);
  const CliRun writing = cli({QStringLiteral("import-xml"), file(webExport.front())});
  EXPECT_EQ(writing.status, 0) << writing;
  EXPECT_NE(rows(QStringLiteral("select PASS from MASTERPASSWORD")), QStringList{"pw"});
}

TEST_F(CliTest, ImportXmlStoresAFilesRecordsAndABrokenFileNone) {
  const CliRun exported =
      cli({QStringLiteral("export-xml"), QStringLiteral("computer"), files_.path()});
  ASSERT_EQ(exported.status, 0) << exported;
  const QString computers = exported.out.section(QLatin1Char('\n'), 0, 0);
  exec(
      QStringLiteral("insert into COMPUTERIP (RID, NAME, IP) values (1, 'eth0', '10.0.0.2');"
                     "delete from PCOMPUTER"));
  // The export was made before the address: the import gives the computer back without it.
  const CliRun imported = cli({QStringLiteral("import-xml"), computers});
  EXPECT_EQ(imported.status, 0) << imported;
  EXPECT_EQ(imported.out, QStringLiteral("PCOMPUTER\t1\nCOMPUTERIP\t0\nCOMPUTERPASSWORD\t0\n"));
  EXPECT_EQ(rows(QStringLiteral("select NAME, HOST from PCOMPUTER")), QStringList{"Desk|desk.lan"});

  const QByteArray before = ReadBytes(databasePath());
  const QString broken = file(QStringLiteral("WEB_1.XML"));
  WriteBytes(broken, "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
  const CliRun failed = cli({QStringLiteral("import-xml"), broken});
  EXPECT_EQ(failed.status, 1) << failed;
  EXPECT_TRUE(failed.err.startsWith(QStringLiteral("Import failed! "))) << failed;
  EXPECT_EQ(failed.err.count(QLatin1Char('\n')), 1);
  EXPECT_EQ(ReadBytes(databasePath()), before);
}

// XML cannot carry a bell even as a character reference: the export still
// succeeds, as any other, and the note comes back exactly.
TEST_F(CliTest, ANoteWithAControlCharacterGoesOutToXmlAndComesBack) {
  exec(QStringLiteral("update WEB set COMMENT = 'ring' || char(7) || ' twice' where ID = 1"));
  const QString notes = QStringLiteral("select NAME, COMMENT from WEB order by NAME");
  const QStringList before = rows(notes);

  const CliRun exported = cli({QStringLiteral("export-xml"), QStringLiteral("web"), files_.path()});
  ASSERT_EQ(exported.status, 0) << exported;
  EXPECT_EQ(exported.err, QString());
  EXPECT_EQ(exported.out.count(QLatin1Char('\n')), 1) << exported;
  exec(QStringLiteral("update WEB set COMMENT = 'changed'"));

  const CliRun imported = cli({QStringLiteral("import-xml"), exported.out.trimmed()});
  EXPECT_EQ(imported.status, 0) << imported;
  EXPECT_EQ(imported.out, QStringLiteral("WEB\t3\n"));
  EXPECT_EQ(rows(notes), before);
}

TEST_F(CliTest, BackupAndRestoreKeepTheReplacedFileAndRefuseAForeignOne) {
  const QString backup = file(QStringLiteral("TRESORIA_backup.DB3"));
  const CliRun saved = cli({QStringLiteral("backup"), backup});
  ASSERT_EQ(saved.status, 0) << saved;
  EXPECT_EQ(saved.out, backup + QLatin1Char('\n'));

  exec(QStringLiteral("delete from WEB"));
  const QByteArray emptied = ReadBytes(databasePath());
  const CliRun restored = cli({QStringLiteral("restore"), backup});
  ASSERT_EQ(restored.status, 0) << restored;
  EXPECT_EQ(restored.out, QStringLiteral("Data Restored Successfully.\n"));
  EXPECT_EQ(rows(QStringLiteral("select count(*) from WEB")), QStringList{"3"});
  ASSERT_EQ(datedCopies().size(), 1);
  EXPECT_EQ(ReadBytes(dataDir() + QStringLiteral("/Tresoria/") + datedCopies().front()), emptied);

  const QString foreign = file(QStringLiteral("foreign/TRESORIA.DB3"));
  QDir().mkpath(QFileInfo(foreign).absolutePath());
  {
    db::Connection other;
    db::OpenLocalDatabase(other, foreign, QStringLiteral("another wallet's key"));
  }
  const QByteArray before = ReadBytes(databasePath());
  const CliRun refused = cli({QStringLiteral("restore"), foreign});
  EXPECT_EQ(refused.status, 1) << refused;
  EXPECT_TRUE(
      refused.err.startsWith(QStringLiteral("The file is not a Tresoria database of this wallet")))
      << refused;
  EXPECT_EQ(ReadBytes(databasePath()), before);
  EXPECT_EQ(datedCopies().size(), 1);
}

TEST_F(CliTest, AWrongOrMissingPasswordEndsWithStatusOne) {
  const struct {
    const char* name;
    QByteArray input;
    const char* err;
  } cases[] = {
      {"wrong", "pW\n", "Invalid password!\n"},
      {"a line end of another system", "pw\r\n", ""},
      {"without a line end", "pw", ""},
      {"nothing", "", "No master password on standard input.\n"},
  };
  const QString delay = dataDir() + QStringLiteral("/TRESORIA.LOGINDELAY");
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    const CliRun run = cli({QStringLiteral("list"), QStringLiteral("bank")}, entry.input);
    // A wrong password makes the next try wait; a right one clears it.
    EXPECT_EQ(QFile::exists(delay), run.err == QStringLiteral("Invalid password!\n"));
    EXPECT_EQ(run.err, QString::fromUtf8(entry.err)) << run;
    EXPECT_EQ(run.status, run.err.isEmpty() ? 0 : 1) << run;
    EXPECT_EQ(run.out, run.err.isEmpty() ? QStringLiteral("1\tSavings\n") : QString());
  }

  // Without --password-stdin the password is asked on the terminal, and there is none.
  const CliRun noTerminal = RunCli(
      {QStringLiteral("--data-dir"), dataDir(), QStringLiteral("list"), QStringLiteral("web")},
      "pw\n", true);
  EXPECT_EQ(noTerminal.status, 1) << noTerminal;
  EXPECT_TRUE(noTerminal.err.contains(QStringLiteral("--password-stdin"))) << noTerminal;
  EXPECT_EQ(noTerminal.out, QString());
}

TEST_F(CliTest, AFolderWithoutAWalletGetsNone) {
  QTemporaryDir empty;
  const CliRun run =
      RunCli({QStringLiteral("--data-dir"), empty.path(), QStringLiteral("--password-stdin"),
              QStringLiteral("list"), QStringLiteral("web")},
             "pw\n");
  EXPECT_EQ(run.status, 1) << run;
  EXPECT_EQ(run.err, QStringLiteral("There is no wallet in \"%1\".\n").arg(empty.path()));
  EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

// `where` names the folder every other command would use, and why, without
// opening or making anything; a copy of the program stands in a folder of its
// own for the portable case.
TEST(CliWhereTest, NamesTheFolderAndWhyForEachWayOfChoosingIt) {
  QTemporaryDir home;
  const auto folder = [&](const char* name) { return home.filePath(QString::fromLatin1(name)); };
  for (const char* made : {"config/Velkor Software", "program", "stick", "given"}) {
    ASSERT_TRUE(QDir().mkpath(folder(made)));
  }
  const QString program = folder("program/tresoria-cli");
  ASSERT_TRUE(QFile::copy(QStringLiteral(TRESORIA_CLI), program));
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
  const auto touch = [&](const char* path) {
    QFile file(folder(path));
    return file.open(QIODevice::WriteOnly);
  };
  const auto remember = [&](const QString& wallet) {
    QFile settings(folder("config/Velkor Software/Tresoria.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Wallet]\nLastUsed=" + wallet.toUtf8() + "\n");
  };
  const auto where = [&](const QStringList& options) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder("config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder("data"));
    process.setProcessEnvironment(environment);
    process.start(program, options + QStringList{QStringLiteral("where")});
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  };
  const QString dataFolder = folder("data/Velkor Software/Tresoria");

  EXPECT_EQ(where({}), dataFolder + QStringLiteral("\nthe user's data folder\n"));
  remember(folder("stick"));  // remembered, but its wallet is not there
  EXPECT_EQ(where({}), dataFolder + QStringLiteral("\nthe user's data folder\n"));
  ASSERT_TRUE(touch("program/TRESORIA.DB3"));
  EXPECT_EQ(where({}), folder("program") +
                           QStringLiteral("\nthe program's own folder, which holds a wallet\n"));
  ASSERT_TRUE(touch("stick/TRESORIA.DB3"));
  EXPECT_EQ(where({}), folder("stick") + QStringLiteral("\nthe wallet last opened with \"Open "
                                                        "another wallet\u2026\"\n"));
  EXPECT_EQ(where({QStringLiteral("--data-dir"), folder("given")}),
            folder("given") + QStringLiteral("\ngiven with --data-dir\n"));
  EXPECT_FALSE(QFileInfo::exists(dataFolder));
  EXPECT_TRUE(QDir(folder("given")).isEmpty());
}

TEST(CliUsageTest, WrongArgumentsEndWithStatusTwoAndTheUsage) {
  const QList<QStringList> cases{
      {},
      {"fly"},
      {"list"},
      {"list", "planets"},
      {"list", "web", "extra"},
      {"show", "web", "first"},
      {"show", "web", "0"},
      {"export-xml", "web"},
      {"put", "--fast"},
      {"list", "--force", "web"},
      {"subscriptions", "card"},
      {"subscriptions", "--expiring"},
      {"subscriptions", "--expiring", "soon"},
      {"subscriptions", "--expiring=-1"},
      {"subscriptions", "--expiring", "+5"},
      {"subscriptions", "--force"},
      {"--data-dir"},
      {"--data-dir=", "list", "web"},
      {"--quiet", "list", "web"},
  };
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.status, 2) << run;
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("tresoria-cli: "))) << run;
    EXPECT_TRUE(run.err.contains(QStringLiteral("\nUsage: tresoria-cli [--data-dir DIR]"))) << run;
    EXPECT_EQ(run.out, QString());
  }

  const CliRun help = RunCli({QStringLiteral("--help")});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: tresoria-cli"))) << help;
  const CliRun version = RunCli({QStringLiteral("--version")});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, QStringLiteral("tresoria-cli %1\n").arg(QLatin1String(kVersion)));
}

}  // namespace
}  // namespace tresoria::test
