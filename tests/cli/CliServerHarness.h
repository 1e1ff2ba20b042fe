#pragma once

// A wallet as CliHarness makes it, set to log in to a real server on 127.0.0.1
// that keeps its own copy of the wallet, with the same key file, holding one
// web account: "server account".

#include "CliHarness.h"
#include "ManualClock.h"
#include "server/EventLog.h"
#include "server/RemoteServer.h"
#include "server/ServerContext.h"
#include "server/ServerLog.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace tresoria::test {

class QuietJournal final : public server::EventLog {
 public:
  void WriteEventLog(const QString&, std::uint16_t) noexcept override {}
};

class CliServerHarness : public CliHarness {
 protected:
  void SetUp() override {
    CliHarness::SetUp();
    ASSERT_TRUE(server_.isValid());
    log_ = std::make_unique<server::ServerLog>(server_.filePath(QStringLiteral("server.log")),
                                               journal_);
    context_ = std::make_unique<server::ServerContext>(serverPath(), passphrase_, *log_, journal_);
    // Each put gets a dated copy name of its own on the server.
    context_->clock = &serverClock_;
    remote_ = std::make_unique<server::RemoteServer>(*context_, [](const QString&, quint16) {});
    remote_->start(QHostAddress::LocalHost, 0);
    useServerAt(remote_->port());
    ASSERT_TRUE(QFile::copy(databasePath(), serverPath()));
    onServer(QStringLiteral("delete from WEB; insert into WEB (NAME) values ('server account')"));
  }

  void TearDown() override {
    remote_.reset();
    context_.reset();
  }

  QString serverPath() const { return server_.filePath(QStringLiteral("TRESORIA.DB3")); }

  void useServerAt(int port) {
    exec(QStringLiteral("update MASTERPASSWORD set HOST = '127.0.0.1', PORT = %1, "
                        "USERNAME = 'sync', PASSWORD = 's3cret'")
             .arg(port));
  }

  void onServer(const QString& sql) { execOn(serverPath(), sql); }

  void execOn(const QString& path, const QString& sql) {
    db::Connection connection;
    connection.open(path, passphrase_);
    connection.exec(sql);
  }

  QStringList webNames(const QString& path) {
    return rows(QStringLiteral("select NAME from WEB order by ID"), path);
  }

  QTemporaryDir server_;
  QuietJournal journal_;
  std::unique_ptr<server::ServerLog> log_;
  ManualClock serverClock_{QDateTime::currentDateTime(), std::chrono::seconds(2)};
  std::unique_ptr<server::ServerContext> context_;
  std::unique_ptr<server::RemoteServer> remote_;
};

}  // namespace tresoria::test
