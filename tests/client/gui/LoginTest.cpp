// The road from start to the main window: first registration, the login and
// the master-password window's checks.

#include "ClientHarness.h"
#include "Eventually.h"
#include "FindWidget.h"
#include "client/core/PasswordHash.h"

#include <QFileInfo>
#include <QStyle>

namespace tresoria::test {
namespace {

using LoginTest = ClientHarness;

// A master password strong enough to be saved without a question.
const QString kStrong = QStringLiteral("Secret 1 ");

TEST_F(LoginTest, FirstStartRegistersThenOnlyTheExactPasswordOpensTheMainWindow) {
  startClient();
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.texts().join(u'|').toStdString();
  // The first start creates both the database and its key file before anyone registers.
  EXPECT_TRUE(QFileInfo::exists(databasePath()));
  EXPECT_TRUE(QFileInfo::exists(KeyFilePathFor(databasePath())));
  EXPECT_TRUE(login().isVisible());
  EXPECT_FALSE(main().isVisible());
  EXPECT_TRUE(Find<QToolButton>(login(), "masterPasswordButton").isEnabled());

  // No password yet: the login sends the user to the master-password window.
  whenModal([this] {
    // Fills in the master-password window that the empty login below opens. Password and
    // confirmation must match, and the trailing space is part of the password.
    ASSERT_TRUE(masterPassword().isVisible());
    Find<QLineEdit>(masterPassword(), "passwordEdit").setText(QStringLiteral("Secret 1 "));
    Find<QLineEdit>(masterPassword(), "confirmPasswordEdit").setText(QStringLiteral("Secret 1 "));
    Find<QLineEdit>(masterPassword(), "nameEdit").setText(QStringLiteral("Ann"));
    QTest::mouseClick(&Find<QToolButton>(masterPassword(), "saveButton"), Qt::LeftButton);
  });
  // With no master password stored yet, the empty login shows one message and opens the
  // registration window.
  typeAndLogin(QString());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Please set master password!")});
  EXPECT_FALSE(masterPassword().isVisible());
  EXPECT_FALSE(main().isVisible());

  // Near misses: no trailing space, other letter case, and empty. The comparison is exact, so each
  // one fails.
  for (const QString& wrong : {QStringLiteral("Secret 1"), QStringLiteral("secret 1 "),
                               QStringLiteral("SECRET 1 "), QStringLiteral("")}) {
    dialogs_.clear();
    typeAndLogin(wrong);
    EXPECT_EQ(dialogs_.last(), QStringLiteral("Invalid password!")) << wrong.toStdString();
    EXPECT_FALSE(main().isVisible());
    // The wrong text is left in the field rather than cleared.
    EXPECT_EQ(Find<QLineEdit>(login(), "passwordEdit").text(), wrong);
  }

  dialogs_.clear();
  typeAndLogin(QStringLiteral("Secret 1 "));
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_TRUE(main().isVisible());
  EXPECT_FALSE(login().isVisible());
  EXPECT_FALSE(ended_);
}

// Each wrong password makes the next try wait twice as long, counted down in
// the window, and a restart does not shorten it.
TEST_F(LoginTest, AWrongPasswordHoldsTheNextTryUpEvenAfterARestart) {
  registerOwner(QStringLiteral("pw"));
  // The manual clock must be installed before startClient() so the login window measures its wait
  // with it.
  loginClock_ = std::make_unique<ManualClock>();
  ManualClock& clock = *loginClock_;
  startClient();
  EXPECT_TRUE(Find<QToolButton>(login(), "loginButton").isEnabled());
  EXPECT_EQ(Find<QLabel>(login(), "waitLabel").text(), QString());

  // The first wrong try sets a 1 s wait and the second a 2 s wait, so each one doubles the last.
  typeAndLogin(QStringLiteral("wrong"));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Invalid password!")});
  EXPECT_FALSE(Find<QToolButton>(login(), "loginButton").isEnabled());
  EXPECT_EQ(Find<QLabel>(login(), "waitLabel").text(),
            QStringLiteral("Wait 1 s before the next try"));
  // The field stays open with the wrong password selected, so that what is
  // typed meanwhile replaces it and is kept.
  EXPECT_TRUE(Find<QLineEdit>(login(), "passwordEdit").isEnabled());
  EXPECT_EQ(Find<QLineEdit>(login(), "passwordEdit").selectedText(), QStringLiteral("wrong"));
  QTest::keyClicks(&Find<QLineEdit>(login(), "passwordEdit"), QStringLiteral("pw"));
  EXPECT_EQ(Find<QLineEdit>(login(), "passwordEdit").text(), QStringLiteral("pw"));
  // Clicks and Return while waiting are not tries.
  QTest::mouseClick(&Find<QToolButton>(login(), "loginButton"), Qt::LeftButton);
  QTest::keyClick(&Find<QLineEdit>(login(), "passwordEdit"), Qt::Key_Return);
  EXPECT_FALSE(main().isVisible());
  // Still one dialog, so neither the click nor Return during the wait counted as a try.
  EXPECT_EQ(dialogs_.shown.size(), 1U);

  // Advancing the clock alone does not update the window. showWait() does what its timer tick
  // would do.
  clock.advance(std::chrono::seconds(1));
  login().showWait();  // the window's next tick
  EXPECT_TRUE(Find<QToolButton>(login(), "loginButton").isEnabled());
  EXPECT_EQ(Find<QLabel>(login(), "waitLabel").text(), QString());
  EXPECT_EQ(Find<QLineEdit>(login(), "passwordEdit").text(), QStringLiteral("pw"));
  typeAndLogin(QStringLiteral("wrong again"));
  EXPECT_EQ(Find<QLabel>(login(), "waitLabel").text(),
            QStringLiteral("Wait 2 s before the next try"));

  // A restart shows the same remaining 2 s, so the wait outlives the client.
  startClient();
  EXPECT_FALSE(Find<QToolButton>(login(), "loginButton").isEnabled());
  EXPECT_EQ(Find<QLabel>(login(), "waitLabel").text(),
            QStringLiteral("Wait 2 s before the next try"));
  clock.advance(std::chrono::seconds(2));
  login().showWait();
  EXPECT_TRUE(Find<QToolButton>(login(), "loginButton").isEnabled());
  typeAndLogin(QStringLiteral("pw"));
  EXPECT_TRUE(main().isVisible());
  // After a correct login, no TRESORIA.LOGINDELAY file is left in the data directory.
  EXPECT_FALSE(QFileInfo::exists(dataDir() + QStringLiteral("/TRESORIA.LOGINDELAY")));
}

// Any non-blank master password is accepted; a weak one only after a
// question whose default keeps the window open.
TEST_F(LoginTest, AWeakMasterPasswordIsSavedOnlyAfterAQuestion) {
  startClient();
  MasterPasswordWindow& form = masterPassword();
  form.show();
  Find<QLineEdit>(form, "nameEdit").setText(QStringLiteral("Ann"));
  Find<QLineEdit>(form, "passwordEdit").setText(QStringLiteral("annann"));
  Find<QLineEdit>(form, "confirmPasswordEdit").setText(QStringLiteral("annann"));
  // The strength label follows the typed text, and "annann" rates as very weak.
  EXPECT_EQ(Find<StrengthLabel>(form, "strengthLabel").text(),
            QStringLiteral("Strength: Very weak"));
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  // No answer is queued, so the question gets its default. The window stays open and nothing is
  // stored.
  EXPECT_EQ(dialogs_.texts(),
            QStringList{"This master password is very weak: it is easy to guess. Save it anyway?"});
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(MasterPasswordStore(db()).hasPassword());

  dialogs_.clear();
  // With a "yes" queued, the same Save stores the weak password and closes the window.
  dialogs_.confirmAnswers = {true};
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(MasterPasswordStore(db()).login(QStringLiteral("annann")), LoginResult::Accepted);

  // A generated one needs no question, and both fields get it.
  form.show();
  dialogs_.clear();
  // The generated password is 20 characters, fills both fields, and rates very strong, so saving
  // it asks nothing.
  QTest::mouseClick(&Find<GenerateButton>(form, "generateButton"), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").text().size(), 20);
  EXPECT_EQ(Find<QLineEdit>(form, "confirmPasswordEdit").text(),
            Find<QLineEdit>(form, "passwordEdit").text());
  EXPECT_EQ(Find<StrengthLabel>(form, "strengthLabel").text(),
            QStringLiteral("Strength: Very strong"));
  const QString generated = Find<QLineEdit>(form, "passwordEdit").text();
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(MasterPasswordStore(db()).login(generated), LoginResult::Accepted);
}

// Return or Enter in the password field does what the login button does.
TEST_F(LoginTest, ReturnInThePasswordFieldLogsIn) {
  registerOwner(QStringLiteral("pw"));
  // Each key gets a fresh client, because the previous pass ended logged in with the login window
  // hidden.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    startClient();
    dialogs_.clear();
    Find<QLineEdit>(login(), "passwordEdit").setText(QStringLiteral("wrong"));
    QTest::keyClick(&Find<QLineEdit>(login(), "passwordEdit"), key);
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Invalid password!")});
    EXPECT_FALSE(main().isVisible());

    Find<QLineEdit>(login(), "passwordEdit").setText(QStringLiteral("pw"));
    QTest::keyClick(&Find<QLineEdit>(login(), "passwordEdit"), key);
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(login().isVisible());
  }
}

// The login window is on screen while the database still opens: registration
// waits to learn whether the wallet has its owner, a login waits for the open,
// and the main window is built only for the login.
TEST_F(LoginTest, TheLoginShowsBeforeTheDatabaseOpensAndALoginWaitsForIt) {
  // The database open is still running when the login appears, and the main window is not built
  // yet.
  startClient(Opening::Running);
  EXPECT_TRUE(login().isVisible());
  EXPECT_EQ(client().windows().builtMain(), nullptr);
  QToolButton& registration = Find<QToolButton>(login(), "masterPasswordButton");
  EXPECT_FALSE(registration.isEnabled());
  // The registration button waits until the open reports that the new wallet has no owner.
  EXPECT_EVENTUALLY_TRUE(registration.isEnabled());  // a new wallet: no owner yet
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.texts().join(u'|').toStdString();
  // Closes the login, which ends this first run before a registered wallet is started.
  client().windows().login().close();

  registerOwner(QStringLiteral("pw"));
  startClient(Opening::Running);
  // This login has to wait for the running open to finish before it can check the password and
  // build the main window.
  typeAndLogin(QStringLiteral("pw"));
  ASSERT_NE(client().windows().builtMain(), nullptr);
  EXPECT_TRUE(main().isVisible());
  EXPECT_TRUE(session().openingReported());
  // The open's own result arrives after the login has already handled it, and it must show
  // nothing.
  QCoreApplication::processEvents();  // the open's own report, now empty-handed
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.texts().join(u'|').toStdString();
}

// A wallet that did not open at start (its key file away for a moment here;
// another program's long write does the same) is opened again by the login,
// as the message said to try again; while it still fails, the login says why.
TEST_F(LoginTest, ALoginOpensAgainAWalletThatDidNotOpenAtStart) {
  registerOwner(QStringLiteral("pw"));
  const QString key = KeyFilePathFor(databasePath());
  // With the key file moved away, the open at start fails and shows one message.
  ASSERT_TRUE(QFile::rename(key, key + QStringLiteral(".away")));
  startClient();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_FALSE(session().isOpen());

  dialogs_.clear();
  // The login tries the open again, and the message it shows names the missing key file. No main
  // window is built.
  typeAndLogin(QStringLiteral("pw"));
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_TRUE(dialogs_.shown[0].text.contains(QStringLiteral("TRESORIA.KEY")))
      << dialogs_.shown[0].text.toStdString();
  EXPECT_EQ(client().windows().builtMain(), nullptr);

  // Once the key file is back, the same password opens the wallet and the main window.
  ASSERT_TRUE(QFile::rename(key + QStringLiteral(".away"), key));
  dialogs_.clear();
  typeAndLogin(QStringLiteral("pw"));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.texts().join(u'|').toStdString();
  ASSERT_NE(client().windows().builtMain(), nullptr);
  EXPECT_TRUE(main().isVisible());
}

// Once an owner is stored, the registration button is disabled, and the stored pass is a hash
// rather than the password.
TEST_F(LoginTest, StoredPasswordIsAHashAndLocksTheRegistrationButton) {
  registerOwner(QStringLiteral("pw"));
  startClient();
  EXPECT_FALSE(Find<QToolButton>(login(), "masterPasswordButton").isEnabled());

  db::Statement query(db(), QStringLiteral("select pass from MASTERPASSWORD"));
  ASSERT_TRUE(query.next());
  EXPECT_TRUE(IsPasswordHash(query.text(0)));
  EXPECT_NE(query.text(0), QStringLiteral("pw"));
}

TEST_F(LoginTest, ClosingTheLoginWindowEndsTheProgramWithoutTheMainWindow) {
  // Closing the login ends the program both before and after registration, and the main window
  // never shows.
  for (const bool registered : {false, true}) {
    if (registered) {
      registerOwner(QStringLiteral("pw"));
    }
    startClient();
    login().close();
    EXPECT_TRUE(ended_) << "registered: " << registered;
    EXPECT_FALSE(main().isVisible());
  }
}

TEST_F(LoginTest, EscapeOnTheLoginWindowAlsoEndsTheProgram) {
  startClient();
  QTest::keyClick(&login(), Qt::Key_Escape);
  EXPECT_TRUE(ended_);
}

// The checks run in a fixed order; the first failure names its field.
TEST_F(LoginTest, SaveChecksShowTheFirstFailureAndFocusItsField) {
  startClient();
  MasterPasswordWindow& form = masterPassword();
  // Each case fills five fields, saves, and expects exactly one message with the named field
  // focused. Nothing is written.
  const struct {
    const char* what;
    QString pass, confirm, name, host, port, message;
    QLineEdit* focus;
  } cases[] = {
      {"nothing at all", "", "", "", "", "", QStringLiteral("You did n\u043Et enter anything!"),
       &Find<QLineEdit>(form, "nameEdit")},
      {"only server settings", "", "", "", "host", "21100",
       QStringLiteral("You did n\u043Et enter anything!"), &Find<QLineEdit>(form, "nameEdit")},
      {"blank password with a name", "   ", "   ", "Ann", "", "", "Enter password!",
       &Find<QLineEdit>(form, "passwordEdit")},
      {"different confirmation", "abc", "abd", "Ann", "", "",
       "The password and confirm password are not the same!",
       &Find<QLineEdit>(form, "confirmPasswordEdit")},
      {"letters as port", "abc", "abc", "Ann", "", "21x", "Invalid Port!",
       &Find<QLineEdit>(form, "portEdit")},
  };
  form.show();
  // hasFocus() reports true only in the active window, so the form is made active before the focus
  // checks.
  QApplication::setActiveWindow(&form);
  for (const auto& c : cases) {
    Find<QLineEdit>(form, "passwordEdit").setText(c.pass);
    Find<QLineEdit>(form, "confirmPasswordEdit").setText(c.confirm);
    Find<QLineEdit>(form, "nameEdit").setText(c.name);
    Find<QLineEdit>(form, "hostEdit").setText(c.host);
    Find<QLineEdit>(form, "portEdit").setText(c.port);
    dialogs_.clear();
    QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
    EXPECT_EQ(dialogs_.texts(), QStringList{c.message}) << c.what;
    EXPECT_TRUE(c.focus->hasFocus()) << c.what;
    EXPECT_TRUE(form.isVisible()) << c.what;
  }
  // None of the refused saves wrote a row.
  db::Statement rows(db(), QStringLiteral("select count(*) from MASTERPASSWORD"));
  rows.next();
  EXPECT_EQ(rows.integer(0), 0);
}

TEST_F(LoginTest, PortOutsideTheRangeIsRefusedAndAnEmptyPortIsStoredAsNull) {
  startClient();
  MasterPasswordWindow& form = masterPassword();
  form.show();
  Find<QLineEdit>(form, "passwordEdit").setText(kStrong);
  Find<QLineEdit>(form, "confirmPasswordEdit").setText(kStrong);
  // 0 and 65536 lie just outside 1–65535, and 99999 is the largest value five digits allow. Each
  // one gives an error and the window stays open.
  for (const QString& port :
       {QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("99999")}) {
    Find<QLineEdit>(form, "portEdit").setText(port);
    dialogs_.clear();
    QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
    ASSERT_EQ(dialogs_.shown.size(), 1u) << port.toStdString();
    EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_TRUE(form.isVisible());
  }
  // Setting the text is cut to the field's five-character limit.
  Find<QLineEdit>(form, "portEdit").setText(QStringLiteral("123456"));
  EXPECT_EQ(Find<QLineEdit>(form, "portEdit").text(),
            QStringLiteral("12345"));  // five characters at most

  // An empty port is not an error and is stored as NULL.
  Find<QLineEdit>(form, "portEdit").clear();
  dialogs_.clear();
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_FALSE(form.isVisible());
  db::Statement port(db(), QStringLiteral("select PORT from MASTERPASSWORD"));
  ASSERT_TRUE(port.next());
  EXPECT_TRUE(port.isNull(0));
}

TEST_F(LoginTest, ReopeningAndSavingWithoutChangesKeepsEveryValueAndThePassword) {
  startClient();
  MasterPasswordWindow& form = masterPassword();
  form.show();
  Find<QLineEdit>(form, "passwordEdit").setText(kStrong);
  Find<QLineEdit>(form, "confirmPasswordEdit").setText(kStrong);
  // The spaces around the name are kept as typed. The reload below expects " Ann " back.
  Find<QLineEdit>(form, "nameEdit").setText(QStringLiteral(" Ann "));
  Find<QComboBox>(form, "countryCombo").setEditText(QStringLiteral("Atlantis"));
  Find<QLineEdit>(form, "notesEdit").setText(QStringLiteral("notes"));
  Find<QLineEdit>(form, "hostEdit").setText(QStringLiteral("server.lan"));
  Find<QLineEdit>(form, "portEdit").setText(QStringLiteral("65535"));
  Find<QLineEdit>(form, "userEdit").setText(QStringLiteral("u"));
  Find<QLineEdit>(form, "serverPasswordEdit").setText(QStringLiteral("server pw"));
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();

  // The password fields come back empty, while every other value comes back as stored.
  form.show();  // loads the stored row again
  EXPECT_TRUE(Find<QLineEdit>(form, "passwordEdit").text().isEmpty());
  EXPECT_TRUE(Find<QLineEdit>(form, "confirmPasswordEdit").text().isEmpty());
  EXPECT_EQ(Find<QLineEdit>(form, "nameEdit").text(), QStringLiteral(" Ann "));
  EXPECT_EQ(Find<QComboBox>(form, "countryCombo").currentText(), QStringLiteral("Atlantis"));
  // "Atlantis" is not an item of the list, so the combo shows it as edit text with no selected
  // index.
  EXPECT_EQ(Find<QComboBox>(form, "countryCombo").currentIndex(), -1);
  EXPECT_EQ(Find<QLineEdit>(form, "portEdit").text(), QStringLiteral("65535"));
  EXPECT_EQ(Find<QLineEdit>(form, "serverPasswordEdit").text(), QStringLiteral("server pw"));
  // Saving with both password fields empty keeps the stored password, as the login with kStrong
  // below shows.
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();

  form.show();
  EXPECT_EQ(Find<QLineEdit>(form, "notesEdit").text(), QStringLiteral("notes"));
  EXPECT_EQ(Find<QLineEdit>(form, "hostEdit").text(), QStringLiteral("server.lan"));
  form.close();
  typeAndLogin(kStrong);
  EXPECT_TRUE(main().isVisible());
}

// A field's limit bounds typing only: a longer stored value is shown whole, and
// an unchanged Save writes it back as it was.
TEST_F(LoginTest, StoredValuesLongerThanTheirFieldsAreShownAndSavedWhole) {
  registerOwner(QStringLiteral("pw"));
  startClient();
  // These lengths go beyond the fields' typing limits; the name limit is 200, as checked later.
  const QString name(250, QLatin1Char('n')), country(150, QLatin1Char('c')),
      notes(600, QLatin1Char('o')), host(320, QLatin1Char('h')), password(300, QLatin1Char('p'));
  db::Statement update(db(),
                       QStringLiteral("update MASTERPASSWORD set Name = :n, Country = :c, "
                                      "COMMENT = :o, HOST = :h, PASSWORD = :p, PORT = 21100"));
  update.bind(QStringLiteral("n"), name)
      .bind(QStringLiteral("c"), country)
      .bind(QStringLiteral("o"), notes)
      .bind(QStringLiteral("h"), host)
      .bind(QStringLiteral("p"), password)
      .exec();
  const Rows stored = rows("select * from MASTERPASSWORD");

  MasterPasswordWindow& form = masterPassword();
  form.show();
  EXPECT_EQ(Find<QLineEdit>(form, "nameEdit").text(), name);
  EXPECT_EQ(Find<QComboBox>(form, "countryCombo").currentText(), country);
  EXPECT_EQ(Find<QLineEdit>(form, "notesEdit").text(), notes);
  EXPECT_EQ(Find<QLineEdit>(form, "hostEdit").text(), host);
  EXPECT_EQ(Find<QLineEdit>(form, "serverPasswordEdit").text(), password);
  // The cursor is moved to the end and "xy" is typed, but the text is already past the limit, so
  // nothing is added.
  QTest::keyClick(&Find<QLineEdit>(form, "nameEdit"), Qt::Key_End);
  QTest::keyClicks(&Find<QLineEdit>(form, "nameEdit"), QStringLiteral("xy"));
  EXPECT_EQ(Find<QLineEdit>(form, "nameEdit").text(), name) << "typing stays bounded";
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  // An unchanged Save writes back exactly the row that was stored.
  EXPECT_EQ(rows("select * from MASTERPASSWORD"), stored);

  // A port out of range is shown as stored and refused, not cut to five digits.
  db().exec(QStringLiteral("update MASTERPASSWORD set Name = 'Ann', PORT = 123456"));
  const Rows badPort = rows("select * from MASTERPASSWORD");
  form.show();
  // Loading a name within the limit restores the 200-character limit that the long value had
  // lifted.
  EXPECT_EQ(Find<QLineEdit>(form, "nameEdit").maxLength(), 200)
      << "the limit comes back for a shorter value";
  EXPECT_EQ(Find<QLineEdit>(form, "portEdit").text(), QStringLiteral("123456"));
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
  // The refused port gets focus, and the stored row stays untouched.
  EXPECT_EQ(form.focusWidget(), &Find<QLineEdit>(form, "portEdit"));
  EXPECT_EQ(rows("select * from MASTERPASSWORD"), badPort);
  form.close();
}

TEST_F(LoginTest, ACountryFromTheListIsSelectedAndABlankOneIsStoredAsNull) {
  startClient();
  MasterPasswordWindow& form = masterPassword();
  form.show();
  Find<QLineEdit>(form, "passwordEdit").setText(kStrong);
  Find<QLineEdit>(form, "confirmPasswordEdit").setText(kStrong);
  // Typed text that matches a list item is stored, and on reload it selects that item.
  Find<QComboBox>(form, "countryCombo").setEditText(QStringLiteral("St Lucia"));
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  form.show();
  EXPECT_EQ(Find<QComboBox>(form, "countryCombo")
                .itemText(Find<QComboBox>(form, "countryCombo").currentIndex()),
            QStringLiteral("St Lucia"));

  // A country of only spaces is stored as NULL.
  Find<QComboBox>(form, "countryCombo").setEditText(QStringLiteral("   "));
  QTest::mouseClick(&Find<QToolButton>(form, "saveButton"), Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  db::Statement country(db(), QStringLiteral("select Country from MASTERPASSWORD"));
  ASSERT_TRUE(country.next());
  EXPECT_TRUE(country.isNull(0));
}

// The eye shows the text only while the mouse holds it; the server password's
// eye also reveals on a keyboard click and stays so.
TEST_F(LoginTest, EyeButtonsRevealWhileHeld) {
  startClient();
  // The style draws password characters as '*' in the login field.
  EXPECT_EQ(Find<QLineEdit>(login(), "passwordEdit")
                .style()
                ->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                            &Find<QLineEdit>(login(), "passwordEdit")),
            '*');
  QTest::mousePress(&Find<RevealButton>(login(), "passwordEye"), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(login(), "passwordEdit").echoMode(), QLineEdit::Normal);
  QTest::mouseRelease(&Find<RevealButton>(login(), "passwordEye"), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(login(), "passwordEdit").echoMode(), QLineEdit::Password);

  MasterPasswordWindow& form = masterPassword();
  form.show();
  // A mouse click is a press and a release, so the text ends hidden. click() reveals it and leaves
  // it shown.
  QTest::mouseClick(&Find<RevealButton>(form, "serverPasswordEye"), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(form, "serverPasswordEdit").echoMode(), QLineEdit::Password);
  Find<RevealButton>(form, "serverPasswordEye").click();
  EXPECT_EQ(Find<QLineEdit>(form, "serverPasswordEdit").echoMode(), QLineEdit::Normal);
  // The master password's eye does not stay open after click(), unlike the server password's.
  Find<RevealButton>(form, "passwordEye").click();
  EXPECT_EQ(Find<QLineEdit>(form, "passwordEdit").echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace tresoria::test
