// The INI values the configurator reads and writes, on real files, and the
// texts of its service page.

#include "FileBytes.h"
#include "common/Error.h"
#include "configurator/core/ConfiguratorIni.h"
#include "configurator/core/ServiceControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tresoria::configurator {
namespace {

using test::ReadBytes;
using test::WriteBytes;

class ConfiguratorIniTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder, so the INI path never exists before a test writes it.
  QString ini() const { return dir_.filePath(QStringLiteral("TresoriaServer.INI")); }
  QTemporaryDir dir_;
};

// Section and key names match in any case and spaces around "=" are ignored. A port such as +0443
// reads as 443, while one with an inner space or too large for a number falls back to 21100.
TEST_F(ConfiguratorIniTest, ReadingFallsBackToTheDefaultsForWhatIsMissingOrNoNumber) {
  const struct {
    const char* file;  // nullptr: no file at all
    const char* path;
    const char* port;
  } cases[] = {
      {nullptr, kDefaultDatabasePath, "21100"},
      {"[SERVER]\nDSPORT=8080\n", kDefaultDatabasePath, "8080"},
      {"[databasepath]\npath = /data/T.DB3\n[server]\ndsport=+0443\n", "/data/T.DB3", "443"},
      {"[DATABASEPATH]\nPATH=/x.DB3\n[SERVER]\nDSPORT=80 80\n", "/x.DB3", "21100"},
      {"[DATABASEPATH]\nPATH=/x.DB3\n[SERVER]\nDSPORT=99999999999\n", "/x.DB3", "21100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    // Removed first so the no-file case really starts with no file.
    QFile::remove(ini());
    if (c.file) {
      WriteBytes(ini(), c.file);
    }
    const IniValues values = ReadIniValues(ini());
    EXPECT_EQ(values.databasePath, QString::fromLatin1(c.path));
    EXPECT_EQ(values.port, QString::fromLatin1(c.port));
  }
}

// The address is written only when given, or over one the file has; it must be
// an IP address, as the server reads it.
TEST_F(ConfiguratorIniTest, ABindAddressIsReadAndWrittenOnlyWhereItIsMeant) {
  // An empty address with none in the file writes no key. A given address is trimmed and added as
  // BINDADDRESS. An existing key keeps its spelling and is emptied. A missing DATABASEPATH section
  // is appended at the end.
  const struct {
    const char* name;
    QByteArray before;
    const char* address;
    QByteArray after;
  } cases[] = {
      {"none given, none there", "[SERVER]\nDSPORT=1\n", "",
       "[SERVER]\nDSPORT=80\n[DATABASEPATH]\nPATH=/a.DB3\n"},
      {"given", "[SERVER]\nDSPORT=1\n", " 192.168.1.5 ",
       "[SERVER]\nDSPORT=80\nBINDADDRESS=192.168.1.5\n[DATABASEPATH]\nPATH=/a.DB3\n"},
      {"cleared", "[SERVER]\nBindAddress=::1\nDSPORT=1\n", "",
       "[SERVER]\nBindAddress=\nDSPORT=80\n[DATABASEPATH]\nPATH=/a.DB3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(ini(), c.before);
    WriteIniValues(ini(), QStringLiteral("/a.DB3"), QStringLiteral("80"),
                   QString::fromLatin1(c.address));
    EXPECT_EQ(ReadBytes(ini()).toStdString(), c.after.toStdString());
    EXPECT_EQ(ReadIniValues(ini()).bindAddress, QString::fromLatin1(c.address).trimmed());
  }
  const QByteArray before = ReadBytes(ini());
  // A host name, a three-part address, an octet above 255 and a scoped IPv6 address are each
  // refused.
  for (const char* address : {"localhost", "10.0.0", "10.0.0.256", "fe80::1%eth0"}) {
    try {
      WriteIniValues(ini(), QStringLiteral("/b.DB3"), QStringLiteral("81"),
                     QString::fromLatin1(address));
      ADD_FAILURE() << address << " written";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), QStringLiteral("'%1' is not an IP address").arg(address));
    }
  }
  // No refused address changed a byte of the file.
  EXPECT_EQ(ReadBytes(ini()), before);
}

TEST_F(ConfiguratorIniTest, OnlyWholeNumbersFromOneTo65535ArePorts) {
  // A leading plus is accepted, but a trailing space, 0, 65536 and a number too long to read are
  // refused.
  for (const char* port : {"1", "80", "21100", "65535", "+80"}) {
    EXPECT_FALSE(InvalidPort(QString::fromLatin1(port))) << port;
  }
  for (const char* port : {"0", "65536", "99999", "", "-1", "8o", "80 ", "99999999999999999"}) {
    EXPECT_TRUE(InvalidPort(QString::fromLatin1(port))) << port;
  }
}

