// The Server menu against a real server on 127.0.0.1 that keeps its own copy
// of the wallet, with the same key file as the client.

#include "ClientHarness.h"
#include "FileBytes.h"
#include "FindWidget.h"
#include "client/core/DatabaseSession.h"
#include "common/DatedCopy.h"
#include "common/FileStamp.h"
#include "common/wire/RemoteClient.h"
#include "server/EventLog.h"
#include "server/RemoteServer.h"
#include "server/ServerContext.h"
#include "server/ServerLog.h"

#include <QDateTime>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSysInfo>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tresoria::test {
namespace {

const QString kNotConnected = QStringLiteral("YOU ARE NOT CONNECTED TO THE SERVER!!!\n\r");
const QString kServerChanged = QStringLiteral(
    "The database on the server has changed since your last get or put. Put anyway? The server "
    "keeps the replaced file as a dated copy.");
const QString kLocalChanged = QStringLiteral(
    "The database on this computer has changed since your last get or put. Get anyway? The "
    "replaced file is kept as a dated copy.");
// The buttons of that question.
constexpr int kMerge = 0;
constexpr int kYes = 1;
constexpr int kNo = 2;

// Its WriteEventLog ignores every message, so the server's logging writes no event log entries
// during these tests.
class SilentEvents final : public server::EventLog {
 public:
  void WriteEventLog(const QString&, std::uint16_t) noexcept override {}
};

class TransferTest : public ClientHarness {
 protected:
  // The steps run in this order for a reason: the log needs events_, the context needs the log,
  // the port is known only once the server has started, and the server's copy is made after the
  // settings are written, so it holds them too. In the end the local file holds 'local account'
  // and the server's file holds 'server account'.
  void SetUp() override {
    ClientHarness::SetUp();
    startWith({"insert into WEB (NAME) values ('local account')"});
    ASSERT_TRUE(QDir().mkpath(serverDir()));
    log_ =
        std::make_unique<server::ServerLog>(serverDir() + QStringLiteral("/server.log"), events_);
    context_ = std::make_unique<server::ServerContext>(serverPath(), session().passphrase(), *log_,
                                                       events_);
    // Each put of a test gets a dated copy name of its own on the server.
    context_->clock = &serverClock_;
    // The callback spins in 5 ms sleeps while holdConnections_ is set and released_ is not, so the
    // server stalls until cancelOnceUnderWay's timer has pressed Cancel; with holdConnections_
    // false it returns at once.
    server_ = std::make_unique<server::RemoteServer>(*context_, [this](const QString&, quint16) {
      while (holdConnections_ && !released_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    // Port 0 asks the system for a free port, and port() reads back the one it chose.
    server_->start(QHostAddress::LocalHost, 0);
    setServerSettings(QString::number(server_->port()), QStringLiteral("s3cret"));
    // Each get of a test gets a dated copy name of its own here too.
    main().setClock(getClock_);
    // The server keeps a copy of this wallet holding other records.
    ASSERT_TRUE(QFile::copy(databasePath(), serverPath()));
    runOnServer("delete from WEB; insert into WEB (NAME) values ('server account')");
    dialogs_.clear();
  }

  // The server was built on *context_, so it is destroyed before the context.
  void TearDown() override {
    server_.reset();
    context_.reset();
    ClientHarness::TearDown();
  }

  QString serverDir() const { return dataDir() + QStringLiteral("/server"); }
  QString serverPath() const { return serverDir() + QStringLiteral("/TRESORIA.DB3"); }

  // An update with no WHERE clause: it changes every MASTERPASSWORD row, and with no row it
  // changes nothing.
  void setServerSettings(const QString& port, const QString& password) {
    seed(QStringLiteral("update MASTERPASSWORD set HOST = '127.0.0.1', PORT = %1, "
                        "USERNAME = 'sync', PASSWORD = '%2'")
             .arg(port, password));
  }

  // Opens the server's file with the client's passphrase, since both sides share the key. The
  // connection closes when the function returns.
  void runOnServer(const char* sql) {
    db::Connection server;
    server.open(serverPath(), session().passphrase());
    server.exec(QString::fromUtf8(sql));
  }

  // Sorted by NAME, so the expected lists here do not depend on the order the rows were inserted.
  QStringList names(const QString& path) {
    db::Connection connection;
    connection.open(path, session().passphrase(), db::Connection::Mode::ReadOnly);
    db::Statement query(connection, QStringLiteral("select NAME from WEB order by NAME"));
    QStringList all;
    while (query.next()) {
      all << query.text(0);
    }
    return all;
  }

  // Reads column 1 of each row of the webList model, in the grid's own order.
  QStringList gridNames() {
    QStringList all;
    const QAbstractItemModel& model = *Find<RecordGrid>(main(), "webList").model();
    for (int row = 0; row < model.rowCount(); ++row) {
      all << model.index(row, 1).data().toString();
    }
    return all;
  }

  // Lists only the dated copies of the local file, sorted by name.
  QStringList datedCopies() {
    return QDir(dataDir() + QStringLiteral("/Tresoria"))
        .entryList({QStringLiteral("TRESORIA_*.DB3")}, QDir::Files, QDir::Name);
  }

  // The answers to "Are your sure?", then to the question about changes on the
  // other side (its buttons: 0 Merge, 1 Yes, 2 No).
  void get(std::initializer_list<bool> answers, std::initializer_list<int> choices = {}) {
    // Both queues are filled before trigger(), because the tests read the results right after it
    // returns, so the whole transfer and its dialogs run inside that call.
    dialogs_.confirmAnswers = answers;
    dialogs_.choiceAnswers = choices;
    Find<QAction>(main(), "getDatabaseAction").trigger();
  }
  void put(std::initializer_list<bool> answers, std::initializer_list<int> choices = {}) {
    dialogs_.confirmAnswers = answers;
    dialogs_.choiceAnswers = choices;
    Find<QAction>(main(), "putDatabaseAction").trigger();
  }

  // Holds the server at the transfer's connection until its window's Cancel
  // has been pressed, so the cancel lands before the transfer can finish.
  // Presses Cancel once the progress window shows and `ready` holds; the server
  // answers nothing until then.
  void cancelOnceUnderWay(std::function<bool()> ready = [] { return true; }) {
    // Set before the action is triggered, so the server's callback is already holding when the
    // transfer connects.
    holdConnections_ = true;
    released_ = false;
    auto* timer = new QTimer(qApp);  // ends with the test's last event
    // Runs every 5 ms on the GUI thread. It clicks the first push button of a visible
    // QProgressDialog, which is its Cancel button. Only then does it set released_, so the server
    // answers after the cancel has been sent. deleteLater ends the polling after one click.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, ready = std::move(ready)] {
      if (!ready())
        return;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(window); dialog && dialog->isVisible()) {
          QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
          released_ = true;
          timer->deleteLater();
          return;
        }
      }
    });
    timer->start(5);
  }

