// Viewing and deleting the selected record from the main window.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "client/ItemViewer.h"
#include "client/core/ItemText.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tresoria::test {
namespace {

// Rows and texts are compared as UTF-8 strings, so failures print readably.
using Rows = std::vector<std::string>;

constexpr RecordKind kKinds[] = {RecordKind::Web, RecordKind::Card, RecordKind::BankAccount,
                                 RecordKind::Computer};

// Per-kind facts the tests check: the table that holds the record, the start of its tab caption,
// and the child tables whose rows must leave with it.
struct ExpectedTables {
  const char* table;
  const char* captionPrefix;
  // Child rows of the record `ID`, as a condition on their table.
  std::vector<std::pair<const char*, const char*>> children;
};

// Web falls out of the switch to the final return, as does any value the switch does not return
// for, so such a kind gets the WEB tables with no children.
ExpectedTables ExpectedTablesOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::Card:
      // The %1 is filled in with a record ID later, so for record 1 this becomes "CARDID = 1" and
      // covers both 'b-music' and 'b-films'.
      return {"CREDITCARD", "Card - ", {{"CARDSUBSCRIPTION", "CARDID = %1"}}};
    case RecordKind::BankAccount:
      return {"BANKACCOUNT", "Bank account - ", {}};
    case RecordKind::Computer:
      // Computer has two child tables, and both are keyed by RID, not by the parent's name for the
      // column.
      return {"PCOMPUTER",
              "Computer - ",
              {{"COMPUTERIP", "RID = %1"}, {"COMPUTERPASSWORD", "RID = %1"}}};
    case RecordKind::Web:
      break;
  }
  return {"WEB", "Account - ", {}};
}

// Parents and children together, so everything() sees a stray delete or a missed child in any
// table.
constexpr const char* kAllTables[] = {"WEB",       "CREDITCARD", "CARDSUBSCRIPTION", "BANKACCOUNT",
                                      "PCOMPUTER", "COMPUTERIP", "COMPUTERPASSWORD"};

// Two records of every kind, ID 1 named "B" and ID 2 named "A", so ID 1 is the
// second row of each list. Children of both use the same numbers as parents
// of the other kinds, so a delete through the wrong table shows.
constexpr std::initializer_list<const char*> kTwoOfEach = {
    "insert into WEB (ID, NAME, URL, USER, PASS) values (1, 'B', 'b.org', 'bob', 'pw'), "
    "(2, 'A', 'a.org', 'ann', 'pw2')",
    "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (1, 'B', 'Visa', '4111'), "
    "(2, 'A', 'Visa', '4222')",
    "insert into BANKACCOUNT (ID, NAME, IBAN, AMOUNT) values (1, 'B', 'DE1', 1234567.5), "
    "(2, 'A', 'DE2', NULL)",
    "insert into PCOMPUTER (ID, NAME, HOST) values (1, 'B', 'b.lan'), (2, 'A', 'a.lan')",
    "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'b-music'), (2, 'a-music'), "
    "(1, 'b-films')",
    "insert into COMPUTERIP (RID, NAME, IP) values (1, 'b-eth', '10.0.0.1'), "
    "(2, 'a-eth', '10.0.0.2'), (1, 'b-wlan', '10.0.0.3')",
    "insert into COMPUTERPASSWORD (RID, NAME, user, pass) values (2, 'a-admin', 'r', 'p'), "
    "(1, 'b-admin', 'r', 'p')",
};

class ItemActionsTest : public ClientHarness {
 protected:
  // The view and delete commands act on the current index. Row 1 with the names "A" and "B" is
  // record 1, because names() shows the list in the order A, B.
  void selectRow(RecordKind kind, int row) {
    RecordGrid& grid = main().gridOf(kind);
    grid.setCurrentIndex(grid.model()->index(row, 1));
  }

