/*
 * Checks the plain text that ItemTextForViewOrMail builds for one record, with one exact expected
 * text per kind. The fixture gives parents of different kinds the same IDs and attaches children
 * to two different computers, so a child fetched through the wrong parent or table would change
 * the text. Lines are joined with a line feed for viewing and with an encoded CR LF for mail. A
 * record that no longer exists still gives every label, with empty values.
 */
#include "client/core/ItemText.h"

#include "TestSupport.h"
#include "common/Database.h"
#include "common/LocalDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tresoria {
namespace {

using test::U;

// The 55-underscore rule sits under each child section heading of a computer.
const QString kRule(55, QLatin1Char('_'));
const QString kLf = QStringLiteral("\n");
// Percent-encoded CR LF, which separates lines in the mail form.
const QString kMail = QStringLiteral("%0D%0A");

// The lines joined by `lineBreak`; an empty last line makes a final break.
QString Lines(const QStringList& lines, const QString& lineBreak) {
  return lines.join(lineBreak);
}

// The title line ends with a space and is followed by an empty line before the fields.
const QStringList kWebLines{
    "Tresoria Web Item: ",    "",          "Name: Mail",     "Url: mail.example.com",
    "Email: ann@example.com", "User: ann", "Password: pw 1", "Notes: one note"};

// These are the computer fields up to OS. Desk's NULL VGA2 and its empty HDD both render as the
// bare label, so NULL and empty read the same.
const QStringList kComputerFields{"Computer Item: ", "",         "Name: Desk", "Host: desk.lan",
                                  "MB: board",       "CPU: cpu", "RAM: 16 GB", "VGA: vga",
                                  "VGA2: ",          "SSD: ssd", "HDD: ",      "LAN: lan",
                                  "WiFi: wifi",      "OS: Linux"};

// Desk with two IP addresses and one account.
QStringList ComputerWithChildren() {
  // IP blocks appear in insertion order, each followed by an empty line. wlan0's NULL MAC and
  // notes show as bare labels. After the last IP block come two more empty lines before the Web
  // heading, and the account block ends with two empty lines.
  return kComputerFields + QStringList{"Notes: in the study",
                                       "",
                                       "IP Address:",
                                       kRule,
                                       "Name: eth0",
                                       "IP: 10.0.0.2",
                                       "MAC: aa:bb:cc:dd:ee:ff",
                                       "Notes: wired",
                                       "",
                                       "Name: wlan0",
                                       "IP: 10.0.0.3",
                                       "MAC: ",
                                       "Notes: ",
                                       "",
                                       "",
                                       "",
                                       "Web:",
                                       kRule,
                                       "Name: admin",
                                       "Url: https://desk.lan",
                                       "User: root",
                                       "Password: toor",
                                       "Notes: ",
                                       "",
                                       ""};
}

class ItemTextTest : public test::FreshDatabaseTest {
 protected:
  void SetUp() override {
    FreshDatabaseTest::SetUp();
    // Stops before the inserts if the base SetUp already failed fatally.
    ASSERT_FALSE(HasFatalFailure());
    // Parents of every kind share IDs, so a child found through the wrong
    // parent or table shows up in the text.
    connection_.exec(QStringLiteral(
        "insert into WEB (ID, NAME, URL, EMAIL, USER, PASS, COMMENT) values "
        "(1, 'Mail', 'mail.example.com', 'ann@example.com', 'ann', 'pw 1', 'one note'), "
        "(2, 'Mail', 'mail.example.com', 'ann@example.com', 'ann', 'pw 1', "
        "'first line' || char(10) || 'second line');"
        "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID, CVC, PIN, "
        "CARDHOLDER, COMMENT) values "
        "(1, 'Visa card', 'Visa', '4111111111111111', '12/30', '123', NULL, 'ANN SMITH', 'c');"
        "insert into BANKACCOUNT (ID, NAME, BANKTYPE, IBAN, BIG, CURRENCY, AMOUNT, COMMENT) "
        "values (1, 'Savings', 'Giro', 'DE89370400440532013000', 'COBADEFF', 'EUR', NULL, 'n'), "
        "(2, 'Big', NULL, 'DE02', NULL, 'USD', 1234567.5, NULL);"
        "insert into PCOMPUTER (ID, NAME, HOST, MB, CPU, RAM, VGA, VGA2, SSD, HDD, LAN, WIFI, "
        "OS, COMMENT) values "
        "(1, 'Bare', 'bare.lan', '', '', '', '', '', '', '', '', '', '', 'nothing attached'), "
        "(2, 'Desk', 'desk.lan', 'board', 'cpu', '16 GB', 'vga', NULL, 'ssd', '', 'lan', "
        "'wifi', 'Linux', 'in the study'), "
        "(3, 'Other', 'other.lan', '', '', '', '', '', '', '', '', '', '', '');"
        "insert into COMPUTERIP (RID, NAME, IP, MAC, COMMENT) values "
        "(2, 'eth0', '10.0.0.2', 'aa:bb:cc:dd:ee:ff', 'wired'), "
        "(3, 'other', '10.9.9.9', '', ''), "
        "(2, 'wlan0', '10.0.0.3', NULL, NULL);"
        "insert into COMPUTERPASSWORD (RID, NAME, URL, user, pass, COMMENT) values "
        "(3, 'other admin', 'https://other.lan', 'x', 'y', ''), "
        "(2, 'admin', 'https://desk.lan', 'root', 'toor', NULL);"
        "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'Music')"));
  }
};

TEST_F(ItemTextTest, EachKindGivesItsExactText) {
  // Each case gives a trace label, the kind and ID, whether the text is for mail, and the exact
  // text. NULL columns such as the card's PIN or the first bank amount render as the bare label.
  // The amount 1234567.5 renders grouped with two decimals, both for viewing and for mail. The
  // card text shows no line for its subscription.
  const struct {
    const char* what;
    RecordKind kind;
    std::int64_t id;
    bool toEmail;
    QString expected;
  } cases[] = {
      {"web account", RecordKind::Web, 1, false, Lines(kWebLines, kLf)},
      {"web account for e-mail, notes keep their own line feed", RecordKind::Web, 2, true,
       Lines(kWebLines.mid(0, 7) + QStringList{"Notes: first line\nsecond line"}, kMail)},
      {"card", RecordKind::Card, 1, false,
       Lines({"Tresoria Card Item: ", "", "Name: Visa card", "Card type: Visa",
              "Card number: 4111111111111111", "Card valid: 12/30", "Cvc: 123",
              "Pin: ", "Card Holder: ANN SMITH", "Notes: c"},
             kLf)},
      {"bank account without amount", RecordKind::BankAccount, 1, false,
       Lines({"Tresoria Bank account Item: ", "", "Name: Savings", "Type: Giro",
              "IBAN: DE89370400440532013000", "BIG: COBADEFF", "Currency: EUR",
              "Amount: ", "Notes: n"},
             kLf)},
      {"bank account with amount", RecordKind::BankAccount, 2, false,
       Lines({"Tresoria Bank account Item: ", "", "Name: Big", "Type: ", "IBAN: DE02",
              "BIG: ", "Currency: USD", U(u"Amount: 1\u00A0234\u00A0567.50"), "Notes: "},
             kLf)},
      {"bank account with amount for e-mail", RecordKind::BankAccount, 2, true,
       Lines({"Tresoria Bank account Item: ", "", "Name: Big", "Type: ", "IBAN: DE02",
              "BIG: ", "Currency: USD", U(u"Amount: 1\u00A0234\u00A0567.50"), "Notes: "},
             kMail)},
      {"computer without children", RecordKind::Computer, 1, false,
       Lines({"Computer Item: ",
              "",
              "Name: Bare",
              "Host: bare.lan",
              "MB: ",
              "CPU: ",
              "RAM: ",
              "VGA: ",
              "VGA2: ",
              "SSD: ",
              "HDD: ",
              "LAN: ",
              "WiFi: ",
              "OS: ",
              "Notes: nothing attached",
              "",
              "IP Address:",
              kRule,
              "",
              "",
              "Web:",
              kRule,
              ""},
             kLf)},
      {"computer with two addresses and an account", RecordKind::Computer, 2, false,
       Lines(ComputerWithChildren(), kLf)},
      {"computer with children for e-mail", RecordKind::Computer, 2, true,
       Lines(ComputerWithChildren(), kMail)},
      {"a record deleted meanwhile", RecordKind::Web, 999, false,
       Lines({"Tresoria Web Item: ", "",
              "Name: ", "Url: ", "Email: ", "User: ", "Password: ", "Notes: "},
             kLf)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The texts depend only on the rows SetUp inserted, read through the same connection_.
    EXPECT_EQ(ItemTextForViewOrMail(connection_, c.kind, c.id, c.toEmail), c.expected);
  }
}

}  // namespace
}  // namespace tresoria
