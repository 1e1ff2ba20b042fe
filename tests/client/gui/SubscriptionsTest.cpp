// A card's subscriptions, edited in place from the card list.

#include "ClientHarness.h"
#include "Eventually.h"
#include "FindWidget.h"
#include "StandInTool.h"
#include "client/ItemViewer.h"
#include "client/SubscriptionsWindow.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tresoria::test {
namespace {

// Rows and texts are compared as UTF-8 strings, so failures print readably.
using Rows = std::vector<std::string>;
using Column = SubscriptionTable::Column;
using Window = SubscriptionsWindow;

// The list shows Amex (no subscriptions), Master (c, a, b) and Visa (Music,
// News) in that order.
constexpr std::initializer_list<const char*> kCards = {
    "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (5, 'Visa', 'Visa', '4111'), "
    "(9, 'Master', 'MC', '5500'), (7, 'Amex', 'Amex', '3700')",
    "insert into CARDSUBSCRIPTION (ID, CARDID, NAME, PLAN, URL, AMOUNT, CURRENCY, SUBDATE, USER, "
    "PASS, COMMENT) values "
    "(1, 9, 'c', 'plan c', '', 3, 'USD', '2024-01-03', '', '', ''), "
    "(2, 5, 'Music', 'Family', 'https://music.example.com', 1234.5, 'EUR', '2024-02-01', 'ann', "
    "'pw', 'n'), "
    "(3, 9, 'a', 'plan a', '', 1, 'USD', '2024-01-01', '', '', ''), "
    "(4, 9, 'b', 'plan b', '', 2, 'USD', '2024-01-02', '', '', ''), "
    "(5, 5, 'News', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
};
// Positions in the card list, not card IDs: the list shows Amex, Master, Visa in rows 0, 1, 2
// while their IDs are 7, 9 and 5, so selectCard(kVisa) picks row 2, and SQL checks for the same
// card use CARDID 5.
constexpr int kAmex = 0, kMaster = 1, kVisa = 2;

// Each test seeds the database through startWith, selects a card by its list row and drives the
// modal SubscriptionsWindow through withSubscriptions. Checks on the database, the card list's
// count cell and the recorded dialogs_ come after the window has closed.
class SubscriptionsTest : public ClientHarness {
 protected:
  // Hides the harness's startWith so that every test also lands on the card page, since the
  // subscription commands act only there (see TheCommandsDoNothingOnTheOtherPages).
  void startWith(std::initializer_list<const char*> inserts) {
    ClientHarness::startWith(inserts);
    Find<QTabWidget>(main(), "pageTabs").setCurrentWidget(&Find<QWidget>(main(), "cardPage"));
  }

  // Makes a cell in column 1 of the given list row current; row is a list position such as kAmex,
  // not a card ID.
  void selectCard(int row) {
    RecordGrid& cards = Find<RecordGrid>(main(), "cardList");
    cards.setCurrentIndex(cards.model()->index(row, 1));
  }

  // Runs `trigger` and `inWindow` inside the subscriptions window's own loop,
  // then closes the window with its close box. False when none opened.
  bool withSubscriptions(const std::function<void()>& trigger,
                         const std::function<void(Window&)>& inWindow) {
    // Stays false when no modal appeared or when the modal was not a SubscriptionsWindow, which is
    // how tests see that a command did nothing.
    bool opened = false;
    // The callback is handed to whenModal before trigger() runs, because trigger() does not return
    // until the window's modal loop has ended.
    whenModal([&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* window = qobject_cast<Window*>(modal);
      // Any other modal, such as a message box, is closed so that trigger() can return and the
      // test does not hang.
      if (window == nullptr) {
        if (modal != nullptr) {
          modal->close();
        }
        return;
      }
      opened = true;
      // As for a user: the window has the focus, so its open cell editor does.
      window->activateWindow();
      // A window that never becomes active fails the check, but the test still goes on into
      // inWindow.
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
      inWindow(*window);
      // Closing goes through the window's own close handling, which may write pending rows or show
      // an error; if the window stays open, the last dialog text is reported and hide() ends its
      // modal loop so the test can continue.
      window->close();
      if (window->isVisible()) {
        ADD_FAILURE() << "the window refused to close: " << dialogs_.last().toStdString();
        window->hide();
      }
    });
    trigger();
    // Delivers events queued while the window closed, so the caller's checks of the database and
    // the card list see their effects.
    QCoreApplication::processEvents();
    return opened;
  }

  // Selects the card, then clicks the toolbar button, the same path a user takes; returns whether
  // a subscriptions window opened.
  bool openSubscriptions(int card, const std::function<void(Window&)>& inWindow) {
    selectCard(card);
    return withSubscriptions(
        [this] {
          QTest::mouseClick(&Find<QToolButton>(main(), "subscriptionsButton"), Qt::LeftButton);
        },
        inWindow);
  }

