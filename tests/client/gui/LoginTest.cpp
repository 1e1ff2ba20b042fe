// The road from start to the main window: first registration, the login and
// the master-password window's checks.

#include "ClientHarness.h"
#include "Eventually.h"
#include "PasswordHash.h"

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
  EXPECT_TRUE(QFileInfo::exists(databasePath()));
  EXPECT_TRUE(QFileInfo::exists(KeyFilePathFor(databasePath())));
  EXPECT_TRUE(login().isVisible());
  EXPECT_FALSE(main().isVisible());
  EXPECT_TRUE(login().SBMasterPass.isEnabled());

  // No password yet: the login sends the user to the master-password window.
  whenModal([this] {
    ASSERT_TRUE(masterPassword().isVisible());
    masterPassword().EdPass.setText(QStringLiteral("Secret 1 "));
    masterPassword().EdConfirmPass.setText(QStringLiteral("Secret 1 "));
    masterPassword().EdName.setText(QStringLiteral("Ann"));
    QTest::mouseClick(&masterPassword().SBSave, Qt::LeftButton);
  });
  typeAndLogin(QString());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Please set master password!")});
  EXPECT_FALSE(masterPassword().isVisible());
  EXPECT_FALSE(main().isVisible());

  for (const QString& wrong : {QStringLiteral("Secret 1"), QStringLiteral("secret 1 "),
                               QStringLiteral("SECRET 1 "), QStringLiteral("")}) {
    dialogs_.clear();
    typeAndLogin(wrong);
    EXPECT_EQ(dialogs_.last(), QStringLiteral("Invalid password!")) << wrong.toStdString();
    EXPECT_FALSE(main().isVisible());
    EXPECT_EQ(login().EdPass.text(), wrong);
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
  auto now = std::make_shared<QDateTime>(QDateTime::currentDateTimeUtc());
  loginClock_ = [now] { return *now; };
  startClient();
  EXPECT_TRUE(login().SBLogin.isEnabled());
  EXPECT_EQ(login().LDelay.text(), QString());

  typeAndLogin(QStringLiteral("wrong"));
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Invalid password!")});
  EXPECT_FALSE(login().SBLogin.isEnabled());
  EXPECT_EQ(login().LDelay.text(), QStringLiteral("Wait 1 s before the next try"));
  // The field stays open with the wrong password selected, so that what is
  // typed meanwhile replaces it and is kept.
  EXPECT_TRUE(login().EdPass.isEnabled());
  EXPECT_EQ(login().EdPass.selectedText(), QStringLiteral("wrong"));
  QTest::keyClicks(&login().EdPass, QStringLiteral("pw"));
  EXPECT_EQ(login().EdPass.text(), QStringLiteral("pw"));
  // Clicks and Return while waiting are not tries.
  QTest::mouseClick(&login().SBLogin, Qt::LeftButton);
  QTest::keyClick(&login().EdPass, Qt::Key_Return);
  EXPECT_FALSE(main().isVisible());
  EXPECT_EQ(dialogs_.shown.size(), 1U);

  *now = now->addSecs(1);
  EXPECT_EVENTUALLY_TRUE(login().SBLogin.isEnabled());
  EXPECT_EQ(login().LDelay.text(), QString());
  EXPECT_EQ(login().EdPass.text(), QStringLiteral("pw"));
  typeAndLogin(QStringLiteral("wrong again"));
  EXPECT_EQ(login().LDelay.text(), QStringLiteral("Wait 2 s before the next try"));

  startClient();
  EXPECT_FALSE(login().SBLogin.isEnabled());
  EXPECT_EQ(login().LDelay.text(), QStringLiteral("Wait 2 s before the next try"));
  *now = now->addSecs(2);
  EXPECT_EVENTUALLY_TRUE(login().SBLogin.isEnabled());
  typeAndLogin(QStringLiteral("pw"));
  EXPECT_TRUE(main().isVisible());
  EXPECT_FALSE(QFileInfo::exists(dataDir() + QStringLiteral("/TRESORIA.LOGINDELAY")));
}

// Any non-blank master password is accepted; a weak one only after a
// question whose default keeps the window open.
TEST_F(LoginTest, AWeakMasterPasswordIsSavedOnlyAfterAQuestion) {
  startClient();
  TFrmMasterPassword& form = masterPassword();
  form.show();
  form.EdName.setText(QStringLiteral("Ann"));
  form.EdPass.setText(QStringLiteral("annann"));
  form.EdConfirmPass.setText(QStringLiteral("annann"));
  EXPECT_EQ(form.PassStrength.text(), QStringLiteral("Strength: Very weak"));
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  EXPECT_EQ(dialogs_.texts(),
            QStringList{"This master password is very weak: it is easy to guess. Save it anyway?"});
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(MasterPasswordStore(db()).hasPassword());

  dialogs_.clear();
  dialogs_.confirmAnswers = {true};
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(MasterPasswordStore(db()).login(QStringLiteral("annann")), LoginResult::Accepted);

  // A generated one needs no question, and both fields get it.
  form.show();
  dialogs_.clear();
  QTest::mouseClick(&form.GeneratePass, Qt::LeftButton);
  EXPECT_EQ(form.EdPass.text().size(), 20);
  EXPECT_EQ(form.EdConfirmPass.text(), form.EdPass.text());
  EXPECT_EQ(form.PassStrength.text(), QStringLiteral("Strength: Very strong"));
  const QString generated = form.EdPass.text();
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(MasterPasswordStore(db()).login(generated), LoginResult::Accepted);
}

