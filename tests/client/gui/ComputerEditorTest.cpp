// The computer editor: its own fields, its two lists of IP addresses and
// accounts, and the one save that writes them all.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "client/ComputerEditor.h"

#include <QHeaderView>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tresoria::test {
namespace {

// Rows and texts are compared as UTF-8 strings, so failures print readably.
using Rows = std::vector<std::string>;

Rows S(const QStringList& texts) {
  Rows all;
  for (const QString& text : texts) {
    all.push_back(text.toStdString());
  }
  return all;
}

const QString kNothingEntered = QString::fromUtf16(u"You did n\u043Et enter anything!");
const QString kNotSame = QStringLiteral("The password and confirm password are not the same!");

// Desk has three addresses and an account; Other's children sit between them.
constexpr std::initializer_list<const char*> kTwoComputers = {
    "insert into PCOMPUTER (ID, NAME, HOST, MB, CPU, RAM, VGA, VGA2, SSD, HDD, LAN, WIFI, OS, "
    "COMMENT) values (1, 'Desk', 'desk.lan', 'board', 'cpu', '16 GB', 'vga', 'vga2', 'ssd', "
    "'hdd', 'lan', 'wifi', 'Linux', 'study'), "
    "(2, 'Other', 'other.lan', 'b2', '', '', '', '', '', '', '', '', 'BSD', '')",
    "insert into COMPUTERIP (RID, NAME, IP, MAC, COMMENT) values "
    "(1, 'eth0', '10.0.0.1', 'aa', 'wired'), (2, 'o-eth0', '10.1.0.1', 'bb', ''), "
    "(1, 'wlan0', '10.0.0.2', 'cc', ''), (1, 'vpn', '10.8.0.1', '', 'tunnel')",
    "insert into COMPUTERPASSWORD (RID, NAME, URL, user, pass, COMMENT) values "
    "(1, 'admin', 'https://desk.lan', 'root', 'pw', 'n'), "
    "(2, 'o-admin', 'https://other.lan', 'o', 'p', '')",
};

const Rows kDeskAddresses{"eth0|10.0.0.1|aa|wired", "wlan0|10.0.0.2|cc|", "vpn|10.8.0.1||tunnel"};
const Rows kDeskAccounts{"admin|https://desk.lan|root|pw|n"};

// The rows as the list shows them, cells joined by "|".
Rows Listed(const QAbstractItemModel& list) {
  Rows texts;
  for (int row = 0; row < list.rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < list.columnCount(); ++column) {
      cells << list.index(row, column).data().toString();
    }
    texts.push_back(cells.join(QLatin1Char('|')).toStdString());
  }
  return texts;
}

void Click(QAbstractButton& button) {
  QTest::mouseClick(&button, Qt::LeftButton);
}

// A widget double-click arrives after the press of its first click.
void DoubleClickRow(QTableView& grid, int row) {
  const QPoint at = grid.visualRect(grid.model()->index(row, 0)).center();
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

void AddAddress(ComputerEditor& e, const QString& name, const QString& ip, const QString& mac = {},
                const QString& notes = {}) {
  Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "addressesPage"));
  Find<QLineEdit>(e, "addressNameEdit").setText(name);
  Find<QLineEdit>(e, "ipEdit").setText(ip);
  Find<QLineEdit>(e, "macEdit").setText(mac);
  Find<QPlainTextEdit>(e, "addressNotesEdit").setPlainText(notes);
  Click(Find<QPushButton>(e, "confirmAddressButton"));
}

void AddAccount(ComputerEditor& e, const QString& name, const QString& user, const QString& pass) {
  Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "accountsPage"));
  Find<QLineEdit>(e, "accountNameEdit").setText(name);
  Find<QLineEdit>(e, "accountUrlEdit").clear();
  Find<QLineEdit>(e, "userEdit").setText(user);
  Find<QLineEdit>(e, "passwordEdit").setText(pass);
  Find<QLineEdit>(e, "confirmPasswordEdit").setText(pass);
  Find<QPlainTextEdit>(e, "accountNotesEdit").clear();
  Click(Find<QPushButton>(e, "confirmAccountButton"));
}