  // The text the viewer showed when `trigger` opened it, or nothing.
  static std::optional<std::string> viewed(const std::function<void()>& trigger) {
    // Stays empty unless the modal that appears is an ItemViewer.
    std::optional<std::string> text;
    whenModal([&text] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* view = qobject_cast<ItemViewer*>(modal)) {
        // The raw text keeps no-break spaces, which the plain text turns into spaces.
        text = Find<QPlainTextEdit>(*view, "textView")
                   .document()
                   ->toRawText()
                   .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                   .toStdString();
      }
      // Closes the viewer or any unexpected box so that trigger() returns, but never the
      // subscriptions window, because the calling test is still running inside it.
      if (modal != nullptr && !qobject_cast<Window*>(modal)) {
        modal->close();
      }
    });
    trigger();
    QCoreApplication::processEvents();
    return text;
  }

  // Reads each row's data() text (the default display role) top to bottom, so the result follows
  // the model's row order and shows committed values, not text still in an editor.
  static Rows column(const Window& w, int column) {
    Rows texts;
    const SubscriptionTable& table = Find<SubscriptionTable>(w, "subscriptions");
    for (int row = 0; row < table.rowCount(); ++row) {
      texts.push_back(table.index(row, column).data().toString().toStdString());
    }
    return texts;
  }

  // Opens the cell editor of a cell, as typing into the current cell does.
  static QLineEdit* editCell(Window& w, int row, int column) {
    // The cell is made current before edit(), as it would be when a user types into it; the result
    // is null when no editor opened or the editor is not a QLineEdit.
    const QModelIndex cell = Find<SubscriptionTable>(w, "subscriptions").index(row, column);
    Find<SubscriptionGrid>(w, "subscriptionGrid").setCurrentIndex(cell);
    Find<SubscriptionGrid>(w, "subscriptionGrid").edit(cell);
    return qobject_cast<QLineEdit*>(
        Find<SubscriptionGrid>(w, "subscriptionGrid").indexWidget(cell));
  }

  // Text of column 6 of the card list for a list row; the tests treat it as the card's
  // subscription count, empty when the card has none (Amex goes from "" to "2").
  std::string countCell(int card) {
    return Find<RecordGrid>(main(), "cardList").records().cell(card, 6).toStdString();
  }
  bool marked(int card) { return Find<RecordGrid>(main(), "cardList").records().isMarked(card); }

  // Records runs of xdg-open, which the browse actions use to open an address; tests check ran(),
  // arguments() and running() on it.
  StandInTool opener_{QStringLiteral("xdg-open")};  // the browser
};

