/*
 * Drives the service host through its INI checks, its start, and its pause, resume and stop,
 * inside a temporary program folder. It also tests the INI parser and editor on their own. Each
 * ManagerTest owns a temporary tree with a server database, a recording event log and a recording
 * systemd object. It builds its ServiceHost lazily, so a test writes the INI file first and then
 * calls manager(). The two parameterised suites feed refused and accepted INI texts through that
 * fixture. They compare the event log texts, the log file's lines and the recorded systemd calls
 * with what each case expects.
 */
#include "ServerTestSupport.h"

#include "common/KeyFile.h"
#include "ini/IniFile.h"
#include "server/ServiceHost.h"

#include <QDir>
#include <QStringEncoder>
#include <QTcpServer>

namespace tresoria::server::test {
namespace {

// The service object over a program folder with its INI file, listening on the
// loopback address only. The installed layout's folders are temporary ones.
class ManagerTest : public ::testing::Test {
 protected:
  // The program folder must exist before writeIni writes into it. The database is made for kUser
  // and kPassword, the same pair connect() logs in with.
  ManagerTest() {
    QDir().mkpath(programFolder_);
    MakeServerDatabase(databasePath_, kUser, kPassword, QStringLiteral("server"));
  }

  // Made at first use, as the program makes it at its start: after the INI file.
  ServiceHost& manager() {
    // The host is built once per fixture. To model a fresh program start, a test resets manager_,
    // as the installed-layout test does.
    if (!manager_) {
      manager_.emplace(ChooseServerLayout(programFolder_, system_), events_, systemd_);
      // The fixture narrows listening to loopback. A test can widen it again before start(), as
      // the BINDADDRESS test does with Any.
      manager_->setListenAddress(QHostAddress::LocalHost);
    }
    return *manager_;
  }