  // Runs `trigger`; returns the class of the modal window it opened (closed
  // again at once) and, for the viewer, the text it showed.
  std::pair<std::string, std::string> openedBy(const std::function<void()>& trigger) {
    // Both strings stay empty when no modal window opens. The empty-list test relies on an empty
    // class name to mean "nothing opened".
    std::pair<std::string, std::string> opened;
    // The handler is set up before trigger() runs so that it is ready when the trigger opens a
    // modal window. If none is active, it leaves the pair untouched.
    whenModal([&opened] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) {
        return;
      }
      // The class name includes the namespace, which is why the view test expects
      // "tresoria::ItemViewer".
      opened.first = modal->metaObject()->className();
      if (auto* view = qobject_cast<ItemViewer*>(modal)) {
        // The raw text keeps no-break spaces, which the plain text turns into spaces.
        opened.second = Find<QPlainTextEdit>(*view, "textView")
                            .document()
                            ->toRawText()
                            .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                            .toStdString();
        // The viewer is closed with its own button. Any other modal window, or a viewer that stays
        // open, is closed by the check below, so the next trigger starts with no modal window.
        QTest::mouseClick(&Find<QToolButton>(*view, "closeButton"), Qt::LeftButton);
      }
      if (modal->isVisible()) {
        modal->close();
      }
    });
    trigger();
    // Lets events queued by the closing window run before the caller compares the result.
    QCoreApplication::processEvents();
    return opened;
  }

  // Every row of every table, IDs included, except the rows `excluded` picks
  // out as (table, condition).
  Rows everything(const std::vector<std::pair<QString, QString>>& excluded = {}) {
    // Each row becomes "TABLE|col|col…". For example, the first WEB row starts with "WEB|1|B|".
    // The table name in front keeps equal values from different tables apart.
    Rows all;
    for (const char* table : kAllTables) {
      QString sql = QStringLiteral("select '%1', * from %1").arg(QLatin1String(table));
      for (const auto& [t, condition] : excluded) {
        if (t == QLatin1String(table)) {
          // The condition is negated, so with "ID = 1" only rows other than record 1 are kept.
          sql += QStringLiteral(" where not (%1)").arg(condition);
        }
      }
      // A fixed order makes two dumps of unchanged tables equal element by element, so whole
      // snapshots can be compared with EXPECT_EQ.
      db::Statement query(db(), sql + QStringLiteral(" order by ID"));
      while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.columnCount(); ++i) {
          // NULL gets its own marker so it cannot match an empty string, as with the second bank
          // account's AMOUNT.
          values << (query.isNull(i) ? QStringLiteral("<NULL>") : query.text(i));
        }
        all.push_back(values.join(QLatin1Char('|')).toStdString());
      }
    }
    return all;
  }

  // The delete test expects the caption to end in the number of records left, for example "Card -
  // 1" after one of two is deleted.
  QString caption(RecordKind kind) {
    return Find<QTabWidget>(main(), "pageTabs")
        .tabText(Find<QTabWidget>(main(), "pageTabs").indexOf(&main().pageOf(kind)));
  }

  // Reads column 1 of the grid's records row by row, giving the names in list order, for example
  // {"A", "B"} for the fixture.
  Rows names(RecordKind kind) {
    const RecordGrid& grid = main().gridOf(kind);
    Rows texts;
    for (int row = 0; row < grid.records().rowCount(); ++row) {
      texts.push_back(grid.records().cell(row, 1).toStdString());
    }
    return texts;
  }
};

TEST_F(ItemActionsTest, EveryViewCommandShowsTheTextOfTheSelectedRecord) {
  startWith(kTwoOfEach);
  MainWindow& w = main();
  // The four ways to view the current record. Only the double-click needs the kind, to find its
  // grid.
  const std::vector<std::pair<const char*, std::function<void(RecordKind)>>> commands{
      {"toolbar",
       [&w](RecordKind) {
         QTest::mouseClick(&Find<QToolButton>(w, "viewButton"), Qt::LeftButton);
       }},
      {"menu", [&w](RecordKind) { Find<QAction>(w, "viewItemAction").trigger(); }},
      {"context menu", [&w](RecordKind) { Find<QAction>(w, "viewItemContextAction").trigger(); }},
      {"double-click",
       [&w](RecordKind kind) {
         RecordGrid& grid = w.gridOf(kind);
         // Aims at column 2 of row 1, which is record 1. The click before the double-click moves
         // the current index there from row 0.
         const QPoint at = grid.visualRect(grid.model()->index(1, 2)).center();
         QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
       }},
  };
  for (const RecordKind kind : kKinds) {
    showPage(kind);
    // Record 1 ("B") is the second row; the double-click picks it itself.
    const std::string expected = ItemTextForViewOrMail(db(), kind, 1, false).toStdString();
    // Guards the comparison itself: without this, a wrong record on both sides would still pass.
    ASSERT_NE(expected.find("Name: B\n"), std::string::npos);
    for (const auto& [what, view] : commands) {
      SCOPED_TRACE(std::string(ExpectedTablesOf(kind).table) + " " + what);
      // The double-click starts from row 0, so only its own click can make record 1 current.
      selectRow(kind, what == std::string("double-click") ? 0 : 1);
      // The init-capture names `view` explicitly, because a structured binding cannot be captured
      // implicitly before C++20.
      const auto [window, text] = openedBy([&, &view = view] { view(kind); });
      EXPECT_EQ(window, "tresoria::ItemViewer");
      EXPECT_EQ(text, expected);
    }
  }
  // Sixteen views, four commands for each of four kinds, and none of them may show a message box.
  EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
}