TEST_F(SubscriptionsTest, EveryCommandOpensTheSelectedCardsSubscriptionsInNameOrder) {
  startWith(kCards);
  MainWindow& w = main();
  // Each entry names its command for the failure trace and triggers it on the main window.
  const std::vector<std::pair<const char*, std::function<void()>>> commands{
      {"toolbar",
       [&w] { QTest::mouseClick(&Find<QToolButton>(w, "subscriptionsButton"), Qt::LeftButton); }},
      {"menu", [&w] { Find<QAction>(w, "subscriptionsAction").trigger(); }},
      {"context menu", [&w] { Find<QAction>(w, "subscriptionsContextAction").trigger(); }},
  };
  // Per card: the window heading, the names in ascending order (Master's rows were inserted as c,
  // a, b but must show as a, b, c), and the card ID every row must carry; Amex has no rows, so
  // both expected columns are empty.
  const struct {
    int card;
    const char* heading;
    Rows names;
    const char* cardId;
  } cards[] = {
      {kMaster, "Subscriptions with Master", {"a", "b", "c"}, "9"},
      {kVisa, "Subscriptions with Visa", {"Music", "News"}, "5"},
      {kAmex, "Subscriptions with Amex", {}, "7"},
  };
  for (const auto& [what, command] : commands) {
    for (const auto& c : cards) {
      SCOPED_TRACE(std::string(what) + ", " + c.heading);
      selectCard(c.card);
      EXPECT_TRUE(withSubscriptions(command, [&](Window& s) {
        EXPECT_EQ(Find<QLabel>(s, "cardNameLabel").text().toStdString(), c.heading);
        EXPECT_EQ(column(s, Column::Name), c.names);
        // Rows(n, id) builds n copies of the ID, e.g. {"9", "9", "9"} for Master: the hidden
        // CardId column still holds the card's ID for each row.
        EXPECT_EQ(column(s, Column::CardId), Rows(c.names.size(), c.cardId));
        EXPECT_TRUE(Find<SubscriptionGrid>(s, "subscriptionGrid").isColumnHidden(Column::CardId));
      }));
    }
  }
  // Nine openings (three commands times three cards) must show no dialog at all.
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

TEST_F(SubscriptionsTest, TheCommandsDoNothingOnTheOtherPages) {
  startWith(kCards);
  // Gives every other page one record, so each page has something selectable when the commands are
  // tried there.
  seed(
      "insert into WEB (NAME) values ('w'); insert into BANKACCOUNT (NAME, IBAN) values ('b', "
      "'DE1'); insert into PCOMPUTER (NAME, HOST) values ('p', 'h')");
  MainWindow& w = main();
  // The lists are refilled by hand because seed writes to the database without going through the
  // window.
  w.refillWebList();
  w.refillBankAccountList();
  w.refillComputerList();
  // A card stays selected the whole time, so only the current page can keep the commands from
  // opening the window.
  selectCard(kMaster);
  for (QWidget* page : {&Find<QWidget>(w, "webPage"), &Find<QWidget>(w, "bankAccountPage"),
                        &Find<QWidget>(w, "computerPage")}) {
    Find<QTabWidget>(w, "pageTabs").setCurrentWidget(page);
    for (const auto& command : std::vector<std::function<void()>>{
             [&w] { Find<QToolButton>(w, "subscriptionsButton").click(); },
             [&w] { Find<QAction>(w, "subscriptionsAction").trigger(); },
             [&w] { Find<QAction>(w, "subscriptionsContextAction").trigger(); },
         }) {
      // False means no SubscriptionsWindow appeared for this command on this page.
      EXPECT_FALSE(withSubscriptions(command, [](Window&) {}));
    }
  }
}

TEST_F(SubscriptionsTest, RowsTypedInAreStoredWithTheCardsIdAndCountedInTheCardList) {
  startWith(kCards);
  // Snapshot of the five seeded rows; compared at the end to show the new rows were only added and
  // nothing else changed.
  const Rows others = rows("select * from CARDSUBSCRIPTION order by ID");
  ASSERT_EQ(countCell(kAmex), "");

  // A started row that nothing was typed into is not kept.
  EXPECT_TRUE(openSubscriptions(kAmex, [](Window& s) {
    // Insert adds one blank row; a second Insert while that row is still blank adds nothing, so
    // the count stays at 1.
    QTest::keyClick(&Find<SubscriptionGrid>(s, "subscriptionGrid"), Qt::Key_Insert);
    EXPECT_EQ(Find<SubscriptionTable>(s, "subscriptions").rowCount(), 1);
    QTest::keyClick(&Find<SubscriptionGrid>(s, "subscriptionGrid"), Qt::Key_Insert);
    EXPECT_EQ(Find<SubscriptionTable>(s, "subscriptions").rowCount(), 1);
  }));
  // Still five rows: the blank row was dropped when the window closed, and the card's count cell
  // and mark are untouched.
  EXPECT_EQ(rows("select count(*) from CARDSUBSCRIPTION"), Rows{"5"});
  EXPECT_EQ(countCell(kAmex), "");
  EXPECT_FALSE(marked(kAmex));

  EXPECT_TRUE(openSubscriptions(kAmex, [this](Window& s) {
    QTest::keyClick(&Find<SubscriptionGrid>(s, "subscriptionGrid"), Qt::Key_Insert);
    QLineEdit* name = editCell(s, 0, Column::Name);
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Music"));
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::processEvents();  // Return commits through the event queue
    SubscriptionTable& table = Find<SubscriptionTable>(s, "subscriptions");
    // Writing through the model skips the editor; both texts are valid forms, and "1.2.2024"
    // (day.month.year) is stored as 2024-02-01.
    EXPECT_TRUE(
        table.setData(table.index(0, Column::Amount), QStringLiteral("12.5"), Qt::EditRole));
    EXPECT_TRUE(
        table.setData(table.index(0, Column::Date), QStringLiteral("1.2.2024"), Qt::EditRole));

    // Down on the last row starts the next one; the row left is written at once.
    QTest::keyClick(&Find<SubscriptionGrid>(s, "subscriptionGrid"), Qt::Key_Down);
    // The Down key from the last row added a second row.
    EXPECT_EQ(table.rowCount(), 2);
    // ID > 5 selects only new rows; 7 is Amex's card ID, though kAmex is row 0.
    EXPECT_EQ(rows("select CARDID, NAME from CARDSUBSCRIPTION where ID > 5"), Rows{"7|Music"});
    QLineEdit* second = editCell(s, 1, Column::Name);
    ASSERT_NE(second, nullptr);
    QTest::keyClicks(second, QStringLiteral("Films"));
    // Closed with the text still in the cell editor.
  }));
  // "Films" was still in an open editor at close and was saved anyway; columns never typed into
  // are NULL, which rows() renders as <NULL>.
  EXPECT_EQ(rows("select CARDID, NAME, AMOUNT, SUBDATE from CARDSUBSCRIPTION where ID > 5 "
                 "order by ID"),
            (Rows{"7|Music|12.5|2024-02-01", "7|Films|<NULL>|<NULL>"}));
  // The five seeded rows are unchanged.
  EXPECT_EQ(rows("select * from CARDSUBSCRIPTION where ID <= 5 order by ID"), others);
  // Amex's count and mark follow the two new rows; Master and Visa keep their counts of 3 and 2.
  EXPECT_EQ(countCell(kAmex), "2");
  EXPECT_TRUE(marked(kAmex));
  EXPECT_EQ(countCell(kMaster), "3");
  EXPECT_EQ(countCell(kVisa), "2");
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

// Another program deletes the card while its window is open: the row typed
// there cannot be kept, the window says so once and closes rather than refusing
// to, and no other card of the refilled list takes its count.
TEST_F(SubscriptionsTest, ARowTypedForACardDeletedMeanwhileIsRefusedOnceAndTheWindowCloses) {
  startWith(kCards);
  EXPECT_TRUE(openSubscriptions(kAmex, [this](Window& s) {
    QTest::keyClick(&Find<SubscriptionGrid>(s, "subscriptionGrid"), Qt::Key_Insert);
    QLineEdit* name = editCell(s, 0, Column::Name);
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("Music"));
    // A second connection, opened with the session's passphrase, deletes Amex (ID 7) outside the
    // window while the "Music" text is still in its editor.
    db::Connection other;
    other.open(databasePath(), session().passphrase());
    other.exec(QStringLiteral("delete from CREDITCARD where ID = 7"));
    // Waits until the main window's card list has dropped the deleted card, from three rows to
    // two.
    EXPECT_EVENTUALLY_EQ(Find<RecordGrid>(main(), "cardList").records().rowCount(), 2);
  }));
  // Exactly one message even though the window then closed with the typed row pending.
  ASSERT_EQ(dialogs_.shown.size(), 1u) << dialogs_.texts().join(u'|').toStdString();
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
  EXPECT_EQ(dialogs_.shown[0].text.toStdString(),
            "This card was deleted meanwhile: its subscriptions cannot be saved.");
  // Nothing was stored for the deleted card's ID.
  EXPECT_EQ(rows("select count(*) from CARDSUBSCRIPTION where CARDID = 7"), Rows{"0"});
  // Master and Visa, now the first two rows.
  EXPECT_EQ(countCell(0), "3");
  // Visa, now row 1, keeps its own count of 2 rather than taking a count from the deleted card.
  EXPECT_EQ(countCell(1), "2");
}

TEST_F(SubscriptionsTest, DeleteAndDeleteAllAskFirstAndTouchOnlyThisCard) {
  startWith(kCards);
  // Visa's rows, kept to show that deleting Master's rows never reaches them.
  const Rows visa = rows("select * from CARDSUBSCRIPTION where CARDID = 5 order by ID");
  EXPECT_TRUE(openSubscriptions(kMaster, [&](Window& s) {
    // Row 1 in name order is b; any column of that row makes it the target of Delete.
    Find<SubscriptionGrid>(s, "subscriptionGrid")
        .setCurrentIndex(Find<SubscriptionTable>(s, "subscriptions").index(1, Column::Plan));  // b
    for (QPushButton* button :
         {&Find<QPushButton>(s, "deleteButton"), &Find<QPushButton>(s, "deleteAllButton")}) {
      // Cleared on each pass so that each button's single confirmation is counted on its own.
      dialogs_.clear();
      // A "no" answer: the table and the database must still hold all three of Master's rows.
      dialogs_.confirmAnswers = {false};
      QTest::mouseClick(button, Qt::LeftButton);
      ASSERT_EQ(dialogs_.shown.size(), 1u);
      EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Confirm);
      EXPECT_EQ(dialogs_.shown[0].text.toStdString(), "Are you sure?");
      EXPECT_EQ(column(s, Column::Name), (Rows{"a", "b", "c"}));
      EXPECT_EQ(rows("select count(*) from CARDSUBSCRIPTION where CARDID = 9"), Rows{"3"});
    }

    dialogs_.confirmAnswers = {true};
    // With "yes", only the current row b goes, from the table and the database at once, before the
    // window closes.
    QTest::mouseClick(&Find<QPushButton>(s, "deleteButton"), Qt::LeftButton);
    EXPECT_EQ(column(s, Column::Name), (Rows{"a", "c"}));
    EXPECT_EQ(rows("select NAME from CARDSUBSCRIPTION where CARDID = 9 order by NAME"),
              (Rows{"a", "c"}));

    dialogs_.confirmAnswers = {true};
    // Delete All with "yes" empties the table; the database check after closing confirms the rows
    // are gone.
    QTest::mouseClick(&Find<QPushButton>(s, "deleteAllButton"), Qt::LeftButton);
    EXPECT_EQ(Find<SubscriptionTable>(s, "subscriptions").rowCount(), 0);
  }));
  EXPECT_EQ(rows("select count(*) from CARDSUBSCRIPTION where CARDID = 9"), Rows{"0"});
  EXPECT_EQ(rows("select * from CARDSUBSCRIPTION where CARDID = 5 order by ID"), visa);
  // With no rows left, Master's count cell goes back to empty and the card is no longer marked.
  EXPECT_EQ(countCell(kMaster), "");
  EXPECT_FALSE(marked(kMaster));
  EXPECT_EQ(countCell(kVisa), "2");
}