  // Another client gets the server's file, runs `sql` on it and puts it.
  void putFromAnotherClient(const QString& sql) {
    // The temporary folder and its file are removed when this function returns, after PutDatabase
    // has sent the file.
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath(QStringLiteral("TRESORIA.DB3"));
    ASSERT_TRUE(QFile::copy(serverPath(), file));
    {
      // Scoped, so the connection is closed before the file is sent.
      db::Connection other;
      other.open(file, session().passphrase());
      other.exec(sql);
    }
    // Logs in with the same credentials as the client. Its put changes the server's file behind
    // the client's back, which is what makes the client's next put or get ask about changes on the
    // other side.
    wire::RemoteClient another;
    another.connectToServer(QStringLiteral("127.0.0.1"), server_->port(), QStringLiteral("sync"),
                            QStringLiteral("s3cret"), session().passphrase());
    another.PutDatabase(file);
  }

  void synchronize() { Find<QAction>(main(), "synchronizeAction").trigger(); }

  // Fills a database with about `mebibytes` of incompressible notes.
  void makeLarge(const QString& path, int mebibytes) {
    db::Connection connection;
    connection.open(path, session().passphrase());
    // The recursive CTE yields the numbers 1 to `mebibytes`, and each row stores
    // hex(randomblob(512 KiB)), i.e. 1 MiB of text. With 4 that is about 4 MiB of random digits.
    connection.exec(QStringLiteral("insert into WEB (NAME, COMMENT) select 'bulk', "
                                   "hex(randomblob(512 * 1024)) from "
                                   "(with recursive n(i) as (select 1 union all select i + 1 "
                                   "from n where i < %1) select i from n)")
                        .arg(mebibytes));
  }