class ComputerEditorTest : public ClientHarness {
 protected:
  void startWith(std::initializer_list<const char*> inserts) {
    ClientHarness::startWith(inserts);
    Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&Find<QWidget>(main(), "computerPage"));
  }

  void selectComputer(int row) {
    RecordGrid& grid = Find<RecordGrid>(main(), "computerList");
    grid.setCurrentIndex(grid.model()->index(row, 1));
  }

  // Clicks `button` and runs `inEditor` inside the editor's own loop; an
  // editor still open afterwards is closed, so a refused save never hangs.
  bool withEditor(QToolButton& button, const std::function<void(ComputerEditor&)>& inEditor) {
    bool opened = false;
    whenModal([&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* editor = qobject_cast<ComputerEditor*>(modal);
      if (editor == nullptr) {
        if (modal != nullptr) {
          modal->close();
        }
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
    QCoreApplication::processEvents();
    return opened;
  }

  // The rows of several queries, one after the other.
  using ClientHarness::rows;

  Rows rows(std::initializer_list<const char*> queries) {
    Rows all;
    for (const char* sql : queries) {
      const Rows more = rows(sql);
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  }

  // Every row of the computer tables, IDs included.
  Rows snapshot() {
    return rows({"select 'PC', * from PCOMPUTER order by ID",
                 "select 'IP', * from COMPUTERIP order by ID",
                 "select 'ACCOUNT', * from COMPUTERPASSWORD order by ID"});
  }

  Rows addressesOf(int rid) {
    db::Statement query(db(), QStringLiteral("select NAME, IP, MAC, COMMENT from COMPUTERIP "
                                             "where RID = :RID order by ID"));
    query.bind(QStringLiteral("RID"), rid);
    Rows all;
    while (query.next()) {
      all.push_back(QStringList{query.text(0), query.text(1), query.text(2), query.text(3)}
                        .join(u'|')
                        .toStdString());
    }
    return all;
  }

  Rows accountsOf(int rid) {
    db::Statement query(db(), QStringLiteral("select NAME, URL, user, pass, COMMENT from "
                                             "COMPUTERPASSWORD where RID = :RID order by ID"));
    query.bind(QStringLiteral("RID"), rid);
    Rows all;
    while (query.next()) {
      QStringList values;
      for (int i = 0; i < 5; ++i) {
        values << query.text(i);
      }
      all.push_back(values.join(u'|').toStdString());
    }
    return all;
  }

  std::string caption() {
    MainWindow& w = main();
    return Find<QTabWidget>(w, "pageTabs")
        .tabText(Find<QTabWidget>(w, "pageTabs").indexOf(&Find<QWidget>(w, "computerPage")))
        .toStdString();
  }
};

TEST_F(ComputerEditorTest, EachOpeningShowsItsCaptionFieldsAndListsOnTheFirstPage) {
  startWith(kTwoComputers);
  selectComputer(0);
  const struct {
    QToolButton* button;
    const char* caption;
    std::string name;
    Rows addresses, accounts;
  } cases[] = {
      {&Find<QToolButton>(main(), "editButton"), "Edit Computer", "Desk", kDeskAddresses,
       kDeskAccounts},
      {&Find<QToolButton>(main(), "addButton"), "Add Computer", "", {}, {}},
      {&Find<QToolButton>(main(), "copyButton"), "Copy Computer", "Desk", kDeskAddresses,
       kDeskAccounts},
      {&Find<QToolButton>(main(), "addButton"), "Add Computer", "", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_TRUE(withEditor(*c.button, [&](ComputerEditor& e) {
      EXPECT_EQ(e.windowTitle().toStdString(), c.caption);
      EXPECT_EQ(Find<QTabWidget>(e, "pageTabs").currentWidget(), &Find<QWidget>(e, "computerPage"));
      EXPECT_EQ(e.focusWidget(), &Find<QLineEdit>(e, "nameEdit"));
      EXPECT_EQ(Find<QLineEdit>(e, "nameEdit").text().toStdString(), c.name);
      EXPECT_EQ(Find<QLineEdit>(e, "osEdit").text().toStdString(), c.name.empty() ? "" : "Linux");
      EXPECT_EQ(Find<QPlainTextEdit>(e, "notesEdit").toPlainText().toStdString(),
                c.name.empty() ? "" : "study");
      EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "addresses")), c.addresses);
      EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "accounts")), c.accounts);
      EXPECT_EQ(Find<QLineEdit>(e, "addressNameEdit").text().toStdString(), "");

      EXPECT_EQ(Find<QPushButton>(e, "toAddressesButton").text().toStdString(), "Forrward");
      Click(Find<QPushButton>(e, "toAddressesButton"));
      EXPECT_EQ(Find<QTabWidget>(e, "pageTabs").currentWidget(),
                &Find<QWidget>(e, "addressesPage"));
      EXPECT_EQ(Find<QPushButton>(e, "toAccountsButton").text().toStdString(), "Forrward");
      Click(Find<QPushButton>(e, "toAccountsButton"));
      EXPECT_EQ(Find<QTabWidget>(e, "pageTabs").currentWidget(), &Find<QWidget>(e, "accountsPage"));
      // Left behind for the next opening to clear.
      Find<QLineEdit>(e, "addressNameEdit").setText(QStringLiteral("typed"));
      AddAddress(e, QStringLiteral("left over"), QStringLiteral("1.1.1.1"));
    }));
  }
  EXPECT_EQ(rows("select count(*) from PCOMPUTER"), Rows{"2"});
}