TEST_F(SubscriptionsTest, OnAnEmptyListNothingIsDeletedViewedBrowsedOrAsked) {
  startWith(kCards);
  const Rows before = rows("select * from CARDSUBSCRIPTION order by ID");
  EXPECT_TRUE(openSubscriptions(kAmex, [&](Window& s) {
    // Two "yes" answers are queued; had either button asked, the dialog would be recorded, so the
    // empty dialogs_.shown at the end proves neither asked.
    dialogs_.confirmAnswers = {true, true};
    QTest::mouseClick(&Find<QPushButton>(s, "deleteButton"), Qt::LeftButton);
    QTest::mouseClick(&Find<QPushButton>(s, "deleteAllButton"), Qt::LeftButton);
    for (QAction* action :
         {&Find<QAction>(s, "viewItemAction"), &Find<QAction>(s, "viewItemContextAction"),
          &Find<QAction>(s, "browseAction"), &Find<QAction>(s, "browseContextAction")}) {
      // nullopt means no ItemViewer opened for this action on the empty table.
      EXPECT_EQ(viewed([action] { action->trigger(); }), std::nullopt)
          << action->text().toStdString();
    }
  }));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
  // No browse action ran xdg-open.
  EXPECT_FALSE(opener_.ran());
  EXPECT_EQ(rows("select * from CARDSUBSCRIPTION order by ID"), before);
}

TEST_F(SubscriptionsTest, AmountsAndDatesAreShownGroupedAndEditedPlain) {
  startWith(kCards);
  EXPECT_TRUE(openSubscriptions(kVisa, [](Window& s) {
    const SubscriptionTable& table = Find<SubscriptionTable>(s, "subscriptions");
    const auto shown = [&](int column) {
      return table.index(0, column).data(Qt::DisplayRole).toString().toStdString();
    };
    EXPECT_EQ(shown(Column::Amount), "1\u00A0234.50");
    EXPECT_EQ(shown(Column::Date), "01.02.2024");

    // For each cell: the editor's starting text (plain, without grouping), the text typed, and the
    // display after committing.
    const struct {
      Column column;
      const char* edited;
      const char* typed;
      const char* shownAfter;
    } cells[] = {
        {Column::Amount, "1234.50", "99.5", "99.50"},
        {Column::Date, "01.02.2024", "3.4.2025", "03.04.2025"},
    };
    for (const auto& c : cells) {
      QLineEdit* editor = editCell(s, 0, c.column);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->text().toStdString(), c.edited);
      // Cleared first so the typed text replaces the starting text instead of adding to it.
      editor->clear();
      QTest::keyClicks(editor, QString::fromLatin1(c.typed));
      QTest::keyClick(editor, Qt::Key_Return);
      QCoreApplication::processEvents();  // Return commits through the event queue
      EXPECT_EQ(shown(c.column), c.shownAfter);
    }
  }));
  // typeof shows the amount is stored as a number (real 99.5), not as text; the date is stored as
  // 2025-04-03.
  EXPECT_EQ(rows("select AMOUNT, typeof(AMOUNT), SUBDATE from CARDSUBSCRIPTION where ID = 2"),
            Rows{"99.5|real|2025-04-03"});
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

