/*
 * Builds what the server tests share: encrypted database files with their key file, a copy of the
 * real program beside an INI file, an event log that records, and a RemoteServer run inside the
 * test on 127.0.0.1. ServerTest makes its database in the constructor. startServer then builds a
 * ServerContext over that file, the fixture's ServerLog and event log, and hands it to
 * RemoteServer, whose connection callback writes into the same log the tests read back through
 * LogTexts. FreePort picks ports for programs started later and claims each one with an abstract
 * Unix socket, so test processes running side by side do not pick the same port.
 */
#include "ServerTestSupport.h"

#include "common/Database.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"
#include "common/wire/TlsSetup.h"
#include "common/wire/WireFrames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tresoria::server::test {

// Text and id are appended under one lock, so texts()[i] and ids()[i] belong to the same event
// even when server threads write at once.
void RecordingEventLog::WriteEventLog(const QString& text, std::uint16_t eventId) noexcept {
  const std::lock_guard lock(mutex_);
  texts_ << text;
  ids_ << eventId;
}

// Returns by value under the lock, so a caller can iterate the result while the server keeps
// writing.
QStringList RecordingEventLog::texts() const {
  const std::lock_guard lock(mutex_);
  return texts_;
}

QList<std::uint16_t> RecordingEventLog::ids() const {
  const std::lock_guard lock(mutex_);
  return ids_;
}

// Each non-empty line is cut at its first tab and the rest is kept, tabs included, so
// "<time>\t<text>" yields "<text>". A line without a tab yields an empty text. A file that does
// not open yields an empty list, not an error.
QStringList LogTexts(const QString& logPath) {
  QFile file(logPath);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  QStringList texts;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    if (!line.isEmpty()) {
      texts << line.section(QLatin1Char('\t'), 1);
    }
  }
  return texts;
}

// Nothing announces a new line, so this rereads the whole file every 20 ms until the text appears
// or 10 000 ms have passed.
bool WaitForLogText(const QString& logPath, const QString& text) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 10000) {
    if (LogTexts(logPath).contains(text)) {
      return true;
    }
    QThread::msleep(20);
  }
  return false;
}

// Returns an empty text when QFile::copy fails, and QFile::copy also fails when `program` already
// exists.
QString SetUpProgramFolder(const QString& folder, const QString& iniName,
                           const QString& databasePath, int port) {
  QDir().mkpath(folder);
  const QString program = QDir(folder).filePath(QStringLiteral("TresoriaServer"));
  if (!QFile::copy(QStringLiteral(TRESORIA_SERVER_PROGRAM), program)) {
    return {};
  }
  // The copy is made readable, writable and executable by its owner only, so QProcess can start
  // it.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The INI names the database under [DATABASEPATH] and the port under [SERVER]; for example, port
  // 41234 gives the line DSPORT=41234.
  WriteBytes(QDir(folder).filePath(iniName),
             QStringLiteral("[DATABASEPATH]\nPATH=%1\n[SERVER]\nDSPORT=%2\n")
                 .arg(databasePath)
                 .arg(port)
                 .toUtf8());
  return program;
}

void MakeServerDatabase(const QString& path, const QString& user, const QString& password,
                        const QString& marker, const QString& passphrase) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  WriteBytes(KeyFilePathFor(path), passphrase.toUtf8() + '\n');
  db::Connection connection;
  db::OpenLocalDatabase(connection, path, passphrase);
  db::Statement insert(connection,
                       QStringLiteral("INSERT INTO MASTERPASSWORD (pass, USERNAME, PASSWORD) "
                                      "VALUES ('hash', :USERNAME, :PASSWORD)"));
  // A null QString binds SQL NULL. An empty but non-null QString still binds an empty text.
  if (user.isNull()) {
    insert.bindNull(QStringLiteral("USERNAME"), db::ValueType::Text);
  } else {
    insert.bind(QStringLiteral("USERNAME"), user);
  }
  if (password.isNull()) {
    insert.bindNull(QStringLiteral("PASSWORD"), db::ValueType::Text);
  } else {
    insert.bind(QStringLiteral("PASSWORD"), password);
  }
  insert.exec();
  // MarkerOf reads this WEB name back to tell which file ended up at a path.
  db::Statement web(connection, QStringLiteral("INSERT INTO WEB (NAME) VALUES (:NAME)"));
  web.bind(QStringLiteral("NAME"), marker).exec();
}

QString MarkerOf(const QString& path, const QString& passphrase) {
  db::Connection connection;
  // Opens the file read-only, so checking it leaves it unchanged. Only the first WEB row is read,
  // and a table with no rows gives a null QString.
  connection.open(path, passphrase, db::Connection::Mode::ReadOnly);
  db::Statement query(connection, QStringLiteral("SELECT NAME FROM WEB"));
  return query.next() ? query.text(0) : QString();
}

namespace {

// The ports the system hands out by itself.
std::pair<int, int> EphemeralPorts() {
  // These values are used when the proc file is missing or does not hold exactly two numbers.
  int low = 32768;
  int high = 60999;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) {
    // simplified() turns the separator between the two numbers and the trailing newline into
    // single spaces, so split(' ') gives exactly the pair.
    const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
    if (bounds.size() == 2) {
      low = bounds[0].toInt();
      high = bounds[1].toInt();
    }
  }
  return {low, high};
}