TEST_F(ComputerEditorTest, ChecksRefuseWithTheirMessageAndTheFieldToFix) {
  startWith({});
  using Editor = ComputerEditor;
  const struct {
    const char* what;
    std::function<void(Editor&)> act;
    QString message;  // empty: accepted
    const char* focus;
    const char* page;
    int addresses, accounts;
  } cases[] = {
      {"save with only notes, from the account page",
       [](Editor& e) {
         Find<QPlainTextEdit>(e, "notesEdit").setPlainText(QStringLiteral("notes only"));
         Click(Find<QPushButton>(e, "toAddressesButton"));
         Click(Find<QPushButton>(e, "toAccountsButton"));
         Click(Find<QToolButton>(e, "saveButton"));
       },
       kNothingEntered, "nameEdit", "computerPage", 0, 0},
      {"save with blanks",
       [](Editor& e) {
         Find<QLineEdit>(e, "nameEdit").setText(QStringLiteral("  "));
         Find<QLineEdit>(e, "osEdit").setText(QStringLiteral("\t"));
         Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "accountsPage"));
         Click(Find<QToolButton>(e, "saveButton"));
       },
       kNothingEntered, "nameEdit", "computerPage", 0, 0},
      {"address with only notes",
       [](Editor& e) { AddAddress(e, "", "", "", QStringLiteral("notes only")); }, kNothingEntered,
       "addressNameEdit", "addressesPage", 0, 0},
      {"address of blanks", [](Editor& e) { AddAddress(e, "  ", " ", " "); }, kNothingEntered,
       "addressNameEdit", "addressesPage", 0, 0},
      {"address with only a MAC", [](Editor& e) { AddAddress(e, "", "", "aa:bb"); }, "", nullptr,
       "addressesPage", 1, 0},
      {"account with only notes",
       [](Editor& e) {
         Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "accountsPage"));
         Find<QPlainTextEdit>(e, "accountNotesEdit").setPlainText(QStringLiteral("notes only"));
         Click(Find<QPushButton>(e, "confirmAccountButton"));
       },
       kNothingEntered, "accountNameEdit", "accountsPage", 0, 0},
      {"password and confirmation differing in case",
       [](Editor& e) {
         Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "accountsPage"));
         Find<QLineEdit>(e, "accountNameEdit").setText(QStringLiteral("admin"));
         Find<QLineEdit>(e, "passwordEdit").setText(QStringLiteral("Secret"));
         Find<QLineEdit>(e, "confirmPasswordEdit").setText(QStringLiteral("secret"));
         Click(Find<QPushButton>(e, "confirmAccountButton"));
       },
       kNotSame, "confirmPasswordEdit", "accountsPage", 0, 0},
      {"a password without confirmation",
       [](Editor& e) {
         Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "accountsPage"));
         Find<QLineEdit>(e, "passwordEdit").setText(QStringLiteral("pw"));
         Click(Find<QPushButton>(e, "confirmAccountButton"));
       },
       kNotSame, "confirmPasswordEdit", "accountsPage", 0, 0},
      {"an account with a name and no password",
       [](Editor& e) { AddAccount(e, QStringLiteral("admin"), "", ""); }, "", nullptr,
       "accountsPage", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.clear();
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](Editor& e) {
      c.act(e);
      EXPECT_TRUE(e.isVisible());
      EXPECT_EQ(Find<QTabWidget>(e, "pageTabs").currentWidget(), &Find<QWidget>(e, c.page));
      EXPECT_EQ(Find<RecordRowsModel>(e, "addresses").rowCount(), c.addresses);
      EXPECT_EQ(Find<RecordRowsModel>(e, "accounts").rowCount(), c.accounts);
      if (c.message.isEmpty()) {
        EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
        return;
      }
      ASSERT_EQ(dialogs_.shown.size(), 1u);
      EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
      EXPECT_EQ(dialogs_.shown[0].text.toStdString(), c.message.toStdString());
      EXPECT_EQ(e.focusWidget(), &Find<QLineEdit>(e, c.focus));
    }));
  }
  EXPECT_EQ(rows("select count(*) from PCOMPUTER"), Rows{"0"});
}