  // The default name is the one iniPath_ holds, so the refusal messages end with this file's path.
  // AcceptedIniTest passes other names, such as the upper-case extension.
  void writeIni(const QByteArray& bytes,
                const QString& name = QStringLiteral("TresoriaServer.ini")) {
    WriteBytes(QDir(programFolder_).filePath(name), bytes);
  }
  // This is the smallest INI that passes every check. With port 21100 it reads
  // "[DATABASEPATH]\nPATH=<dir>/data base/TRESORIA.DB3\n[SERVER]\nDSPORT=21100\n". [SERVER] comes
  // last, so text appended to the result lands in that section.
  QByteArray standardIni() const {
    return QStringLiteral("[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\n")
        .arg(databasePath_)
        .arg(port_)
        .toUtf8();
  }
  // These are the lines of the log file beside the program. Tests on the installed layout read the
  // log folder's file instead.
  QStringList logTexts() const {
    return LogTexts(QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.log")));
  }
  // A successful start writes exactly this line. Tests compare it whole, so the port must be the
  // fixture's own.
  QString startedLine() const {
    return QStringLiteral("TresoriaServer is started and waiting for requests on port: ") +
           QString::number(port_);
  }
  // The result is empty when a full client login succeeds, and is the error's text otherwise.
  // Tests treat an empty string as "connected".
  QString connect() {
    wire::RemoteClient client;
    return ErrorText([&] {
      client.connectToServer(QStringLiteral("127.0.0.1"), port_, kUser, kPassword, kPassphrase);
    });
  }

  // dir_ is declared first because members are initialised in declaration order, and the paths
  // below are all built from it.
  QTemporaryDir dir_;
  QString programFolder_ = dir_.filePath(QStringLiteral("program"));
  QString iniPath_ = QDir(programFolder_).filePath(QStringLiteral("TresoriaServer.ini"));
  // The blank in "data base" checks that a database path containing a space survives the INI and
  // the start.
  QString databasePath_ = dir_.filePath(QStringLiteral("data base/TRESORIA.DB3"));
  // Each fixture takes its own port. Every INI text, expected message and connect() call uses it.
  int port_ = FreePort();
  RecordingEventLog events_;
  RecordingSystemd systemd_;
  // The installed layout's configuration and log folders both lie under dir_. Nothing outside the
  // temporary tree is read or written.
  SystemFolders system_{dir_.filePath(QStringLiteral("etc/tresoria")),
                        dir_.filePath(QStringLiteral("var/log/tresoria"))};
  // std::optional lets the host's construction wait until the INI exists, and lets a test destroy
  // it to simulate a restart.
  std::optional<ServiceHost> manager_;
};

// --- The five checks --------------------------------------------------------------

struct RefusedIniCase {
  const char* name;
  const char* text;  // %1 the database path, %2 the port
  const char* message;
};

// GoogleTest uses this to print a case by its name rather than dumping the struct's bytes.
void PrintTo(const RefusedIniCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedIniTest : public ManagerTest, public ::testing::WithParamInterface<RefusedIniCase> {};

TEST_P(RefusedIniTest, WritesBothMessagesAndDoesNotStart) {
  const RefusedIniCase& c = GetParam();
  // The case text becomes the INI file's bytes, with the fixture's path and port filled into its
  // placeholders.
  writeIni(QString::fromUtf8(c.text).arg(databasePath_).arg(port_).toUtf8());

  // A refused check ends the start with false before any listener is opened.
  EXPECT_FALSE(manager().start());

  // Each refusal message is a fixed text followed by the INI file's full path.
  const QString text = QString::fromUtf8(c.message) + iniPath_;
  // The same text must appear once in the event log, with kEventId, and once in the log file,
  // behind "Error! ". The next checks confirm that nothing listens and that systemd heard nothing.
  EXPECT_EQ(events_.texts(), QStringList{text});
  EXPECT_EQ(events_.ids(), QList<std::uint16_t>{kEventId});
  EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Error! ") + text});
  EXPECT_FALSE(manager().isListening());
  EXPECT_TRUE(systemd_.calls.isEmpty());
}

const char kPathError[] = "Incorrect PATH in DATABASEPATH section in ini file: ";
const char kPortError[] = "Incorrect DSPORT in SERVER section in ini file: ";

// Each case breaks exactly one check. blank_path shows that a PATH holding only blanks and a tab
// counts as empty. path_only_in_repeated_section shows that only the first [DATABASEPATH] is read,
// so a PATH in a later repeat is not found. port_with_unit shows that DSPORT must be digits and
// nothing else. bind_address_a_name shows that BINDADDRESS takes a literal address, not a host
// name.
INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedIniTest,
    ::testing::Values(
        RefusedIniCase{"no_database_section", "[SERVER]\nDSPORT=%2\n",
                       "Incorrect DATABASEPATH section in ini file: "},
        RefusedIniCase{"empty_path", "[DATABASEPATH]\nPATH=\n[SERVER]\nDSPORT=%2\n", kPathError},
        RefusedIniCase{"blank_path", "[DATABASEPATH]\nPATH =   \t\n[SERVER]\nDSPORT=%2\n",
                       kPathError},
        RefusedIniCase{"no_path_key", "[DATABASEPATH]\nFILE=%1\n[SERVER]\nDSPORT=%2\n", kPathError},
        RefusedIniCase{"path_only_in_repeated_section",
                       "[DATABASEPATH]\n[SERVER]\nDSPORT=%2\n[DATABASEPATH]\nPATH=%1\n",
                       kPathError},
        RefusedIniCase{"no_server_section", "[DATABASEPATH]\nPATH=%1\n",
                       "Incorrect SERVER section in ini file: "},
        RefusedIniCase{"letters_port", "[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=abc\n",
                       kPortError},
        RefusedIniCase{"empty_port", "[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=\n", kPortError},
        RefusedIniCase{"no_port_key", "[DATABASEPATH]\nPATH=%1\n[SERVER]\nPORT=%2\n", kPortError},
        RefusedIniCase{"port_with_unit", "[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2tcp\n",
                       kPortError},
        RefusedIniCase{"bind_address_a_name",
                       "[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\nBINDADDRESS=localhost\n",
                       "Incorrect BINDADDRESS in SERVER section in ini file: "}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Files that start ---------------------------------------------------------------

struct AcceptedIniCase {
  const char* name;
  // The function builds the file's bytes from the database path and the port. fileName is the name
  // the file gets in the program folder.
  std::function<QByteArray(const QString& path, int port)> text;
  const char* fileName;
};

void PrintTo(const AcceptedIniCase& c, std::ostream* os) {
  *os << c.name;
}

class AcceptedIniTest : public ManagerTest,
                        public ::testing::WithParamInterface<AcceptedIniCase> {};

TEST_P(AcceptedIniTest, StartsWithOneLogLineAndTellsSystemd) {
  // The file is written under the case's own name, so the accepted-layout check also covers how
  // the file name is found.
  writeIni(GetParam().text(databasePath_, port_), QString::fromUtf8(GetParam().fileName));

  // If the start fails, the log's lines are printed to explain why.
  ASSERT_TRUE(manager().start()) << logTexts().join(QLatin1Char('\n')).toStdString();

  // These values come from the file just written, which shows the host read its PATH and DSPORT.
  EXPECT_EQ(manager().databasePath(), databasePath_);
  EXPECT_EQ(manager().port(), port_);
  // A start produces one log line and no event. systemd is told notifyReady and nothing else.
  EXPECT_EQ(logTexts(), QStringList{startedLine()});
  EXPECT_TRUE(events_.texts().isEmpty());
  EXPECT_EQ(systemd_.calls, QStringList{QStringLiteral("notifyReady")});
  EXPECT_EQ(connect(), QString());
}

// The byte-order mark for UTF-16 little-endian is put in front by hand, ahead of the encoder's
// output.
QByteArray Utf16LeWithBom(const QString& text) {
  QStringEncoder encoder(QStringEncoder::Utf16LE);
  return QByteArray("\xFF\xFE") + QByteArray(encoder(text));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AcceptedIniTest,
    ::testing::Values(
        AcceptedIniCase{"plain",
                        [](const QString& path, int port) {
                          return QStringLiteral("[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\n")
                              .arg(path)
                              .arg(port)
                              .toUtf8();
                        },
                        "TresoriaServer.ini"},
        AcceptedIniCase{"lower_case_sections_and_keys_crlf_comments",
                        [](const QString& path, int port) {
                          // Sections and keys are matched in any case, CRLF line ends are
                          // accepted, and lines starting with ";" are skipped. The commented
                          // ";DSPORT=1" therefore does not count.
                          return QStringLiteral(
                                     "; written by hand\r\n[databasepath]\r\npath=%1\r\n"
                                     "\r\n[Server]\r\n;DSPORT=1\r\ndsport=%2\r\n")
                              .arg(path)
                              .arg(port)
                              .toUtf8();
                        },
                        "TresoriaServer.ini"},
        AcceptedIniCase{"blanks_around_equals_path_and_headers",
                        [](const QString& path, int port) {
                          // Blanks are trimmed around the section names, around "=", and at both
                          // ends of a value. The blank inside the path itself stays.
                          return QStringLiteral(
                                     "  [ DATABASEPATH ]  \n\tPATH   =   %1   \n"
                                     "[SERVER]\n DSPORT = %2 \n")
                              .arg(path)
                              .arg(port)
                              .toUtf8();
                        },
                        "TresoriaServer.ini"},
        AcceptedIniCase{"first_of_repeated_section_and_key_counts",
                        [](const QString& path, int port) {
                          // The second PATH, DSPORT=1 and the repeated sections are all ignored.
                          // The databasePath() and port() checks prove the first values won.
                          return QStringLiteral(
                                     "[DATABASEPATH]\nPATH=%1\nPATH=/elsewhere/X.DB3\n"
                                     "[SERVER]\nDSPORT=%2\n[SERVER]\nDSPORT=1\n"
                                     "[DATABASEPATH]\nPATH=/nowhere/Y.DB3\n")
                              .arg(path)
                              .arg(port)
                              .toUtf8();
                        },
                        "TresoriaServer.ini"},
        AcceptedIniCase{"utf8_bom",
                        [](const QString& path, int port) {
                          // EF BB BF is the UTF-8 byte-order mark. The parser must skip it before
                          // reading the first header.
                          return QByteArray("\xEF\xBB\xBF") +
                                 QStringLiteral("[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\n")
                                     .arg(path)
                                     .arg(port)
                                     .toUtf8();
                        },
                        "TresoriaServer.ini"},
        AcceptedIniCase{"utf16_bom",
                        [](const QString& path, int port) {
                          return Utf16LeWithBom(
                              QStringLiteral(
                                  "[DATABASEPATH]\r\nPATH=%1\r\n[SERVER]\r\nDSPORT=%2\r\n")
                                  .arg(path)
                                  .arg(port));
                        },
                        "TresoriaServer.ini"},
        AcceptedIniCase{"configurator_file_name",
                        [](const QString& path, int port) {
                          // The same text under the upper-case .INI name is found as well.
                          return QStringLiteral("[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\n")
                              .arg(path)
                              .arg(port)
                              .toUtf8();
                        },
                        "TresoriaServer.INI"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- After the checks ---------------------------------------------------------------

// Listening on one address: the loopback address 127.0.0.2 is another one.
TEST_F(ManagerTest, ABindAddressIsTheOnlyOneListenedOn) {
  // standardIni() ends in [SERVER], so the appended BINDADDRESS belongs to that section.
  writeIni(standardIni() + "BINDADDRESS = 127.0.0.1\n");
  manager().setListenAddress(QHostAddress::Any);
  ASSERT_TRUE(manager().start()) << logTexts().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(connect(), QString());
  wire::RemoteClient elsewhere;
  const QString refused = ErrorText([&] {
    elsewhere.connectToServer(QStringLiteral("127.0.0.2"), port_, kUser, kPassword, kPassphrase);
  });
  EXPECT_TRUE(refused.contains(QStringLiteral("refused the connection"))) << refused.toStdString();
}

TEST_F(ManagerTest, PortsOutsideTheRangePassTheCheckButTheListenerRefusesThem) {
  // 0, -5 and 70000 all pass the DSPORT check. They fail later, when the listener checks its
  // range.
  for (const int port : {0, -5, 70000}) {
    SCOPED_TRACE(port);
    writeIni(QStringLiteral("[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\n")
                 .arg(databasePath_)
                 .arg(port)
                 .toUtf8());
    // manager() is built once, so each start in this loop rereads the INI file. port() follows
    // each new value, refused or not.
    EXPECT_FALSE(manager().start());
    EXPECT_EQ(manager().port(), port);
    const QString message = QStringLiteral("The port %1 is outside 1 to 65535.").arg(port);
    // Events and log lines pile up across the rounds, so only the newest one is compared.
    EXPECT_EQ(events_.texts().last(), message);
    EXPECT_EQ(logTexts().last(), QStringLiteral("Error! ") + message);
  }
}

TEST_F(ManagerTest, AMissingKeyFileStopsTheStartWithItsMessage) {
  // This removes the key file belonging to the database, while the INI itself stays correct.
  QFile::remove(KeyFilePathFor(databasePath_));
  writeIni(standardIni());

  EXPECT_FALSE(manager().start());

  ASSERT_EQ(events_.texts().size(), 1);
  EXPECT_TRUE(events_.texts().first().contains(QStringLiteral("TRESORIA.KEY")));
  // The log line repeats the event's text behind "Error! ", so the message appears in both places.
  EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Error! ") + events_.texts().first()});
}

TEST_F(ManagerTest, APortInUseIsReported) {
  QTcpServer holder;
  // The port is held on loopback first, so the host's own listen on it fails.
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, static_cast<quint16>(port_)));
  writeIni(standardIni());

  EXPECT_FALSE(manager().start());

  ASSERT_EQ(events_.texts().size(), 1);
  EXPECT_TRUE(events_.texts().first().startsWith(QStringLiteral("Cannot listen on port")));
  // A start that cannot listen must not write the started line.
  EXPECT_FALSE(logTexts().contains(startedLine()));
}

TEST_F(ManagerTest, PauseAndContinueStopAndRestartTheListenerWithoutLogging) {
  writeIni(standardIni());
  ASSERT_TRUE(manager().start());
  ASSERT_EQ(connect(), QString());
  const QStringList before = logTexts();
  // The INI is not read again: a broken one does not matter now.
  writeIni("garbage");

  // While paused, nothing listens and a login fails. Neither pause nor resume adds a line to the
  // log.
  manager().pause();
  EXPECT_FALSE(manager().isListening());
  EXPECT_FALSE(connect().isEmpty());
  EXPECT_EQ(logTexts(), before);
  // The configurator reads the paused state from the status text.
  EXPECT_EQ(systemd_.calls.last(), QStringLiteral("notifyStatus ") + kPausedStatus);

  // resume() reopens the listener from the settings it already holds, which is why the garbage INI
  // does not matter.
  EXPECT_TRUE(manager().resume());
  EXPECT_EQ(systemd_.calls.last(), QStringLiteral("notifyStatus ") + kRunningStatus);
  EXPECT_EQ(logTexts(), before);
  EXPECT_EQ(connect(), QString());
  // The one new log line after resuming comes from the login, not from resume().
  EXPECT_TRUE(
      logTexts().last().startsWith(QStringLiteral("Connection from IP address = 127.0.0.1:")));
  EXPECT_TRUE(events_.texts().isEmpty());

  // After stop() nothing listens and a login fails again.
  manager().stop();
  EXPECT_FALSE(manager().isListening());
  EXPECT_FALSE(connect().isEmpty());
}

// --- The installed layout -----------------------------------------------------------

// With no INI file beside the program, its settings come from the configuration
// folder and its log goes to the log folder; the program's folder gets nothing.
TEST_F(ManagerTest, WithoutAnIniBesideItReadsTheConfigFolderAndLogsToTheLogFolder) {
  // Only the log folder is made. The configuration folder stays missing, so the first start finds
  // no INI and reports the path it looked for.
  ASSERT_TRUE(QDir().mkpath(system_.log));
  const QString ini = QDir(system_.config).filePath(QStringLiteral("TresoriaServer.ini"));
  const QString log = QDir(system_.log).filePath(QStringLiteral("TresoriaServer.log"));
  const QString missing = QStringLiteral("Липсва ini файл: ") + ini;

  EXPECT_FALSE(manager().start());
  EXPECT_EQ(events_.texts(), QStringList{missing});
  EXPECT_EQ(LogTexts(log), QStringList{QStringLiteral("Error! ") + missing});

  WriteBytes(ini, standardIni());
  // Destroying the host and building a new one models the program's next start.
  manager_.reset();  // the next start
  ASSERT_TRUE(manager().start()) << LogTexts(log).join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(connect(), QString());

  const QStringList texts = LogTexts(log);
  // The log has three lines: the missing-file error from the first start, the started line, and
  // the login.
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts.at(1), startedLine());
  EXPECT_TRUE(texts.at(2).startsWith(QStringLiteral("Connection from IP address = 127.0.0.1:")));
  // The program folder must stay empty. Neither the log nor any other file is written beside the
  // program.
  EXPECT_EQ(QDir(programFolder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

TEST(IniFileTest, LinesOutsideSectionsAndWithoutEqualsCountForNothing) {
  // The PATH line comes before any header and "loose line" has no "=", so neither is stored. A
  // value is split at its first "=" and trimmed, so "KEY = a = b " gives "a = b". The lookup by
  // "a" and "key" shows that names match in any case.
  const IniFile ini = IniFile::Parse("PATH=/x\n[A]\nloose line\nKEY = a = b \n");
  EXPECT_FALSE(ini.value(QStringLiteral("A"), QStringLiteral("PATH")).has_value());
  EXPECT_FALSE(ini.value(QStringLiteral("A"), QStringLiteral("loose line")).has_value());
  EXPECT_EQ(ini.value(QStringLiteral("a"), QStringLiteral("key")), QStringLiteral("a = b"));
}

// Setting a value changes that one line, or adds the key to its section, or
// the section to the file; everything else stays byte for byte.
TEST(IniFileTest, SettingAValueKeepsEveryOtherLineAsItWas) {
  // In "changed in place", the text before "=" is kept as it was, including the key's spelling and
  // its blanks. The old value and the blank after "=" are replaced, so "  path = /old" becomes "
  // path =/srv/t.DB3". A new key goes right after the section's last entry, ahead of comments and
  // blank lines. A new section follows the file's own line breaks, and a final line without a
  // break gets one first.
  const struct {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;
  } cases[] = {
      {"changed in place", "; server\n[DatabasePath]\n  path = /old\n\n[SERVER]\nDSPORT=1\n",
       "DATABASEPATH", "PATH", "/srv/t.DB3",
       "; server\n[DatabasePath]\n  path =/srv/t.DB3\n\n[SERVER]\nDSPORT=1\n"},
      {"only the first of a repeated key", "[S]\nK=1\nK=2\n", "s", "k", "3", "[S]\nK=3\nK=2\n"},
      {"added after the section's last entry", "[A]\nX=1\n; note\n\n[B]\nY=2\n", "A", "Z", "9",
       "[A]\nX=1\nZ=9\n; note\n\n[B]\nY=2\n"},
      {"section added", "[A]\r\nX=1\r\n", "SERVER", "DSPORT", "21100",
       "[A]\r\nX=1\r\n[SERVER]\r\nDSPORT=21100\r\n"},
      {"section added after a last line without a break", "[A]\nX=1", "B", "Y", "2",
       "[A]\nX=1\n[B]\nY=2\n"},
      {"empty file", "", "SERVER", "DSPORT", "21100", "[SERVER]\nDSPORT=21100\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[S]\nK=\xC3\xA4\n", "S", "K", "\xC3\xB6",
       "\xEF\xBB\xBF[S]\nK=\xC3\xB6\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString value = QString::fromUtf8(c.value);
    // WithIniValue returns the whole rewritten file. The input bytes are left as they are.
    const QByteArray after =
        WithIniValue(c.before, QString::fromLatin1(c.section), QString::fromLatin1(c.key), value);
    EXPECT_EQ(after, c.after);
    // Parsing the result again must give back the value just set, which checks that the edit is
    // read the same way it was written.
    EXPECT_EQ(
        IniFile::Parse(after).value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)),
        std::optional<QString>(value));
  }
  // UTF-16 stays UTF-16.
  QStringEncoder utf16(QStringEncoder::Utf16LE);
  // When the file starts with the UTF-16 little-endian mark, the edited file is written in that
  // encoding again, mark included.
  const QByteArray before = "\xFF\xFE" + QByteArray(utf16(u"[S]\r\nK=1\r\n"));
  const QByteArray after =
      WithIniValue(before, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
  EXPECT_EQ(after, "\xFF\xFE" + QByteArray(utf16(u"[S]\r\nK=2\r\n")));
}

}  // namespace
}  // namespace tresoria::server::test