// A claim on `port` among the test processes: an abstract socket of that name,
// which the system drops when the process ends, however it ends.
bool ClaimPort(int port) {
  // SOCK_CLOEXEC keeps the claim out of child processes, such as a server the test starts, which
  // would otherwise hold the name after this process ends.
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    return false;
  }
  // sun_path starts zeroed, so its first byte stays 0 and the address is abstract. The length
  // covers the family, that zero byte and the name, with no terminator.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = "tresoria-test-port-" + QByteArray::number(port);
  std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // bind fails when any process already holds this name, and that is how a port claimed by another
  // test process is passed over.
  if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    ::close(descriptor);
    return false;
  }
  return true;  // the descriptor stays open: the claim lasts as long as the process
}

}  // namespace

// The mutex and `next` are shared by every call in the process. A port claimed here can't be
// claimed again, so one process never gets the same port twice.
int FreePort() {
  static std::mutex mutex;
  static int next = 0;
  const std::lock_guard lock(mutex);
  auto [low, high] = EphemeralPorts();
  // Below the system's range, or above it when too little lies below.
  int first = std::max(1024, low - 10000);
  int last = low - 1;
  if (last - first < 1000) {
    first = high + 1;
    last = 65535;
  }
  const int count = last - first + 1;
  // Processes start at different places, so that they seldom try the same ports.
  if (next == 0) {
    // Example: pid 1000 with count 10000 gives 7919000 % 10000 = 9000, so this process starts at
    // first + 9000.
    next = static_cast<int>(static_cast<qint64>(::getpid()) * 7919 % count);
  }
  for (int tries = 0; tries < count; ++tries) {
    // Because next % count wraps, count tries in a row visit each port of the range once.
    const int port = first + next++ % count;
    if (!ClaimPort(port)) {
      continue;
    }
    // Claimed by none of the tests, but a program outside them may listen on it.
    QTcpServer probe;
    // The probe stops listening when it goes out of scope on return. That frees the port for the
    // program, while the abstract claim still keeps other test processes off it.
    if (probe.listen(QHostAddress::Any, static_cast<quint16>(port))) {
      return port;
    }
  }
  throw std::runtime_error("no free port");
}

// dir_ is declared before databasePath_ and log_, so the temporary folder exists when their paths
// are built from it.
ServerTest::ServerTest()
    : databasePath_(dir_.filePath(QStringLiteral("data/TRESORIA.DB3"))),
      log_(std::make_unique<ServerLog>(dir_.filePath(QStringLiteral("TresoriaServer.log")),
                                       events_)) {
  MakeServerDatabase(databasePath_, kUser, kPassword, QStringLiteral("server"));
}

// The server is reset before the context because RemoteServer is built over *context_.
ServerTest::~ServerTest() {
  server_.reset();
  context_.reset();
}

void ServerTest::startServer(const ServerLimits& limits) {
  // Each start gets a new context over the same log_ and events_ that the test inspects, with the
  // limits passed in.
  context_ = std::make_unique<ServerContext>(databasePath_, kPassphrase, *log_, events_);
  context_->limits = limits;
  // A clock set by useClock before the start is picked up here. One set later is put into the live
  // context by useClock itself.
  if (clock_) {
    context_->clock = clock_.get();
  }
  // Each accepted connection writes "Connection from IP address = <address>:<port>" into log_, the
  // form the log tests match.
  server_ = std::make_unique<RemoteServer>(*context_, [this](const QString& address, quint16 port) {
    log_->WriteLog(QStringLiteral("Connection from IP address = %1:%2").arg(address).arg(port));
  });
  // Port 0 lets the system choose the port, and connect reads it back through server_->port().
  server_->start(QHostAddress::LocalHost, 0);
}

QString ServerTest::connect(wire::RemoteClient& client, const QString& user,
                            const QString& password, const QString& passphrase) {
  // The error comes back as text instead of being thrown, so a test can compare a refused login
  // with EXPECT_EQ.
  return ErrorText([&] {
    client.connectToServer(QStringLiteral("127.0.0.1"), server_->port(), user, password,
                           passphrase);
  });
}

// Only Error is turned into text; any other exception still propagates to the test.
QString ErrorText(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.text();
  }
  return {};
}

RawSession::RawSession(int port) {
  wire::PrepareTlsSocket(socket, wire::DerivePreSharedKey(kPassphrase));
  socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(port),
                                QStringLiteral("127.0.0.1"));
  // Throwing here stops the test in the constructor instead of leaving a session that never
  // connected.
  if (!socket.waitForEncrypted(5000)) {
    throw std::runtime_error("no TLS link to the server");
  }
  channel = std::make_unique<wire::FrameChannel>(socket, std::chrono::seconds(5));
  channel->write(wire::FrameType::Login, wire::EncodeLogin(kUser, kPassword));
  channel->flush();
  // expect throws unless the next frame is Ok, so a refused login fails the constructor.
  channel->expect(wire::FrameType::Ok);
}

// There is one file per marker under client-<marker>/, made only on the first call, so later calls
// with the same marker return the existing file.
QString ServerTest::clientFile(const QString& marker) {
  const QString path = dir_.filePath(QStringLiteral("client-%1/TRESORIA.DB3").arg(marker));
  if (!QFileInfo::exists(path)) {
    MakeServerDatabase(path, kUser, kPassword, marker);
  }
  return path;
}

// Replaces any earlier clock. clock_ is declared before context_ and server_, so it is destroyed
// after them.
ManualClock& ServerTest::useClock(const QDateTime& start, std::chrono::milliseconds step) {
  clock_ = std::make_unique<ManualClock>(start, step);
  if (context_) {
    context_->clock = clock_.get();
  }
  return *clock_;
}

}  // namespace tresoria::server::test
