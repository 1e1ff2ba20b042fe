#pragma once

// A whole client run on a database in a temporary folder, driven through its
// real windows with every message box answered by ScriptedDialogs.

#include "FindWidget.h"
#include "ManualClock.h"
#include "ScriptedDialogs.h"
#include "TestRows.h"
#include "client/ClientApplication.h"
#include "client/LoginWindow.h"
#include "client/MainWindow.h"
#include "client/MasterPasswordWindow.h"
#include "client/RecordEditor.h"
#include "client/core/MasterPasswordStore.h"
#include "client/core/Settings.h"
#include "common/Database.h"
#include "common/KeyFile.h"
#include "common/LocalDatabase.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tresoria::test {

class ClientHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Settings().clear();
  }

  void TearDown() override { client_.reset(); }

  QString dataDir() const { return dir_.path(); }
  QString databasePath() const { return dir_.filePath(QStringLiteral("TRESORIA.DB3")); }

  // Starts a client run and shows the login. The database opens on a thread
  // of its own; unless told otherwise, that has ended and been reported when
  // this returns.
  enum class Opening { Finished, Running };
  void startClient(Opening opening = Opening::Finished) {
    client_.reset();
    ended_ = false;
    client_ = std::make_unique<ClientApplication>(
        dataDir(), dialogs_, [this] { ended_ = true; }, clock_);
    login().setClock(*loginClock_);
    client_->start();
    if (opening == Opening::Finished) {
      session().finishOpening();
    }
  }

  // Ends the run as closing the main window does, keeping the settings it wrote.
  void closeMainWindow() {
    main().close();
    client_.reset();
  }

  ClientApplication& client() { return *client_; }
  MainWindow& main() { return client_->windows().main(); }
  DatabaseSession& session() { return client_->session(); }
  db::Connection& db() { return session().connection(); }
  LoginWindow& login() { return client_->windows().login(); }
  MasterPasswordWindow& masterPassword() { return client_->windows().masterPassword(); }

  // Stores an owner row directly, as an earlier run would have; in this
  // test's wallet unless another database is named.
  void registerOwner(const QString& password, QString database = {}) {
    if (database.isEmpty()) {
      database = databasePath();
    }
    db::Connection connection;
    ASSERT_NO_THROW(db::OpenLocalDatabase(connection, database, ReadOrCreatePassphrase(database)));
    OwnerForm form;
    form.pass = form.confirmPass = password;
    form.name = QStringLiteral("Owner");
    MasterPasswordStore(connection).save(form);
  }

  // Registers an owner with password "pw", starts the client, stores the rows
  // of `inserts` and logs in.
  void startWith(std::initializer_list<const char*> inserts) {
    registerOwner(QStringLiteral("pw"));
    startClient();
    for (const char* sql : inserts) {
      seed(QString::fromUtf8(sql));
    }
    typeAndLogin(QStringLiteral("pw"));
    ASSERT_TRUE(main().isVisible());
  }

  void seed(const QString& sql) { db().exec(sql); }

  using Rows = std::vector<std::string>;

  // Each row as one text, values joined by '|', NULL as <NULL>.
  Rows rows(const char* sql) {
    Rows all;
    for (const QString& row : test::Rows(db(), QString::fromUtf8(sql))) {
      all.push_back(row.toStdString());
    }
    return all;
  }

  // The client run's clock: its waits end only when a test moves it on.
  ManualClock clock_;
  // The login window's. Each reading is a minute on, so that a wrong password
  // never holds the next try up unless a test gives it another.
  std::unique_ptr<ManualClock> loginClock_ =
      std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc(), std::chrono::minutes(1));

  void typeAndLogin(const QString& password) {
    Find<QLineEdit>(login(), "passwordEdit").setText(password);
    QTest::mouseClick(&Find<QToolButton>(login(), "loginButton"), Qt::LeftButton);
  }

  void showPage(RecordKind kind) {
    Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&main().pageOf(kind));
  }

  void selectRow(int row) {
    RecordGrid& grid = main().activeGrid();
    grid.setCurrentIndex(grid.model()->index(row, 1));
  }

  // Clicks `button` and runs `inEditor` inside the editor's own loop; an editor
  // still open afterwards is closed, so a refused save never hangs the test.
  // False when no editor opened.
  bool withEditor(QToolButton& button, const std::function<void(RecordEditor&)>& inEditor) {
    bool opened = false;
    whenModal([&] {
      auto* editor = qobject_cast<RecordEditor*>(QApplication::activeModalWidget());
      if (editor == nullptr) {
        return;
      }
      opened = true;
      inEditor(*editor);
      if (editor->isVisible()) {
        // Closed as a dialog, without the question about typed text.
        static_cast<QDialog*>(editor)->done(QDialog::Rejected);
      }
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    QCoreApplication::processEvents();  // settles the callback when nothing opened
    return opened;
  }

  // Runs `action` once the next modal window's own event loop is running.
  static void whenModal(std::function<void()> action) {
    QTimer::singleShot(0, qApp, [action = std::move(action)] { action(); });
  }

  ScriptedDialogs dialogs_;
  bool ended_ = false;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<ClientApplication> client_;
};

}  // namespace tresoria::test