TEST_F(ComputerEditorTest, ADoubleClickedRowIsChangedByConfirmAndTheNextConfirmAppends) {
  startWith({});
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [](ComputerEditor& e) {
    AddAddress(e, "eth0", "10.0.0.1", "aa", "wired");
    AddAddress(e, "wlan0", "10.0.0.2");
    DoubleClickRow(Find<QTableView>(e, "addressList"), 0);
    EXPECT_TRUE(e.addressesChanged);
    EXPECT_EQ(S({Find<QLineEdit>(e, "addressNameEdit").text(), Find<QLineEdit>(e, "ipEdit").text(),
                 Find<QLineEdit>(e, "macEdit").text(),
                 Find<QPlainTextEdit>(e, "addressNotesEdit").toPlainText()}),
              (Rows{"eth0", "10.0.0.1", "aa", "wired"}));
    EXPECT_EQ(e.focusWidget(), &Find<QLineEdit>(e, "addressNameEdit"));
    Find<QLineEdit>(e, "ipEdit").setText(QStringLiteral("10.0.0.9"));
    Click(Find<QPushButton>(e, "confirmAddressButton"));
    EXPECT_FALSE(e.addressesChanged);
    EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "addresses")),
              (Rows{"eth0|10.0.0.9|aa|wired", "wlan0|10.0.0.2||"}));
    Click(Find<QPushButton>(e, "confirmAddressButton"));
    EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "addresses")),
              (Rows{"eth0|10.0.0.9|aa|wired", "wlan0|10.0.0.2||", "eth0|10.0.0.9|aa|wired"}));

    AddAccount(e, "admin", "root", "pw");
    AddAccount(e, "guest", "guest", "");
    DoubleClickRow(Find<QTableView>(e, "accountList"), 1);
    EXPECT_TRUE(e.accountsChanged);
    EXPECT_EQ(S({Find<QLineEdit>(e, "accountNameEdit").text(),
                 Find<QLineEdit>(e, "userEdit").text(), Find<QLineEdit>(e, "passwordEdit").text(),
                 Find<QLineEdit>(e, "confirmPasswordEdit").text()}),
              (Rows{"guest", "guest", "", ""}));
    Find<QLineEdit>(e, "passwordEdit").setText(QStringLiteral("new"));
    Find<QLineEdit>(e, "confirmPasswordEdit").setText(QStringLiteral("new"));
    Click(Find<QPushButton>(e, "confirmAccountButton"));
    EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "accounts")),
              (Rows{"admin||root|pw|", "guest||guest|new|"}));
    Click(Find<QPushButton>(e, "confirmAccountButton"));
    EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "accounts")),
              (Rows{"admin||root|pw|", "guest||guest|new|", "guest||guest|new|"}));
  }));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

// The two lists of the editor and what each needs to take a row.
struct ChildList {
  const char* what;
  const char* page;
  const char* grid;
  const char* list;
  const char* confirm;
  const char* remove;
  void (*add)(ComputerEditor&, const QString& name);
};

const ChildList kChildLists[] = {
    {"addresses", "addressesPage", "addressList", "addresses", "confirmAddressButton",
     "deleteAddressButton",
     [](ComputerEditor& e, const QString& name) { AddAddress(e, name, "10.0.0.1"); }},
    {"accounts", "accountsPage", "accountList", "accounts", "confirmAccountButton",
     "deleteAccountButton",
     [](ComputerEditor& e, const QString& name) { AddAccount(e, name, "u", "p"); }},
};