  // Written by the GUI thread's timer and read by the server's callback thread, hence atomic.
  std::atomic_bool holdConnections_ = false;
  std::atomic_bool released_ = false;
  SilentEvents events_;
  std::unique_ptr<server::ServerLog> log_;
  ManualClock serverClock_{QDateTime::currentDateTime(), std::chrono::seconds(2)};
  ManualClock getClock_{QDateTime::currentDateTime(), std::chrono::seconds(2)};
  std::unique_ptr<server::ServerContext> context_;
  std::unique_ptr<server::RemoteServer> server_;
};

TEST_F(TransferTest, GetThenPutRoundTripsTheWholeFile) {
  // Starts on the card page, so the test can see the get switch back to the web page.
  Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&Find<QWidget>(main(), "cardPage"));
  // Kept to check that the get keeps the file it replaces, byte for byte, as its dated copy.
  const QByteArray before = ReadBytes(databasePath());

  get({true});
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", "Database received."}));
  EXPECT_EQ(gridNames(), QStringList{"server account"});
  EXPECT_EQ(Find<QTabWidget>(main(), "pageTabs").currentWidget(),
            &Find<QWidget>(main(), "webPage"));
  EXPECT_FALSE(Find<QToolButton>(main(), "subscriptionsButton").isVisible());
  ASSERT_EQ(datedCopies().size(), 1);
  EXPECT_EQ(ReadBytes(dataDir() + QStringLiteral("/Tresoria/") + datedCopies().first()), before);
  EXPECT_TRUE(QFileInfo::exists(dataDir() + QStringLiteral("/TRESORIA.SYNC")));

  // The server has not changed since the get, so this put asks nothing beyond the first
  // confirmation.
  seed(QStringLiteral("insert into WEB (NAME) values ('typed after the get')"));
  dialogs_.clear();
  put({true});
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", "Database sended."}));
  EXPECT_EQ(names(serverPath()), (QStringList{"server account", "typed after the get"}));
  EXPECT_TRUE(session().isOpen());
  EXPECT_EQ(gridNames(), (QStringList{"server account", "typed after the get"}));
}

TEST_F(TransferTest, ConnectionFailuresSayWhyAndChangeNothing) {
  // Listens on a free port and closes it again, leaving a port number with nothing behind it.
  const auto refuse = [this] {
    QTcpServer probe;  // a port nobody listens on
    probe.listen(QHostAddress::LocalHost);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    setServerSettings(port, QStringLiteral("s3cret"));
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* words;  // in the message after the first line
  };
  // Taken now, because the "server stopped" case destroys server_ and the cases after it run with
  // no server at all.
  const quint16 port = server_->port();
  // Each arrange step stays in effect for the cases after it, so their order matters. With no
  // MASTERPASSWORD row, the error shows port 0, the same as with port 0 written.
  const Case cases[] = {
      {"wrong password", [port, this] { setServerSettings(QString::number(port), "wrong"); },
       "Invalid Username or Password."},
      {"server stopped",
       [port, this] {
         setServerSettings(QString::number(port), QStringLiteral("s3cret"));
         server_.reset();
       },
       "refused the connection"},
      {"nobody listens", refuse, "refused the connection"},
      {"port 0", [this] { setServerSettings(QStringLiteral("0"), QStringLiteral("s3cret")); },
       "Invalid port number: 0"},
      {"no owner row", [this] { seed(QStringLiteral("delete from MASTERPASSWORD")); },
       "Invalid port number: 0"},
  };
  // The last get is remembered and every case changes the local file, yet a
  // server that does not take the log-in is asked nothing about local changes.
  get({true});
  ASSERT_EQ(dialogs_.last(), QStringLiteral("Database received."));
  const QByteArray local = ReadBytes(databasePath());
  const QByteArray onServer = ReadBytes(serverPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Taken after arrange, since seed changes the local file.
    const QByteArray arranged = ReadBytes(databasePath());
    for (const bool isGet : {true, false}) {
      dialogs_.clear();
      isGet ? get({true}) : put({true});
      // Only the confirmation and the error are shown: no question about changes comes between
      // them.
      ASSERT_EQ(dialogs_.shown.size(), 2u);
      EXPECT_EQ(dialogs_.shown[1].kind, ScriptedDialogs::Kind::Error);
      EXPECT_TRUE(dialogs_.shown[1].text.startsWith(kNotConnected))
          << dialogs_.last().toStdString();
      EXPECT_TRUE(dialogs_.shown[1].text.contains(QLatin1String(c.words)))
          << dialogs_.last().toStdString();
      EXPECT_TRUE(session().isOpen());
      EXPECT_EQ(ReadBytes(databasePath()), arranged);
      // The server's file stays as it was, even after the server object is gone.
      EXPECT_EQ(ReadBytes(serverPath()), onServer);
    }
  }
  // The transfers that fail add no dated copy.
  EXPECT_EQ(datedCopies().size(), 1) << "the first get's alone";
  Q_UNUSED(local);
}

