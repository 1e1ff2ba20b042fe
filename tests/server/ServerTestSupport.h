#pragma once

// What the server's tests share: real database files with their key file, a real
// server on 127.0.0.1, and the two stand-ins (journal, systemd) that record.

#include "FileBytes.h"
#include "ManualClock.h"
#include "RecordingSystemd.h"
#include "TestRows.h"
#include "common/wire/FrameChannel.h"
#include "common/wire/RemoteClient.h"
#include "server/EventLog.h"
#include "server/RemoteServer.h"
#include "server/ServerContext.h"
#include "server/ServerLog.h"
#include "systemd/SystemdAccess.h"

#include <QByteArray>
#include <QSslSocket>
#include <QString>

#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace tresoria::server::test {

using tresoria::test::ManualClock;

inline const QString kPassphrase = QStringLiteral("Kx7pQ2mZ9rT4vB8nW3cY5dL");
inline const QString kOtherPassphrase = QStringLiteral("Zz1Yy2Xx3Ww4Vv5Uu6Tt7Ss");
inline const QString kUser = QStringLiteral("Alice");
inline const QString kPassword = QStringLiteral("s3cret Pässwort");

class RecordingEventLog final : public EventLog {
 public:
  void WriteEventLog(const QString& text, std::uint16_t eventId) noexcept override;
  QStringList texts() const;
  QList<std::uint16_t> ids() const;

 private:
  mutable std::mutex mutex_;
  QStringList texts_;
  QList<std::uint16_t> ids_;
};

using tresoria::test::ReadBytes;
using tresoria::test::RecordingSystemd;
using tresoria::test::WriteBytes;

// The texts of a log file's lines, without their date and time.
QStringList LogTexts(const QString& logPath);

// "" when `call` returns, else the text of the tresoria::Error it throws.
QString ErrorText(const std::function<void()>& call);

// An encrypted database with one MASTERPASSWORD row and one WEB row named
// `marker`, and its key file beside it. A NULL credential is a null QString.
void MakeServerDatabase(const QString& path, const QString& user, const QString& password,
                        const QString& marker, const QString& passphrase = kPassphrase);
// The WEB row's name; throws when the file does not open as a database.
QString MarkerOf(const QString& path, const QString& passphrase = kPassphrase);

// Whether a line with `text` reaches the log file within 10 s.
bool WaitForLogText(const QString& logPath, const QString& text);

// The real program copied into `folder` beside an INI file named `iniName` that
// points it at `databasePath` and `port`, as an administrator sets it up.
// Returns the program's path; an empty text when the copy failed.
QString SetUpProgramFolder(const QString& folder, const QString& iniName,
                           const QString& databasePath, int port);

// A TLS connection to the server on 127.0.0.1 at `port`, logged in as kUser,
// for tests that send frames by hand. Throws when the login fails.
struct RawSession {
  explicit RawSession(int port);
  QSslSocket socket;
  std::unique_ptr<wire::FrameChannel> channel;
};

// A port for a server that the test starts later, its number written into an INI
// file: free now, and kept so until this process ends. It lies outside the range
// the system gives to port 0 and to outgoing connections, and every test process
// claims its ports, so no test running beside this one takes it in between.
int FreePort();

// A real server on 127.0.0.1 over a database in a temporary folder.
class ServerTest : public ::testing::Test {
 protected:
  ServerTest();
  ~ServerTest() override;

  void startServer(const ServerLimits& limits = {});
  // The server's clock from now on, also for servers started later: dates its
  // dated copies from `start`, each reading `step` later, and times its waits.
  ManualClock& useClock(const QDateTime& start, std::chrono::milliseconds step = {});
  // "" when logged in, as the client reports it.
  QString connect(wire::RemoteClient& client, const QString& user = kUser,
                  const QString& password = kPassword, const QString& passphrase = kPassphrase);
  QStringList logTexts() const { return LogTexts(log_->path()); }
  // Writes a database file as a client would send it.
  QString clientFile(const QString& marker);

  QTemporaryDir dir_;
  QString databasePath_;
  RecordingEventLog events_;
  std::unique_ptr<ServerLog> log_;
  std::unique_ptr<ManualClock> clock_;  // outlives the server that reads it
  std::unique_ptr<ServerContext> context_;
  std::unique_ptr<RemoteServer> server_;
};

}  // namespace tresoria::server::test