// One message per attempt, the typed text kept in the cell, whichever way the
// user tries to leave it; on a real screen the message box takes the focus
// from the cell editor, which the scripted box does here as well.
TEST_F(SubscriptionsTest, ABadAmountOrDateIsRefusedOnceAndTheCellStaysInEditing) {
  startWith(kCards);
  const Rows before = rows("select * from CARDSUBSCRIPTION order by ID");
  EXPECT_TRUE(openSubscriptions(kVisa, [this](Window& s) {
    SubscriptionTable& table = Find<SubscriptionTable>(s, "subscriptions");
    // Runs while each scripted message is up; moving the focus away, as a real message box does,
    // tests that the focus comes back to the cell editor.
    dialogs_.whileShown = [&s] { Find<QPushButton>(s, "deleteAllButton").setFocus(); };
    const struct {
      Column column;
      const char* typed;
    } cases[] = {{Column::Amount, "12,50"},
                 {Column::Amount, "1 234.50"},
                 {Column::Date, "31.02.2024"},
                 {Column::Date, "2024-02-01"}};
    // A cell of the other row (News), used as the target for the mouse click.
    const QModelIndex otherRow = table.index(1, Column::Name);
    // Six ways to try to leave the editor; each one must produce exactly one error and leave
    // editing as it was.
    const std::vector<std::pair<const char*, std::function<void(QLineEdit*)>>> leaves{
        {"Return", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }},
        {"Tab", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }},
        {"Down", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Down); }},
        {"click on another row",
         [&s, otherRow](QLineEdit*) {
           QTest::mouseClick(
               Find<SubscriptionGrid>(s, "subscriptionGrid").viewport(), Qt::LeftButton, {},
               Find<SubscriptionGrid>(s, "subscriptionGrid").visualRect(otherRow).center());
         }},
        {"Insert a new row", [&s](QLineEdit*) { Find<QPushButton>(s, "addButton").click(); }},
        {"close the window", [&s](QLineEdit*) { s.close(); }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      const QModelIndex cell = table.index(0, c.column);
      const std::string shown = cell.data().toString().toStdString();
      // The model itself refuses every one of these texts, before any editor is involved.
      EXPECT_FALSE(table.setData(cell, QString::fromLatin1(c.typed), Qt::EditRole));

      for (const auto& [how, leave] : leaves) {
        SCOPED_TRACE(how);
        QLineEdit* editor = editCell(s, 0, c.column);
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        // Cleared after typing, so only messages caused by the attempt to leave are counted.
        dialogs_.clear();
        leave(editor);
        // Return commits through the event queue, and the focus goes back
        // through it after that.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs_.shown.size(), 1u) << dialogs_.texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Error);
        EXPECT_TRUE(dialogs_.shown[0].text.contains(QString::fromLatin1(c.typed)))
            << dialogs_.shown[0].text.toStdString();
        EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid").indexWidget(cell), editor)
            << "the cell stays in editing";
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->hasFocus()) << "back in the cell once the message is gone";
        EXPECT_EQ(editor->text().toStdString(), c.typed);
        EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid").currentIndex(), cell)
            << "no other cell taken";
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(table.rowCount(), 2);
        // Escape drops the typed text, and the cell shows its old display text again.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(cell.data().toString().toStdString(), shown);
      }
    }
    // No message is expected from here on, so the focus hook is removed.
    dialogs_.whileShown = nullptr;
    // No half-entered row is left to be written when the window closes.
    EXPECT_FALSE(table.hasPendingRow());
  }));
  // Twenty-four refused attempts (four texts times six ways) leave the database unchanged.
  EXPECT_EQ(rows("select * from CARDSUBSCRIPTION order by ID"), before);
}