TEST_F(ConfiguratorIniTest, WritingChangesTheTwoValuesAndKeepsEveryOtherLine) {
  const struct {
    const char* name;
    QByteArray before;
    QByteArray after;
  } cases[] = {
      {"no file", {}, "[DATABASEPATH]\nPATH=/srv/T.DB3\n[SERVER]\nDSPORT=8080\n"},
      {"other sections, comments, blanks, CR LF and a byte-order mark",
       "\xEF\xBB\xBF; set up by hand\r\n[LOG]\r\nLEVEL=2\r\n\r\n[DataBasePath]\r\n; where\r\n"
       "Path = /old.DB3\r\nOTHER=1\r\n[Server]\r\nDsPort=21100\r\n",
       "\xEF\xBB\xBF; set up by hand\r\n[LOG]\r\nLEVEL=2\r\n\r\n[DataBasePath]\r\n; where\r\n"
       "Path =/srv/T.DB3\r\nOTHER=1\r\n[Server]\r\nDsPort=8080\r\n"},
      {"a section without the key", "[SERVER]\nTIMEOUT=5\n",
       "[SERVER]\nTIMEOUT=5\nDSPORT=8080\n[DATABASEPATH]\nPATH=/srv/T.DB3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(ini());
    if (!c.before.isEmpty()) {
      WriteBytes(ini(), c.before);
    }
    // The port goes in padded and with a leading zero, and comes out as 8080.
    WriteIniValues(ini(), QStringLiteral("/srv/T.DB3"), QStringLiteral(" 08080 "));
    EXPECT_EQ(ReadBytes(ini()).toStdString(), c.after.toStdString());
  }
}

TEST_F(ConfiguratorIniTest, NothingIsWrittenUnlessBothValuesCanBe) {
  const QByteArray before = "[DATABASEPATH]\nPATH=/old.DB3\n[SERVER]\nDSPORT=21100\n";
  WriteBytes(ini(), before);
  const struct {
    const char* path;
    const char* port;
    const char* error;
  } cases[] = {
      {"/new.DB3", "", "'' is not a valid integer value"},
      {"/new.DB3", "80a", "'80a' is not a valid integer value"},
      {"/new.DB3\n[SERVER]\nDSPORT=1", "80", "The database path must be one line of text."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    try {
      WriteIniValues(ini(), QString::fromLatin1(c.path), QString::fromLatin1(c.port));
      ADD_FAILURE() << "written";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), QString::fromLatin1(c.error));
    }
    EXPECT_EQ(ReadBytes(ini()), before);
  }
  // Refused writes leave no temporary file behind in the folder.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"TresoriaServer.INI"});
  // A missing folder surfaces as FileError.
  EXPECT_THROW(WriteIniValues(dir_.filePath(QStringLiteral("no folder/x.INI")),
                              QStringLiteral("/a"), QStringLiteral("80")),
               FileError);
}

TEST_F(ConfiguratorIniTest, TheReplacedFileKeepsItsModeAndANewOneIsReadable) {
  WriteBytes(ini(), "[SERVER]\nDSPORT=1\n");
  // The replaced file keeps the 0640 mode it had, while a file made fresh gets 0644.
  ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0640), 0);
  WriteIniValues(ini(), QStringLiteral("/a.DB3"), QStringLiteral("80"));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(ini()).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640U);

  const QString fresh = dir_.filePath(QStringLiteral("new.INI"));
  WriteIniValues(fresh, QStringLiteral("/a.DB3"), QStringLiteral("80"));
  ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644U);
}

TEST(ServiceControlTest, StartFailuresAreToldAsTheSystemWouldTellThem) {
  const struct {
    int code;
    const char* text;
  } texts[] = {
      {0, "Error: The system is out of memory or resources."},
      {2, "Error: The specified file was not found."},
      {3, "Error: The specified path was not found."},
      {11, "Error: The exe file is invalid."},
      {5, "Error code: 5"},
      {31, "Error code: 31"},
      {32, ""},
  };
  // Codes 0, 2, 3 and 11 have texts in the system's wording, other codes shown are given by
  // number, and 32 gives an empty text.
  for (const auto& t : texts) {
    EXPECT_EQ(StartFailureText(t.code), QString::fromLatin1(t.text)) << t.code;
  }

  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("TresoriaServer"));
  test::WriteBytes(plain, "not a program");
  // A missing folder maps to 3, a missing file to 2, and a file that isn't a program to 11.
  EXPECT_EQ(StartFailureCode(dir.filePath(QStringLiteral("missing/TresoriaServer"))), 3);
  EXPECT_EQ(StartFailureCode(dir.filePath(QStringLiteral("Missing"))), 2);
  EXPECT_EQ(StartFailureCode(plain), 11);
  // A path with a space is quoted, and the verb becomes a lower-case /install switch.
  EXPECT_EQ(CommandLine(QStringLiteral("/opt/t s/TresoriaServer"), QStringLiteral("Install")),
            QStringLiteral("\"/opt/t s/TresoriaServer\" /install"));
}

}  // namespace
}  // namespace tresoria::configurator