Rows Names(const QAbstractItemModel& list) {
  Rows names;
  for (int row = 0; row < list.rowCount(); ++row) {
    names.push_back(list.index(row, 0).data().toString().toStdString());
  }
  return names;
}

// The limits bound typing only: values stored longer than them pass through
// the editor, its lists and a double-click and Confirm unchanged.
TEST_F(ComputerEditorTest, StoredValuesLongerThanTheirFieldsPassThroughWhole) {
  const std::string name(250, 'n'), notes(600, 'o'), ip(20, '1'), url(800, 'u');
  startWith({});
  seed(QString::fromStdString(
      "insert into PCOMPUTER (ID, NAME, HOST, COMMENT) values (1, '" + name + "', 'h', '" + notes +
      "'); insert into COMPUTERIP (RID, NAME, IP, MAC, COMMENT) values (1, '" + name + "', '" + ip +
      "', 'aa:bb:cc:dd:ee:ff:00', '" + notes +
      "'); insert into COMPUTERPASSWORD (RID, NAME, "
      "URL, user, pass, COMMENT) values (1, '" +
      name + "', '" + url + "', 'u', 'p', '" + notes + "')"));
  main().refillComputerList();
  const Rows before = rows({"select NAME, HOST, COMMENT from PCOMPUTER",
                            "select NAME, IP, MAC, COMMENT from COMPUTERIP",
                            "select NAME, URL, user, pass, COMMENT from COMPUTERPASSWORD"});
  selectComputer(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](ComputerEditor& e) {
    EXPECT_EQ(Find<QLineEdit>(e, "nameEdit").text().toStdString(), name);
    EXPECT_EQ(Find<QPlainTextEdit>(e, "notesEdit").toPlainText().toStdString(), notes);
    Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "addressesPage"));
    DoubleClickRow(Find<QTableView>(e, "addressList"), 0);
    EXPECT_EQ(Find<QLineEdit>(e, "addressNameEdit").text().toStdString(), name);
    EXPECT_EQ(Find<QLineEdit>(e, "ipEdit").text().toStdString(), ip);
    EXPECT_EQ(Find<QPlainTextEdit>(e, "addressNotesEdit").toPlainText().toStdString(), notes);
    Click(Find<QPushButton>(e, "confirmAddressButton"));
    Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "accountsPage"));
    DoubleClickRow(Find<QTableView>(e, "accountList"), 0);
    EXPECT_EQ(Find<QLineEdit>(e, "accountUrlEdit").text().toStdString(), url);
    Click(Find<QPushButton>(e, "confirmAccountButton"));
    Click(Find<QToolButton>(e, "saveButton"));
    EXPECT_FALSE(e.isVisible()) << dialogs_.last().toStdString();
  }));
  EXPECT_EQ(rows({"select NAME, HOST, COMMENT from PCOMPUTER",
                  "select NAME, IP, MAC, COMMENT from COMPUTERIP",
                  "select NAME, URL, user, pass, COMMENT from COMPUTERPASSWORD"}),
            before);

  // The next opening limits typing again.
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [](ComputerEditor& e) {
    EXPECT_EQ(Find<QLineEdit>(e, "nameEdit").maxLength(), 200);
    EXPECT_EQ(Find<QLineEdit>(e, "ipEdit").maxLength(), 15);
    EXPECT_EQ(Find<QLineEdit>(e, "accountUrlEdit").maxLength(), 700);
  }));
}

TEST_F(ComputerEditorTest, TheAddressListShowsWholeHeadersAndAddresses) {
  startWith({});
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [](ComputerEditor& e) {
    const QString ip = QStringLiteral("192.168.100.200"), mac = QStringLiteral("00:11:22:33:44:55");
    AddAddress(e, QStringLiteral("eth0"), ip, mac);
    const QHeaderView& header = *Find<QTableView>(e, "addressList").horizontalHeader();
    const QFontMetrics metrics(Find<QTableView>(e, "addressList").font());
    for (const auto& [column, text] : {std::pair{1, ip}, {2, mac}}) {
      EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column)) << column;
      EXPECT_GT(header.sectionSize(column), metrics.horizontalAdvance(text)) << column;
    }
  }));
}