// Typed keys go to the current cell: never to another row that the view's
// type-ahead search would jump to (typing "10.99" once set the first row's
// amount to 0.99).
TEST_F(SubscriptionsTest, TypingEditsTheCurrentCellAndNeverAnotherRow) {
  startWith(kCards);
  EXPECT_TRUE(openSubscriptions(kVisa, [](Window& s) {
    const SubscriptionTable& table = Find<SubscriptionTable>(s, "subscriptions");
    // News's amount cell, which starts out NULL.
    const QModelIndex news = table.index(1, Column::Amount);
    ASSERT_NE(editCell(s, 1, Column::Amount), nullptr);
    Find<SubscriptionGrid>(s, "subscriptionGrid")
        .setFocus();  // the cell is open, but the grid holds the focus
    // The keys go to the grid, not to the editor; they must all reach News's open editor, with the
    // current index staying on that cell.
    QTest::keyClicks(&Find<SubscriptionGrid>(s, "subscriptionGrid"), QStringLiteral("10.99"));
    EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid").currentIndex(), news);
    QLineEdit* editor =
        qobject_cast<QLineEdit*>(Find<SubscriptionGrid>(s, "subscriptionGrid").indexWidget(news));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("10.99"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Commits 10.99 to News before the next check.
    QCoreApplication::processEvents();

    // Not in editing: a key starts editing the current cell, or does nothing.
    const QModelIndex music = table.index(0, Column::Plan);
    Find<SubscriptionGrid>(s, "subscriptionGrid").setCurrentIndex(music);
    Find<SubscriptionGrid>(s, "subscriptionGrid").setFocus();
    // "N" matches "News", but the current index must stay on Music's Plan cell.
    QTest::keyClicks(&Find<SubscriptionGrid>(s, "subscriptionGrid"), QStringLiteral("N"));
    EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid").currentIndex(), music);
  }));
  // Music's amount stays 1234.5, and only News gets 10.99.
  EXPECT_EQ(rows("select NAME, AMOUNT from CARDSUBSCRIPTION where CARDID = 5 order by ID"),
            (Rows{"Music|1234.5", "News|10.99"}));
}

// The Pass column shows no password, in the cell or in its editor, until Show
// Passwords is down; each opening starts masked again.
TEST_F(SubscriptionsTest, PasswordsAreMaskedUntilShown) {
  startWith(kCards);
  // Two openings: Show Passwords is checked during the first, and the second must still start
  // unchecked and masked.
  for (int opening = 0; opening < 2; ++opening) {
    EXPECT_TRUE(openSubscriptions(kVisa, [](Window& s) {
      const QModelIndex music = Find<SubscriptionTable>(s, "subscriptions").index(0, Column::Pass);
      const QModelIndex news = Find<SubscriptionTable>(s, "subscriptions").index(1, Column::Pass);
      EXPECT_FALSE(Find<QPushButton>(s, "showPasswordsButton").isChecked());
      // shownText is the painted text: eight bullets (U+2022), whatever the password's length
      // ("pw" has two characters).
      EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid").shownText(music),
                QString(8, QChar(0x2022)));
      EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid").shownText(news),
                QString());  // nothing to hide
      // The User column is never masked.
      EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid")
                    .shownText(Find<SubscriptionTable>(s, "subscriptions").index(0, Column::User)),
                QStringLiteral("ann"));
      QLineEdit* editor = editCell(s, 0, Column::Pass);
      ASSERT_NE(editor, nullptr);
      // The editor hides the password too while the button is up.
      EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
      QTest::keyClick(editor, Qt::Key_Escape);

      // Once toggled, both the cell and its editor show the password plainly.
      QTest::mouseClick(&Find<QPushButton>(s, "showPasswordsButton"), Qt::LeftButton);
      EXPECT_EQ(Find<SubscriptionGrid>(s, "subscriptionGrid").shownText(music),
                QStringLiteral("pw"));
      editor = editCell(s, 0, Column::Pass);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->echoMode(), QLineEdit::Normal);
      QTest::keyClick(editor, Qt::Key_Escape);
    }));
  }
}

// A cell written only when its text changed: an amount's two-decimal editing
// form and a text longer than the input limit go back unchanged; cells never
// typed into stay NULL.
TEST_F(SubscriptionsTest, CellsLeftAsTheyWereAreNotRewritten) {
  // 250 characters, past the input limit named in the comment above; the editor must still show
  // the whole name, and leaving it must not cut it down.
  const std::string longName(250, 'n');
  startWith(kCards);
  // Three decimals, so the amount's two-decimal editing form differs from the stored 9.999, and
  // writing it back would change the value.
  seed(QString::fromStdString("update CARDSUBSCRIPTION set AMOUNT = 9.999, NAME = '" + longName +
                              "' where ID = 5"));
  const Rows before = rows("select * from CARDSUBSCRIPTION order by ID");
  EXPECT_TRUE(openSubscriptions(kVisa, [&](Window& s) {
    // Return without typing commits each editor's text as it was; News's Plan and Date are NULL
    // and must stay NULL.
    for (const Column column : {Column::Amount, Column::Name, Column::Plan, Column::Date}) {
      QLineEdit* editor = editCell(s, 1, column);
      ASSERT_NE(editor, nullptr);
      if (column == Column::Name) {
        EXPECT_EQ(editor->text().toStdString(), longName);
      }
      QTest::keyClick(editor, Qt::Key_Return);
      QCoreApplication::processEvents();
    }
    EXPECT_FALSE(Find<SubscriptionTable>(s, "subscriptions").hasPendingRow());
  }));
  // The whole table is unchanged, byte for byte.
  EXPECT_EQ(rows("select * from CARDSUBSCRIPTION order by ID"), before);

  EXPECT_TRUE(openSubscriptions(kAmex, [](Window& s) {
    // Add puts a new row in Amex's empty table and opens its name cell.
    QTest::mouseClick(&Find<QPushButton>(s, "addButton"), Qt::LeftButton);
    QLineEdit* name = qobject_cast<QLineEdit*>(
        Find<SubscriptionGrid>(s, "subscriptionGrid")
            .indexWidget(Find<SubscriptionGrid>(s, "subscriptionGrid").currentIndex()));
    ASSERT_NE(name, nullptr) << "Add opens the new row's name";
    QTest::keyClicks(name, QStringLiteral("Films"));
  }));
  // New ID 6 for card 7 with only NAME set; all eight other data columns are NULL.
  EXPECT_EQ(rows("select * from CARDSUBSCRIPTION where CARDID = 7"),
            (Rows{"6|7|Films|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>"}));
}