// Return or Enter in the password field does what the login button does.
TEST_F(LoginTest, ReturnInThePasswordFieldLogsIn) {
  registerOwner(QStringLiteral("pw"));
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    startClient();
    dialogs_.clear();
    login().EdPass.setText(QStringLiteral("wrong"));
    QTest::keyClick(&login().EdPass, key);
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Invalid password!")});
    EXPECT_FALSE(main().isVisible());

    login().EdPass.setText(QStringLiteral("pw"));
    QTest::keyClick(&login().EdPass, key);
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(login().isVisible());
  }
}

TEST_F(LoginTest, StoredPasswordIsAHashAndLocksTheRegistrationButton) {
  registerOwner(QStringLiteral("pw"));
  startClient();
  EXPECT_FALSE(login().SBMasterPass.isEnabled());

  db::Statement query(db(), QStringLiteral("select pass from MASTERPASSWORD"));
  ASSERT_TRUE(query.next());
  EXPECT_TRUE(IsPasswordHash(query.text(0)));
  EXPECT_NE(query.text(0), QStringLiteral("pw"));
}

TEST_F(LoginTest, ClosingTheLoginWindowEndsTheProgramWithoutTheMainWindow) {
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
  TFrmMasterPassword& form = masterPassword();
  const struct {
    const char* what;
    QString pass, confirm, name, host, port, message;
    QLineEdit* focus;
  } cases[] = {
      {"nothing at all", "", "", "", "", "", QStringLiteral("You did n\u043Et enter anything!"),
       &form.EdName},
      {"only server settings", "", "", "", "host", "21100",
       QStringLiteral("You did n\u043Et enter anything!"), &form.EdName},
      {"blank password with a name", "   ", "   ", "Ann", "", "", "Enter password!", &form.EdPass},
      {"different confirmation", "abc", "abd", "Ann", "", "",
       "The password and confirm password are not the same!", &form.EdConfirmPass},
      {"letters as port", "abc", "abc", "Ann", "", "21x", "Invalid Port!", &form.EdPort},
  };
  form.show();
  QApplication::setActiveWindow(&form);
  for (const auto& c : cases) {
    form.EdPass.setText(c.pass);
    form.EdConfirmPass.setText(c.confirm);
    form.EdName.setText(c.name);
    form.EdHost.setText(c.host);
    form.EdPort.setText(c.port);
    dialogs_.clear();
    QTest::mouseClick(&form.SBSave, Qt::LeftButton);
    EXPECT_EQ(dialogs_.texts(), QStringList{c.message}) << c.what;
    EXPECT_TRUE(c.focus->hasFocus()) << c.what;
    EXPECT_TRUE(form.isVisible()) << c.what;
  }
  db::Statement rows(db(), QStringLiteral("select count(*) from MASTERPASSWORD"));
  rows.next();
  EXPECT_EQ(rows.integer(0), 0);
}

TEST_F(LoginTest, PortOutsideTheRangeIsRefusedAndAnEmptyPortIsStoredAsNull) {
  startClient();
  TFrmMasterPassword& form = masterPassword();
  form.show();
  form.EdPass.setText(kStrong);
  form.EdConfirmPass.setText(kStrong);
  for (const QString& port :
       {QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("99999")}) {
    form.EdPort.setText(port);
    dialogs_.clear();
    QTest::mouseClick(&form.SBSave, Qt::LeftButton);
    ASSERT_EQ(dialogs_.shown.size(), 1u) << port.toStdString();
    EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_TRUE(form.isVisible());
  }
  form.EdPort.setText(QStringLiteral("123456"));
  EXPECT_EQ(form.EdPort.text(), QStringLiteral("12345"));  // five characters at most

  form.EdPort.clear();
  dialogs_.clear();
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_FALSE(form.isVisible());
  db::Statement port(db(), QStringLiteral("select PORT from MASTERPASSWORD"));
  ASSERT_TRUE(port.next());
  EXPECT_TRUE(port.isNull(0));
}