TEST_F(ComputerEditorTest, DeletingAListRowAsksFirstAndTakesTheSelectedRow) {
  startWith({});
  for (const ChildList& l : kChildLists) {
    SCOPED_TRACE(l.what);
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](ComputerEditor& e) {
      const RecordRowsModel& list = Find<RecordRowsModel>(e, l.list);
      Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, l.page));
      dialogs_.clear();
      dialogs_.confirmAnswers = {true};
      Click(Find<QToolButton>(e, l.remove));
      EXPECT_TRUE(dialogs_.shown.empty()) << "nothing to delete, nothing to ask";
      dialogs_.confirmAnswers.clear();

      for (const char* name : {"first", "second", "third"}) {
        l.add(e, QString::fromLatin1(name));
      }
      Find<QTableView>(e, l.grid).setCurrentIndex(list.index(1, 0));
      dialogs_.confirmAnswers = {false};
      Click(Find<QToolButton>(e, l.remove));
      ASSERT_EQ(dialogs_.shown.size(), 1u);
      EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Confirm);
      EXPECT_EQ(dialogs_.shown[0].text.toStdString(), "Are your sure?");
      EXPECT_EQ(Names(list), (Rows{"first", "second", "third"}));

      dialogs_.confirmAnswers = {true};
      Click(Find<QToolButton>(e, l.remove));
      EXPECT_EQ(Names(list), (Rows{"first", "third"}));
    }));
  }
}

// The fields still hold the deleted row; confirming them must not overwrite
// the row that took its place.
TEST_F(ComputerEditorTest, DeletingTheDoubleClickedRowLeavesTheOtherRowsAsTheyWere) {
  startWith({});
  for (const ChildList& l : kChildLists) {
    SCOPED_TRACE(l.what);
    EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "addButton"), [&](ComputerEditor& e) {
      for (const char* name : {"a", "b", "c"}) {
        l.add(e, QString::fromLatin1(name));
      }
      DoubleClickRow(Find<QTableView>(e, l.grid), 1);
      dialogs_.confirmAnswers = {true};
      Click(Find<QToolButton>(e, l.remove));
      ASSERT_EQ(Names(Find<RecordRowsModel>(e, l.list)), (Rows{"a", "c"}));
      Click(Find<QPushButton>(e, l.confirm));
      const Rows names = Names(Find<RecordRowsModel>(e, l.list));
      EXPECT_TRUE(std::count(names.begin(), names.end(), "c") == 1)
          << "c was overwritten; the list holds " << ::testing::PrintToString(names);
    }));
  }
}

TEST_F(ComputerEditorTest, SavingAnEditedComputerKeepsExactlyTheRowsLeftInItsLists) {
  startWith(kTwoComputers);
  const auto otherComputer = [this] {
    return rows({"select * from PCOMPUTER where ID = 2", "select * from COMPUTERIP where RID = 2",
                 "select * from COMPUTERPASSWORD where RID = 2"});
  };
  const Rows otherRows = otherComputer();
  selectComputer(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [this](ComputerEditor& e) {
    Find<QTabWidget>(e, "pageTabs").setCurrentWidget(&Find<QWidget>(e, "addressesPage"));
    Find<QTableView>(e, "addressList")
        .setCurrentIndex(Find<RecordRowsModel>(e, "addresses").index(1, 0));
    dialogs_.confirmAnswers = {true};
    Click(Find<QToolButton>(e, "deleteAddressButton"));
    AddAddress(e, "new", "10.0.0.7", "dd", "added");
    Find<QLineEdit>(e, "cpuEdit").setText(QStringLiteral("faster"));
    Click(Find<QToolButton>(e, "saveButton"));
    EXPECT_FALSE(e.isVisible()) << dialogs_.last().toStdString();
  }));
  EXPECT_EQ(addressesOf(1),
            (Rows{"eth0|10.0.0.1|aa|wired", "vpn|10.8.0.1||tunnel", "new|10.0.0.7|dd|added"}));
  EXPECT_EQ(accountsOf(1), kDeskAccounts);
  EXPECT_EQ(rows("select NAME, HOST, MB, CPU, OS, COMMENT from PCOMPUTER where ID = 1"),
            Rows{"Desk|desk.lan|board|faster|Linux|study"});
  EXPECT_EQ(otherComputer(), otherRows);
  EXPECT_EQ(caption(), "Computer - 2");
}