// An empty list can be started with the mouse; a new row on a long list is
// scrolled into view; every column shows its whole header and fits the window.
TEST_F(SubscriptionsTest, NewRowsAreReachableAndVisibleAndColumnsFitTheirHeaders) {
  startWith(kCards);
  // Forty more rows for Master (card ID 9), named s00 to s39 with two-digit padding, so its list
  // is long.
  for (int i = 0; i < 40; ++i) {
    seed(QStringLiteral("insert into CARDSUBSCRIPTION (CARDID, NAME, AMOUNT) values (9, 's%1', %1)")
             .arg(i, 2, 10, QLatin1Char('0')));
  }
  EXPECT_TRUE(openSubscriptions(kAmex, [](Window& s) {
    // Amex's table is empty, with no row to click, so the Add button must be visible to start one
    // with the mouse.
    ASSERT_EQ(Find<SubscriptionTable>(s, "subscriptions").rowCount(), 0);
    EXPECT_TRUE(Find<QPushButton>(s, "addButton").isVisible());
    QTest::mouseClick(&Find<QPushButton>(s, "addButton"), Qt::LeftButton);
    EXPECT_EQ(Find<SubscriptionTable>(s, "subscriptions").rowCount(), 1);
    EXPECT_NE(Find<SubscriptionGrid>(s, "subscriptionGrid")
                  .indexWidget(Find<SubscriptionGrid>(s, "subscriptionGrid").currentIndex()),
              nullptr)
        << "the new row's name is open";

    const QHeaderView& header = *Find<SubscriptionGrid>(s, "subscriptionGrid").horizontalHeader();
    // Only columns from Name up to Count are checked; columns before Name are skipped.
    for (int column = Column::Name; column < Column::Count; ++column) {
      SCOPED_TRACE(column);
      EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column)) << "header cut";
    }
    // The right edge of the Comment column must lie inside the viewport.
    EXPECT_LE(header.sectionViewportPosition(Column::Comment) + header.sectionSize(Column::Comment),
              Find<SubscriptionGrid>(s, "subscriptionGrid").viewport()->width())
        << "the notes column lies off-screen";
  }));
  EXPECT_TRUE(openSubscriptions(kMaster, [](Window& s) {
    // Insert on Master's 43 rows (3 seeded plus 40) makes the new last row current.
    QTest::keyClick(&Find<SubscriptionGrid>(s, "subscriptionGrid"), Qt::Key_Insert);
    const QModelIndex added = Find<SubscriptionGrid>(s, "subscriptionGrid").currentIndex();
    EXPECT_EQ(added.row(), Find<SubscriptionTable>(s, "subscriptions").rowCount() - 1);
    // visualRect lies inside the viewport only when the new row has been scrolled into view.
    EXPECT_TRUE(Find<SubscriptionGrid>(s, "subscriptionGrid")
                    .viewport()
                    ->rect()
                    .contains(Find<SubscriptionGrid>(s, "subscriptionGrid").visualRect(added)))
        << "the new row is out of view";
  }));
}

// Texts typed into an empty table are shown whole at once: the cell's text
// with the delegate's margins fits its column, and a date fits while edited.
TEST_F(SubscriptionsTest, ColumnsFitTheTextsTypedIntoAnEmptyTable) {
  startWith(kCards);
  EXPECT_TRUE(openSubscriptions(kAmex, [](Window& s) {
    ASSERT_EQ(Find<SubscriptionTable>(s, "subscriptions").rowCount(), 0);
    QTest::mouseClick(&Find<QPushButton>(s, "addButton"), Qt::LeftButton);
    const struct {
      Column column;
      const char* typed;
    } cells[] = {
        {Column::Name, "Music"},
        {Column::Amount, "1234567.5"},
        {Column::Currency, "EUR"},
        {Column::Date, "20.02.2024"},
    };
    // Twice the style's horizontal focus-frame margin plus one pixel, one margin for each side of
    // the cell text; a margin of 2 gives 6 pixels.
    const int cellMargins = 2 * (Find<SubscriptionGrid>(s, "subscriptionGrid")
                                     .style()
                                     ->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                   &Find<SubscriptionGrid>(s, "subscriptionGrid")) +
                                 1);
    // Each text is typed and committed, then its column must hold the displayed text plus margins;
    // the display can be longer than the input ("1234567.5" shows with grouping and two decimals).
    for (const auto& c : cells) {
      SCOPED_TRACE(c.typed);
      // Add opened the name already.
      QLineEdit* editor =
          c.column == Column::Name
              ? qobject_cast<QLineEdit*>(
                    Find<SubscriptionGrid>(s, "subscriptionGrid")
                        .indexWidget(Find<SubscriptionGrid>(s, "subscriptionGrid").currentIndex()))
              : editCell(s, 0, c.column);
      ASSERT_NE(editor, nullptr);
      QTest::keyClicks(editor, QString::fromLatin1(c.typed));
      QTest::keyClick(editor, Qt::Key_Return);
      QCoreApplication::processEvents();  // Return commits through the event queue
      const QModelIndex cell = Find<SubscriptionTable>(s, "subscriptions").index(0, c.column);
      const QString shown = Find<SubscriptionGrid>(s, "subscriptionGrid").shownText(cell);
      ASSERT_FALSE(shown.isEmpty());
      EXPECT_GE(
          Find<SubscriptionGrid>(s, "subscriptionGrid").columnWidth(c.column),
          Find<SubscriptionGrid>(s, "subscriptionGrid").fontMetrics().horizontalAdvance(shown) +
              cellMargins)
          << shown.toStdString() << " is cut";
    }

    // The cell editor shows the whole date: from its first character to its
    // last the cursor travels the date's full width, without scrolling.
    QLineEdit* date = editCell(s, 0, Column::Date);
    ASSERT_NE(date, nullptr);
    const auto cursorX = [date] {
      date->repaint();  // a line edit scrolls its text when it paints
      return date->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    // The cursor is moved from the first character to the last; a difference at least the text's
    // width minus one pixel for rounding means nothing scrolled.
    date->setCursorPosition(0);
    const int start = cursorX();
    date->end(false);
    EXPECT_GE(cursorX() - start, date->fontMetrics().horizontalAdvance(date->text()) - 1)
        << date->text().toStdString() << " scrolls in a cell " << date->width() << " wide";
    QTest::keyClick(date, Qt::Key_Escape);
  }));
  // The committed values are stored with the amount as a number and the date as 2024-02-20.
  EXPECT_EQ(rows("select NAME, AMOUNT, CURRENCY, SUBDATE from CARDSUBSCRIPTION where CARDID = 7"),
            Rows{"Music|1234567.5|EUR|2024-02-20"});
}