TEST_F(ItemActionsTest, OnAnEmptyListNoCommandOpensOrAsksAnything) {
  startWith(kTwoOfEach);
  MainWindow& w = main();
  // Nine commands that all need a selected record, tried one after another on a list with no rows.
  const std::vector<std::pair<const char*, std::function<void()>>> commands{
      {"view button",
       [&w] { QTest::mouseClick(&Find<QToolButton>(w, "viewButton"), Qt::LeftButton); }},
      {"view menu", [&w] { Find<QAction>(w, "viewItemAction").trigger(); }},
      {"view context menu", [&w] { Find<QAction>(w, "viewItemContextAction").trigger(); }},
      {"delete",
       [&w] { QTest::mouseClick(&Find<QToolButton>(w, "deleteButton"), Qt::LeftButton); }},
      {"edit", [&w] { QTest::mouseClick(&Find<QToolButton>(w, "editButton"), Qt::LeftButton); }},
      {"copy", [&w] { QTest::mouseClick(&Find<QToolButton>(w, "copyButton"), Qt::LeftButton); }},
      {"subscriptions button", [&w] { Find<QToolButton>(w, "subscriptionsButton").click(); }},
      {"subscriptions menu", [&w] { Find<QAction>(w, "subscriptionsAction").trigger(); }},
      {"subscriptions context menu",
       [&w] { Find<QAction>(w, "subscriptionsContextAction").trigger(); }},
  };
  for (const RecordKind kind : kKinds) {
    const ExpectedTables tables = ExpectedTablesOf(kind);
    // Only this kind's list is empty; the others still hold records.
    seed(QStringLiteral("create temp table SAVED as select * from %1; delete from %1")
             .arg(QLatin1String(tables.table)));
    // The grid is refilled after the direct SQL change so it shows the emptied table.
    w.refillList(kind);
    showPage(kind);
    const Rows before = everything();
    // Two "yes" answers are queued, so a delete that asked anyway would go through and the
    // snapshot comparison below would catch it.
    dialogs_.confirmAnswers = {true, true};
    for (const auto& [what, command] : commands) {
      SCOPED_TRACE(std::string(tables.table) + " " + what);
      // An empty class name means openedBy() found no modal window.
      EXPECT_EQ(openedBy(command).first, "");
      EXPECT_TRUE(dialogs_.shown.empty()) << dialogs_.last().toStdString();
    }
    EXPECT_EQ(everything(), before);
    // Answers left unused are dropped so they cannot answer a question for the next kind.
    dialogs_.confirmAnswers.clear();
    seed(QStringLiteral("insert into %1 select * from SAVED; drop table SAVED")
             .arg(QLatin1String(tables.table)));
    w.refillList(kind);
  }
}

TEST_F(ItemActionsTest, DeleteAsksThenTakesTheRecordWithItsChildrenOnly) {
  startWith(kTwoOfEach);
  for (const RecordKind kind : kKinds) {
    const ExpectedTables tables = ExpectedTablesOf(kind);
    SCOPED_TRACE(tables.table);
    showPage(kind);
    selectRow(kind, 1);  // record 1, "B"
    const Rows before = everything();

    // Clears earlier dialogs so the counts below start at zero for this kind.
    dialogs_.clear();
    dialogs_.confirmAnswers = {false};
    QTest::mouseClick(&Find<QToolButton>(main(), "deleteButton"), Qt::LeftButton);
    // Answering "no" must still have shown exactly one question.
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Kind::Confirm);
    EXPECT_EQ(dialogs_.shown[0].text.toStdString(), "Are your sure?");
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(names(kind), (Rows{"A", "B"}));

    // For Card this is CREDITCARD "ID = 1" plus CARDSUBSCRIPTION "CARDID = 1". Rows with the
    // number 1 in other kinds' tables are not listed, so they must survive.
    std::vector<std::pair<QString, QString>> gone{
        {QLatin1String(tables.table), QStringLiteral("ID = 1")}};
    for (const auto& [table, condition] : tables.children) {
      gone.emplace_back(QLatin1String(table), QString::fromLatin1(condition).arg(1));
    }
    const Rows expected = everything(gone);
    // Proves the exclusions matched rows, so the comparison below cannot pass with nothing
    // deleted.
    ASSERT_LT(expected.size(), before.size());
    dialogs_.confirmAnswers = {true};
    QTest::mouseClick(&Find<QToolButton>(main(), "deleteButton"), Qt::LeftButton);
    // Two questions in all, the refused one and this one, since the list was not cleared in
    // between.
    EXPECT_EQ(dialogs_.shown.size(), 2u);
    EXPECT_EQ(everything(), expected);
    EXPECT_EQ(names(kind), Rows{"A"});
    // Two records minus the deleted one leaves the caption ending in 1.
    EXPECT_EQ(caption(kind).toStdString(), std::string(tables.captionPrefix) + "1");
  }
}

}  // namespace
}  // namespace tresoria::test