TEST_F(TransferTest, ADatedCopyNameTakenGivesTheNextNumberAndOverwritesNothing) {
  const QByteArray local = ReadBytes(databasePath());
  // Every name a get in the next seconds could give its dated copy is taken.
  const QDateTime now = QDateTime::currentDateTime();
  for (int second = -2; second <= 6; ++second) {
    const QString copy = DatedCopyPath(databasePath(), FileStampText(now.addSecs(second)));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    WriteBytes(copy, "someone else's");
  }
  const QStringList taken = datedCopies();
  dialogs_.clear();
  get({true});
  EXPECT_EQ(dialogs_.last(), QStringLiteral("Database received."));
  EXPECT_EQ(gridNames(), QStringList{"server account"});
  QStringList added = datedCopies();
  for (const QString& name : taken) {
    EXPECT_EQ(ReadBytes(dataDir() + QStringLiteral("/Tresoria/") + name), "someone else's");
    // Removing the names that already existed leaves only the copy this get added.
    added.removeOne(name);
  }
  ASSERT_EQ(added.size(), 1);
  EXPECT_TRUE(added.front().endsWith(QStringLiteral("_2.DB3"))) << added.front().toStdString();
  EXPECT_EQ(ReadBytes(dataDir() + QStringLiteral("/Tresoria/") + added.front()), local);
}

TEST_F(TransferTest, NoSilentOverwriteInEitherDirection) {
  get({true});
  ASSERT_EQ(dialogs_.last(), QStringLiteral("Database received."));

  // Another client puts meanwhile.
  const QString others = dataDir() + QStringLiteral("/others.DB3");
  ASSERT_TRUE(QFile::copy(serverPath(), others));
  {
    db::Connection other;
    other.open(others, session().passphrase());
    other.exec(QStringLiteral("insert into WEB (NAME) values ('put by another client')"));
  }
  wire::RemoteClient another;
  another.connectToServer(QStringLiteral("127.0.0.1"), server_->port(), QStringLiteral("sync"),
                          QStringLiteral("s3cret"), session().passphrase());
  // After the client's get, another client changes the server's file, so the client's next put
  // finds the server changed.
  another.PutDatabase(others);
  const QByteArray theirs = ReadBytes(serverPath());

  seed(QStringLiteral("insert into WEB (NAME) values ('mine')"));
  dialogs_.clear();
  // No leaves the server's file as the other client put it.
  put({true}, {kNo});
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", kServerChanged}));
  EXPECT_EQ(dialogs_.choicesOffered.back(), (QStringList{"Merge", "Yes", "No"}));
  // Merge is the default button of the three.
  EXPECT_EQ(dialogs_.choiceDefaults.back(), kMerge);
  EXPECT_EQ(ReadBytes(serverPath()), theirs);

  dialogs_.clear();
  // Yes puts anyway: 'put by another client' is gone from the server, which now holds the local
  // file.
  put({true}, {kYes});
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", kServerChanged, "Database sended."}));
  EXPECT_EQ(names(serverPath()), (QStringList{"mine", "server account"}));

  // Local changes that were never put make a get ask first.
  seed(QStringLiteral("insert into WEB (NAME) values ('not put yet')"));
  const QByteArray unsent = ReadBytes(databasePath());
  dialogs_.clear();
  get({true}, {kNo});
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", kLocalChanged}));
  EXPECT_EQ(dialogs_.choiceDefaults.back(), kMerge);
  EXPECT_EQ(ReadBytes(databasePath()), unsent);

  dialogs_.clear();
  get({true}, {kYes});
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", kLocalChanged, "Database received."}));
  EXPECT_EQ(gridNames(), (QStringList{"mine", "server account"}));
}