TEST_F(SubscriptionsTest, ViewShowsTheSubscriptionAsTextAndBrowseOpensItsAddress) {
  startWith(kCards);
  // The viewer's text: a heading line, a blank line, then one "label: value" line per field, with
  // the amount and date in their display forms.
  const std::string music =
      "Tresoria Subscription Item: \n\nCard name: Visa\nName: Music\nPlan: Family\n"
      "Url: https://music.example.com\nAMOUNT: 1\u00A0234.50\nCurrency: EUR\n"
      "Date: 01.02.2024\nUser: ann\nPassword: pw\nNotes: n";
  // News's NULL cells leave every value after its label empty.
  const std::string news =
      "Tresoria Subscription Item: \n\nCard name: Visa\nName: News\nPlan: \nUrl: \nAMOUNT: \n"
      "Currency: \nDate: \nUser: \nPassword: \nNotes: ";
  EXPECT_TRUE(openSubscriptions(kVisa, [&](Window& s) {
    const auto select = [&s](int row) {
      Find<SubscriptionGrid>(s, "subscriptionGrid")
          .setCurrentIndex(Find<SubscriptionTable>(s, "subscriptions").index(row, Column::Name));
    };
    select(0);
    EXPECT_EQ(viewed([&s] { Find<QAction>(s, "viewItemAction").trigger(); }), music);
    EXPECT_EQ(viewed([&s] { Find<QAction>(s, "viewItemContextAction").trigger(); }), music);
    select(1);
    EXPECT_EQ(viewed([&s] { Find<QAction>(s, "viewItemAction").trigger(); }), news);
    // News has no address, so Browse must run nothing.
    Find<QAction>(s, "browseAction").trigger();
    EXPECT_EQ(StandInTool::running(), 0) << "a row without address opens nothing";

    select(0);
    for (QAction* browse :
         {&Find<QAction>(s, "browseAction"), &Find<QAction>(s, "browseContextAction")}) {
      // Reset before each action, so each action's own run and arguments are checked.
      opener_.reset();
      browse->trigger();
      // The user and password go into the address as its user part, before the host.
      EXPECT_EVENTUALLY_EQ(opener_.arguments(), QStringList{"https://ann:pw@music.example.com"});
    }
  }));
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

// Another path deletes row a and moves rows b and c to Visa while Master's
// rows are shown: changing and deleting them here must reach neither Visa nor
// a crash.
TEST_F(SubscriptionsTest, RowsGoneMeanwhileAreNeverWrittenToAnotherCard) {
  startWith(kCards);
  Rows visa;
  const auto visaNow = [this] {
    return rows("select * from CARDSUBSCRIPTION where CARDID = 5 order by ID");
  };
  EXPECT_TRUE(openSubscriptions(kMaster, [&](Window& s) {
    // Changes the database behind the open window: a (ID 3) is deleted, and c (ID 1) and b (ID 4)
    // move to Visa (ID 5), while the window still lists a, b, c.
    seed(
        "delete from CARDSUBSCRIPTION where ID = 3;"
        "update CARDSUBSCRIPTION set CARDID = 5 where ID in (1, 4)");
    // Visa's rows after the move, now including b and c; every later check compares against this.
    visa = visaNow();
    SubscriptionTable& table = Find<SubscriptionTable>(s, "subscriptions");
    // Makes the row's Plan cell current and changes it through the model; the row is written when
    // the current row changes or the window closes.
    const auto type = [&](int row) {
      Find<SubscriptionGrid>(s, "subscriptionGrid").setCurrentIndex(table.index(row, Column::Plan));
      EXPECT_TRUE(
          table.setData(table.index(row, Column::Plan), QStringLiteral("typed"), Qt::EditRole));
    };

    type(0);  // a
    // Leaving a posts the change to a row that no longer exists, which must not reach Visa.
    Find<SubscriptionGrid>(s, "subscriptionGrid")
        .setCurrentIndex(table.index(1, Column::Plan));  // b; a is posted
    EXPECT_EQ(visaNow(), visa);
    dialogs_.confirmAnswers = {true};
    // Deleting b, whose ID now belongs to Visa, must not remove Visa's row.
    QTest::mouseClick(&Find<QPushButton>(s, "deleteButton"), Qt::LeftButton);
    EXPECT_EQ(visaNow(), visa);
    ASSERT_EQ(column(s, Column::Name), (Rows{"a", "c"}));
    // After the delete, row 1 is c, whose ID now belongs to Visa; its change must not reach Visa
    // either.
    type(1);  // c, posted on close
  }));
  EXPECT_EQ(visaNow(), visa);
  // Master's count cell must match the rows that actually carry CARDID 9, however many remain.
  EXPECT_EQ(countCell(kMaster),
            rows("select count(*) from CARDSUBSCRIPTION where CARDID = 9").front());
}

}  // namespace
}  // namespace tresoria::test