TEST_F(ComputerEditorTest, ACopyNeedsItsOwnNameOrHostAndTakesAllRowsAlong) {
  startWith(kTwoComputers);
  const Rows before = snapshot();
  selectComputer(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "copyButton"), [&](ComputerEditor& e) {
    Click(Find<QToolButton>(e, "saveButton"));
    EXPECT_EQ(S(dialogs_.texts()), Rows{"Record already exists!"});
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "addresses")), kDeskAddresses);
    EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "accounts")), kDeskAccounts);
    EXPECT_EQ(snapshot(), before);

    Find<QLineEdit>(e, "nameEdit").setText(QStringLiteral("Desk 2"));
    Click(Find<QToolButton>(e, "saveButton"));
    EXPECT_FALSE(e.isVisible());
  }));
  EXPECT_EQ(S(dialogs_.texts()), Rows{"Record already exists!"});
  const Rows copy = rows("select ID from PCOMPUTER where NAME = 'Desk 2'");
  ASSERT_EQ(copy.size(), 1);
  const int id = std::stoi(copy[0]);
  EXPECT_EQ(addressesOf(id), kDeskAddresses);
  EXPECT_EQ(accountsOf(id), kDeskAccounts);
  EXPECT_EQ(rows("select HOST, MB, CPU, RAM, VGA, VGA2, SSD, HDD, LAN, WIFI, OS, COMMENT "
                 "from PCOMPUTER where NAME like 'Desk%' order by ID"),
            (Rows{"desk.lan|board|cpu|16 GB|vga|vga2|ssd|hdd|lan|wifi|Linux|study",
                  "desk.lan|board|cpu|16 GB|vga|vga2|ssd|hdd|lan|wifi|Linux|study"}));
  // Without the copy's own rows everything is as before.
  Rows untouched = snapshot();
  const std::string copyId = std::to_string(id);
  std::erase_if(untouched, [&](const std::string& row) {
    const QStringList values = QString::fromStdString(row).split(u'|');
    return (values[0] == "PC" ? values[1] : values[2]).toStdString() == copyId;
  });
  EXPECT_EQ(untouched, before);
  EXPECT_EQ(caption(), "Computer - 3");
}

TEST_F(ComputerEditorTest, ClosingWithoutSavingWritesNothingButRefreshesTheList) {
  startWith(kTwoComputers);
  seed("insert into PCOMPUTER (NAME, HOST) values ('Added meanwhile', 'x')");
  const Rows before = snapshot();
  ASSERT_EQ(caption(), "Computer - 2");
  selectComputer(0);
  const struct {
    QToolButton* button;
    std::function<void(ComputerEditor&)> close;
  } cases[] = {
      {&Find<QToolButton>(main(), "addButton"), [](ComputerEditor& e) { e.close(); }},
      {&Find<QToolButton>(main(), "editButton"),
       [](ComputerEditor& e) { QTest::keyClick(&e, Qt::Key_Escape); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(withEditor(*c.button, [&](ComputerEditor& e) {
      Find<QLineEdit>(e, "nameEdit").setText(QStringLiteral("Typed"));
      AddAddress(e, "typed", "10.0.0.5");
      AddAccount(e, "typed", "u", "p");
      Find<QTableView>(e, "addressList")
          .setCurrentIndex(Find<RecordRowsModel>(e, "addresses").index(0, 0));
      dialogs_.confirmAnswers = {true, true};  // the row's deletion, then the discard
      Click(Find<QToolButton>(e, "deleteAddressButton"));
      c.close(e);
      EXPECT_FALSE(e.isVisible());
    }));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(caption(), "Computer - 3");
  }
}

// Only a change asks before it is dropped: a listed row counts as much as a
// typed field, and a computer shown and closed as it was asks nothing.
TEST_F(ComputerEditorTest, ClosingAsksOnlyWhenSomethingChanged) {
  startWith(kTwoComputers);
  selectComputer(0);
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](ComputerEditor& e) {
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
  }));
  EXPECT_TRUE(dialogs_.shown.empty());

  const Rows before = snapshot();
  EXPECT_TRUE(withEditor(Find<QToolButton>(main(), "editButton"), [&](ComputerEditor& e) {
    AddAddress(e, "typed", "10.0.0.5");
    for (QLineEdit* entry :
         {&Find<QLineEdit>(e, "addressNameEdit"), &Find<QLineEdit>(e, "ipEdit")}) {
      entry->clear();  // only the list tells of the change
    }
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_TRUE(e.isVisible());
    dialogs_.confirmAnswers = {true};
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
  }));
  EXPECT_EQ(dialogs_.texts(), QStringList(2, QStringLiteral("Discard changes?")));
  EXPECT_EQ(snapshot(), before);
}