TEST_F(TransferTest, MergeAndSynchronizeKeepTheChangesOfBothSides) {
  get({true});
  ASSERT_EQ(dialogs_.last(), QStringLiteral("Database received."));

  // Merge, the default answer of a put that finds another client's put.
  putFromAnotherClient(QStringLiteral("insert into WEB (NAME) values ('from the laptop')"));
  seed(QStringLiteral("insert into WEB (NAME) values ('typed here')"));
  dialogs_.clear();
  // Merge takes the other client's row and keeps the local one: one from each side, no conflict.
  put({true}, {kMerge});
  const QStringList both{"from the laptop", "server account", "typed here"};
  EXPECT_EQ(dialogs_.texts(), (QStringList{"Are your sure?", kServerChanged,
                                           "merged: 1 from the server, 1 from here, 0 conflicts"}));
  EXPECT_EQ(gridNames(), both);
  EXPECT_EQ(names(serverPath()), both);
  // The file of before the merge is kept, for Restore.
  EXPECT_EQ(datedCopies().size(), 2);

  // The same from a get, and the same field changed on both sides.
  putFromAnotherClient(QStringLiteral("update WEB set USER = 'laptop' where NAME = 'typed here'"));
  seed(QStringLiteral("update WEB set USER = 'desk' where NAME = 'typed here'"));
  dialogs_.clear();
  get({true}, {kMerge});
  const QString copy = QStringLiteral("typed here (conflict %1 %2)")
                           .arg(QSysInfo::machineHostName(),
                                getClock_.now().date().toString(QStringLiteral("yyyy-MM-dd")));
  ASSERT_EQ(dialogs_.shown.size(), 3u);
  EXPECT_EQ(dialogs_.shown.back().kind, ScriptedDialogs::Kind::Information);
  EXPECT_EQ(dialogs_.last(),
            QStringLiteral("merged: 1 from the server, 0 from here, 1 conflicts\n"
                           "conflict: web account \"typed here\" changed on both sides; this "
                           "computer's version is kept as \"%1\"")
                .arg(copy));
  EXPECT_EQ(gridNames(), (QStringList{"from the laptop", "server account", "typed here", copy}));
  // The merge done from a get also leaves the server with the merged file.
  EXPECT_EQ(names(serverPath()), gridNames());

  // Only one side changed: a plain get; then a plain put; then nothing at all.
  putFromAnotherClient(QStringLiteral("delete from WEB where NAME = 'from the laptop'"));
  dialogs_.clear();
  synchronize();
  EXPECT_EQ(dialogs_.texts(), QStringList{"Database received."});
  EXPECT_FALSE(gridNames().contains(QStringLiteral("from the laptop")));
  seed(QStringLiteral("insert into WEB (NAME) values ('after the get')"));
  dialogs_.clear();
  synchronize();
  EXPECT_EQ(dialogs_.texts(), QStringList{"Database sended."});
  EXPECT_EQ(names(serverPath()), gridNames());
  dialogs_.clear();
  const QByteArray same = ReadBytes(serverPath());
  synchronize();
  EXPECT_EQ(dialogs_.texts(),
            QStringList{"The wallet and the server hold the same data: nothing to synchronize."});
  EXPECT_EQ(ReadBytes(serverPath()), same);
}

TEST_F(TransferTest, CancelStopsEitherTransferAndTheWindowAnswersMeanwhile) {
  // The server's file is made about 4 MiB, so the get is still running when Cancel is pressed.
  makeLarge(serverPath(), 4);
  const QByteArray local = ReadBytes(databasePath());
  int ticks = 0;
  QTimer heartbeat;
  // The timer ticks only while the GUI event loop runs, so its count shows whether the window kept
  // answering during the transfer.
  QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
  heartbeat.start(10);

  // Cancel is pressed only after three ticks, i.e. while the get is under way.
  cancelOnceUnderWay([&ticks] { return ticks >= 3; });
  get({true});
  EXPECT_EQ(dialogs_.last(), QStringLiteral("The transfer was cancelled."));
  EXPECT_EQ(ReadBytes(databasePath()), local);
  // A cancelled get keeps no dated copy, since it replaced nothing.
  EXPECT_TRUE(datedCopies().isEmpty());
  EXPECT_GE(ticks, 3) << "the event loop ran during the get";

  // The session is closed while makeLarge writes to the local file directly, then opened again.
  session().close();
  makeLarge(databasePath(), 4);
  session().open();
  const QByteArray onServer = ReadBytes(serverPath());
  dialogs_.clear();
  // With the default condition, Cancel is pressed as soon as the progress window shows.
  cancelOnceUnderWay();
  put({true});
  EXPECT_EQ(dialogs_.last(), QStringLiteral("The transfer was cancelled."));
  EXPECT_TRUE(session().isOpen());
  EXPECT_EQ(ReadBytes(serverPath()), onServer);
}

}  // namespace
}  // namespace tresoria::test