TEST_F(LoginTest, ReopeningAndSavingWithoutChangesKeepsEveryValueAndThePassword) {
  startClient();
  TFrmMasterPassword& form = masterPassword();
  form.show();
  form.EdPass.setText(kStrong);
  form.EdConfirmPass.setText(kStrong);
  form.EdName.setText(QStringLiteral(" Ann "));
  form.ComboCountry.setEditText(QStringLiteral("Atlantis"));
  form.EdNotes.setText(QStringLiteral("notes"));
  form.EdHost.setText(QStringLiteral("server.lan"));
  form.EdPort.setText(QStringLiteral("65535"));
  form.EdUser.setText(QStringLiteral("u"));
  form.EdPassword.setText(QStringLiteral("server pw"));
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();

  form.show();  // loads the stored row again
  EXPECT_TRUE(form.EdPass.text().isEmpty());
  EXPECT_TRUE(form.EdConfirmPass.text().isEmpty());
  EXPECT_EQ(form.EdName.text(), QStringLiteral(" Ann "));
  EXPECT_EQ(form.ComboCountry.currentText(), QStringLiteral("Atlantis"));
  EXPECT_EQ(form.ComboCountry.currentIndex(), -1);
  EXPECT_EQ(form.EdPort.text(), QStringLiteral("65535"));
  EXPECT_EQ(form.EdPassword.text(), QStringLiteral("server pw"));
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();

  form.show();
  EXPECT_EQ(form.EdNotes.text(), QStringLiteral("notes"));
  EXPECT_EQ(form.EdHost.text(), QStringLiteral("server.lan"));
  form.close();
  typeAndLogin(kStrong);
  EXPECT_TRUE(main().isVisible());
}

// A field's limit bounds typing only: a longer stored value is shown whole, and
// an unchanged Save writes it back as it was.
TEST_F(LoginTest, StoredValuesLongerThanTheirFieldsAreShownAndSavedWhole) {
  registerOwner(QStringLiteral("pw"));
  startClient();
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

  TFrmMasterPassword& form = masterPassword();
  form.show();
  EXPECT_EQ(form.EdName.text(), name);
  EXPECT_EQ(form.ComboCountry.currentText(), country);
  EXPECT_EQ(form.EdNotes.text(), notes);
  EXPECT_EQ(form.EdHost.text(), host);
  EXPECT_EQ(form.EdPassword.text(), password);
  QTest::keyClick(&form.EdName, Qt::Key_End);
  QTest::keyClicks(&form.EdName, QStringLiteral("xy"));
  EXPECT_EQ(form.EdName.text(), name) << "typing stays bounded";
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  EXPECT_EQ(rows("select * from MASTERPASSWORD"), stored);

  // A port out of range is shown as stored and refused, not cut to five digits.
  db().exec(QStringLiteral("update MASTERPASSWORD set Name = 'Ann', PORT = 123456"));
  const Rows badPort = rows("select * from MASTERPASSWORD");
  form.show();
  EXPECT_EQ(form.EdName.maxLength(), 200) << "the limit comes back for a shorter value";
  EXPECT_EQ(form.EdPort.text(), QStringLiteral("123456"));
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
  EXPECT_EQ(form.focusWidget(), &form.EdPort);
  EXPECT_EQ(rows("select * from MASTERPASSWORD"), badPort);
  form.close();
}

TEST_F(LoginTest, ACountryFromTheListIsSelectedAndABlankOneIsStoredAsNull) {
  startClient();
  TFrmMasterPassword& form = masterPassword();
  form.show();
  form.EdPass.setText(kStrong);
  form.EdConfirmPass.setText(kStrong);
  form.ComboCountry.setEditText(QStringLiteral("St Lucia"));
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  form.show();
  EXPECT_EQ(form.ComboCountry.itemText(form.ComboCountry.currentIndex()),
            QStringLiteral("St Lucia"));

  form.ComboCountry.setEditText(QStringLiteral("   "));
  QTest::mouseClick(&form.SBSave, Qt::LeftButton);
  ASSERT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  db::Statement country(db(), QStringLiteral("select Country from MASTERPASSWORD"));
  ASSERT_TRUE(country.next());
  EXPECT_TRUE(country.isNull(0));
}

// The eye shows the text only while the mouse holds it; the server password's
// eye also reveals on a keyboard click and stays so.
TEST_F(LoginTest, EyeButtonsRevealWhileHeld) {
  startClient();
  EXPECT_EQ(login().EdPass.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                              &login().EdPass),
            '*');
  QTest::mousePress(&login().BitBtn1, Qt::LeftButton);
  EXPECT_EQ(login().EdPass.echoMode(), QLineEdit::Normal);
  QTest::mouseRelease(&login().BitBtn1, Qt::LeftButton);
  EXPECT_EQ(login().EdPass.echoMode(), QLineEdit::Password);

  TFrmMasterPassword& form = masterPassword();
  form.show();
  QTest::mouseClick(&form.BitBtn3, Qt::LeftButton);
  EXPECT_EQ(form.EdPassword.echoMode(), QLineEdit::Password);
  form.BitBtn3.click();
  EXPECT_EQ(form.EdPassword.echoMode(), QLineEdit::Normal);
  form.BitBtn1.click();
  EXPECT_EQ(form.EdPass.echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace tresoria::test