// Every step of the save is undone when a later one fails; the form keeps
// what was typed, and saving again after the cause is gone works.
TEST_F(ComputerEditorTest, AFailedSaveChangesNothingAndKeepsTheFormAsItWas) {
  startWith(kTwoComputers);
  const struct {
    const char* what;
    QToolButton* button;
    const char* trigger;
    const char* message;
  } cases[] = {
      {"new computer, account refused", &Find<QToolButton>(main(), "addButton"),
       "before insert on COMPUTERPASSWORD begin select raise(abort, 'no accounts'); end",
       "no accounts"},
      {"edited computer, address refused", &Find<QToolButton>(main(), "editButton"),
       "before insert on COMPUTERIP begin select raise(abort, 'no addresses'); end",
       "no addresses"},
      {"edited computer, old accounts kept", &Find<QToolButton>(main(), "editButton"),
       "before delete on COMPUTERPASSWORD begin select raise(abort, 'keep accounts'); end",
       "keep accounts"},
      {"copied computer, address refused", &Find<QToolButton>(main(), "copyButton"),
       "before insert on COMPUTERIP begin select raise(abort, 'no addresses'); end",
       "no addresses"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seed("delete from PCOMPUTER where NAME = 'Typed'");
    main().refillComputerList();
    selectComputer(0);  // Desk
    seed((std::string("create trigger REFUSE ") + c.trigger).c_str());
    const Rows before = snapshot();
    dialogs_.clear();
    EXPECT_TRUE(withEditor(*c.button, [&](ComputerEditor& e) {
      Find<QLineEdit>(e, "nameEdit").setText(QStringLiteral("Typed"));
      if (Find<RecordRowsModel>(e, "addresses").rowCount() > 0) {
        Find<QTableView>(e, "addressList")
            .setCurrentIndex(Find<RecordRowsModel>(e, "addresses").index(0, 0));
        dialogs_.confirmAnswers = {true};
        Click(Find<QToolButton>(e, "deleteAddressButton"));
      }
      AddAddress(e, "typed", "10.0.0.5");
      AddAccount(e, "typed", "u", "p");
      const Rows addresses = Listed(Find<RecordRowsModel>(e, "addresses"));
      const Rows accounts = Listed(Find<RecordRowsModel>(e, "accounts"));
      dialogs_.clear();

      Click(Find<QToolButton>(e, "saveButton"));
      EXPECT_EQ(S(dialogs_.texts()), Rows{c.message});
      EXPECT_TRUE(e.isVisible());
      EXPECT_EQ(Find<QLineEdit>(e, "nameEdit").text().toStdString(), "Typed");
      EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "addresses")), addresses);
      EXPECT_EQ(Listed(Find<RecordRowsModel>(e, "accounts")), accounts);
      EXPECT_EQ(snapshot(), before);

      seed("drop trigger REFUSE");
      Click(Find<QToolButton>(e, "saveButton"));
      EXPECT_FALSE(e.isVisible()) << dialogs_.last().toStdString();
      const Rows saved = rows("select ID from PCOMPUTER where NAME = 'Typed'");
      ASSERT_EQ(saved.size(), 1);
      EXPECT_EQ(addressesOf(std::stoi(saved[0])).size(), addresses.size());
      EXPECT_EQ(accountsOf(std::stoi(saved[0])).size(), accounts.size());
    }));
    if (c.button == &Find<QToolButton>(main(), "editButton")) {
      // Put Desk back for the next case.
      seed("update PCOMPUTER set NAME = 'Desk' where ID = 1");
    }
  }
}

}  // namespace
}  // namespace tresoria::test
