// The four record lists after login, and the search over the list shown.

#include "ClientHarness.h"
#include "FindWidget.h"
#include "looks/Styles.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tresoria::test {
namespace {

// Exercises the main window's four record grids after login: tab captions that count records,
// column headers with a hidden ID column, name order, column widths fitted to their text, card
// subscription counts and their blue marking in every look, the current row surviving a refill,
// and the search button stepping through matching cells. The fixture's helpers read tab captions,
// column texts and header texts, compute the width a fitted column should have, and drive the
// search field and button. Every test seeds the database through startWith before using main();
// later changes go through seed and then an explicit refill call on the window.
class RecordListTest : public ClientHarness {
 protected:
  // Logs in to a database that already holds what `inserts` add, so the
  // main window's first showing fills the lists from them.
  QStringList captions() {
    // Collects the page tab texts in tab order; the tab widget is looked up again on every pass
    // rather than held.
    QStringList texts;
    for (int page = 0; page < Find<QTabWidget>(main(), "pageTabs").count(); ++page) {
      texts << Find<QTabWidget>(main(), "pageTabs").tabText(page);
    }
    return texts;
  }

  // Reads one column's cell texts from the grid's records, top row first, so a whole column can be
  // compared with a QStringList in one check.
  static QStringList column(const RecordGrid& grid, int column) {
    QStringList texts;
    for (int row = 0; row < grid.records().rowCount(); ++row) {
      texts << grid.records().cell(row, column);
    }
    return texts;
  }

  // Reads one horizontal header text per model column, including the ID column that the tests
  // expect to have zero width.
  static QStringList header(const RecordGrid& grid) {
    QStringList texts;
    for (int section = 0; section < grid.model()->columnCount(); ++section) {
      texts << grid.model()->headerData(section, Qt::Horizontal).toString();
    }
    return texts;
  }

  // The widest text of a column in the grid's font, its header included.
  static int widestText(const RecordGrid& grid, int columnIndex) {
    // Measures with the grid's own font so the result matches what the grid sizes against; the
    // header is the starting value, so a column without rows yields the header's width.
    const QFontMetrics metrics(grid.font());
    int widest =
        metrics.horizontalAdvance(grid.model()->headerData(columnIndex, Qt::Horizontal).toString());
    for (const QString& text : column(grid, columnIndex)) {
      widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
  }

  static int fittedWidth(const RecordGrid& grid, int columnIndex) {
    const int widest = widestText(grid, columnIndex);
    // A fitted column is its widest text plus 15 while that text is at most 200 pixels, and
    // otherwise a fixed 445: a widest text of 120 gives 135, 200 gives 215, and 201 gives 445.
    return widest <= 200 ? widest + 15 : 445;
  }

  TableCell current(const RecordGrid& grid) {
    // An invalid current index gives the pair -1, -1, since QModelIndex reports row and column as
    // -1 when it is invalid.
    return {grid.currentIndex().row(), grid.currentIndex().column()};
  }

  void search(const QString& text) {
    // Each call is a single search step; repeated calls with the same text move on from the
    // current cell, which the stepping tests rely on.
    Find<QLineEdit>(main(), "searchEdit").setText(text);
    QTest::mouseClick(&Find<QPushButton>(main(), "searchButton"), Qt::LeftButton);
  }
};

// A text of exactly `width` pixels in `metrics`, or empty when none was found.
QString TextOfWidth(const QFontMetrics& metrics, int width) {
  QString base;
  // Fills with 'x' until one more would pass 24 pixels short of the target, leaving a gap for
  // three more characters to close.
  while (metrics.horizontalAdvance(base + QLatin1Char('x')) <= width - 24) {
    base += QLatin1Char('x');
  }
  // Twelve characters of varied widths; every ordered triple, 12 × 12 × 12 = 1728 candidates, is
  // tried so that many different widths can be reached.
  const QString ends = QStringLiteral("iltrfjxnaWm.");
  for (const QChar a : ends) {
    for (const QChar b : ends) {
      for (const QChar c : ends) {
        const QString text = base + a + b + c;
        // Only an exact pixel match is accepted, because the tests probe the 200-pixel limit on
        // both sides.
        if (metrics.horizontalAdvance(text) == width) {
          return text;
        }
      }
    }
  }
  // No triple matched; the callers assert that the result is not empty before they use it.
  return {};
}

TEST_F(RecordListTest, CaptionsCountTheRecordsOfEachPage) {
  startWith({"insert into PCOMPUTER (NAME, HOST, OS) values ('Desk', 'desk.lan', 'Linux')"});
  MainWindow& w = main();
  EXPECT_EQ(captions(),
            (QStringList{"Account - 0", "Card - 0", "Bank account - 0", "Computer - 1"}));
  // Each empty grid must report having no records both by itself and through the window's per-grid
  // check.
  for (const RecordGrid* empty : {&Find<RecordGrid>(w, "webList"), &Find<RecordGrid>(w, "cardList"),
                                  &Find<RecordGrid>(w, "bankAccountList")}) {
    EXPECT_EQ(empty->records().rowCount(), 0);
    EXPECT_FALSE(empty->hasRecords());
    EXPECT_FALSE(w.hasRecords(empty));
  }
  EXPECT_TRUE(w.hasRecords(&Find<RecordGrid>(w, "computerList")));
  // Without an argument, hasRecords is true as soon as any one grid has a row.
  EXPECT_TRUE(w.hasRecords()) << "one record on any page is enough";

  // seed only changes the database; the grids and captions show the new counts only after the
  // refill calls below.
  seed(
      "insert into WEB (NAME) values ('a'), ('b'), ('c');"
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('v', 'Visa', '4111');"
      "insert into BANKACCOUNT (NAME, IBAN) values ('x', 'DE1'), ('y', 'DE2');"
      "delete from PCOMPUTER");
  // Each page is refilled separately, and the captions are compared after all four so that every
  // count has been updated.
  w.refillWebList();
  w.refillCardList();
  w.refillBankAccountList();
  w.refillComputerList();
  EXPECT_EQ(captions(),
            (QStringList{"Account - 3", "Card - 1", "Bank account - 2", "Computer - 0"}));
  EXPECT_EQ(Find<RecordGrid>(w, "webList").records().rowCount(), 3);
  EXPECT_EQ(Find<RecordGrid>(w, "bankAccountList").records().rowCount(), 2);
  EXPECT_EQ(Find<RecordGrid>(w, "computerList").records().rowCount(), 0);
  EXPECT_FALSE(w.hasRecords(&Find<RecordGrid>(w, "computerList")));
}

TEST_F(RecordListTest, ColumnsShowTheRecordUnderItsHeaderWithTheHiddenId) {
  startWith({
      "insert into WEB (ID, NAME, URL, EMAIL, USER, PASS) values "
      "(4711, 'Mail', 'mail.example.com', 'ann@example.com', 'ann', 'pw')",
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID, CVC, CARDHOLDER) "
      "values (12, 'Visa card', 'Visa', '4111111111111111', '12/30', '123', 'ANN SMITH')",
      "insert into BANKACCOUNT (ID, NAME, IBAN, BIG) values (7, 'Savings', 'DE89', 'COBADEFF')",
      "insert into PCOMPUTER (ID, NAME, HOST, OS, CPU) values (100, 'Desk', 'desk.lan', "
      "'Linux', 'fast')",
  });
  MainWindow& w = main();
  // Each case pairs a grid with its expected header and its single row; the card row's
  // Subscriptions cell is empty because no subscription was seeded.
  const struct {
    const RecordGrid* grid;
    QStringList header;
    QStringList row;
  } cases[] = {
      {&Find<RecordGrid>(w, "webList"),
       {"ID", "Name", "URL", "Email"},
       {"4711", "Mail", "mail.example.com", "ann@example.com"}},
      {&Find<RecordGrid>(w, "cardList"),
       {"ID", "Name", "Cardtype", "Cardnumber", "Cardvalid", "Card Holder", "Subscriptions"},
       {"12", "Visa card", "Visa", "4111111111111111", "12/30", "ANN SMITH", ""}},
      {&Find<RecordGrid>(w, "bankAccountList"), {"ID", "Name", "IBAN"}, {"7", "Savings", "DE89"}},
      {&Find<RecordGrid>(w, "computerList"),
       {"ID", "Name", "Host", "OS"},
       {"100", "Desk", "desk.lan", "Linux"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.join(u',').toStdString());
    EXPECT_EQ(header(*c.grid), c.header);
    ASSERT_EQ(c.grid->records().rowCount(), 1);
    QStringList row;
    // Cells are read across every model column, so any extra column would make the row comparison
    // fail.
    for (int col = 0; col < c.grid->model()->columnCount(); ++col) {
      row << c.grid->records().cell(0, col);
    }
    EXPECT_EQ(row, c.row);
    // Column 0 holds the ID: it is present in the model and the header but kept at width 0.
    EXPECT_EQ(c.grid->columnWidth(0), 0);
  }
}

// Names sort by character code, as the engine compares text.
TEST_F(RecordListTest, NamesSortByCharacterCodeWithNoNameFirst) {
  // NULL names in three tables and an empty name among the bank accounts must all show as empty
  // text and sort first.
  startWith({
      "insert into WEB (NAME, URL) values ('apple', 'a'), ('Zebra', 'z'), (NULL, 'n'), "
      "('Mango', 'm')",
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('apple', 'T', '1'), "
      "('Zebra', 'T', '2'), (NULL, 'T', '3'), ('Mango', 'T', '4')",
      "insert into BANKACCOUNT (NAME, IBAN) values ('apple', 'A'), ('Zebra', 'Z'), ('', 'E'), "
      "('Mango', 'M')",
      "insert into PCOMPUTER (NAME, HOST) values ('apple', 'a'), ('Zebra', 'z'), (NULL, 'n'), "
      "('Mango', 'm')",
  });
  // Ordered by character code: empty text first, then the capitals M and Z, then the lowercase a.
  const QStringList expected{"", "Mango", "Zebra", "apple"};
  MainWindow& w = main();
  for (const RecordGrid* grid :
       {&Find<RecordGrid>(w, "webList"), &Find<RecordGrid>(w, "cardList"),
        &Find<RecordGrid>(w, "bankAccountList"), &Find<RecordGrid>(w, "computerList")}) {
    EXPECT_EQ(column(*grid, 1), expected) << header(*grid).join(u',').toStdString();
  }
  // URLs follow their rows: the unnamed row's 'n', then Mango's 'm', Zebra's 'z' and apple's 'a'.
  EXPECT_EQ(column(Find<RecordGrid>(w, "webList"), 2), (QStringList{"n", "m", "z", "a"}));
}

TEST_F(RecordListTest, FittedColumnsFollowTheirWidestTextUpTo200Pixels) {
  startWith({
      "insert into WEB (NAME, URL, EMAIL) values ('Bank portal', 'a.io', 'x@y'), "
      "('Mail', 'mail.example.com', 'y@z')",
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID, CARDHOLDER) values "
      "(1, 'V', 'Visa', '4111111111111111', '1/30', 'A')",
      "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 's')",
      "insert into BANKACCOUNT (NAME, IBAN) values ('Savings account', 'DE89370400440532013000')",
      "insert into PCOMPUTER (NAME, HOST, OS) values ('D', 'desk.lan', 'A very long OS name')",
  });
  MainWindow& w = main();
  const QFontMetrics metrics(Find<RecordGrid>(w, "webList").font());
  // The header is the widest text of the Email column.
  ASSERT_GT(metrics.horizontalAdvance(QStringLiteral("Email")),
            metrics.horizontalAdvance(QStringLiteral("y@z")));
  // The Email width comes from the header because "Email" is wider than its only cell text "y@z".
  EXPECT_EQ(Find<RecordGrid>(w, "webList").columnWidth(3),
            metrics.horizontalAdvance(QStringLiteral("Email")) + 15);
  EXPECT_EQ(Find<RecordGrid>(w, "webList").columnWidth(1),
            metrics.horizontalAdvance(QStringLiteral("Bank portal")) + 15);
  EXPECT_EQ(Find<RecordGrid>(w, "webList").columnWidth(2),
            metrics.horizontalAdvance(QStringLiteral("mail.example.com")) + 15);
  // Every column of cards, bank accounts and computers except the card subscriptions column is
  // compared against fittedWidth; column 0 stays hidden.
  for (const auto& [grid, columns] : std::vector<std::pair<const RecordGrid*, std::vector<int>>>{
           {&Find<RecordGrid>(w, "cardList"), {1, 2, 3, 4, 5}},
           {&Find<RecordGrid>(w, "bankAccountList"), {1, 2}},
           {&Find<RecordGrid>(w, "computerList"), {1, 2, 3}}}) {
    for (const int col : columns) {
      EXPECT_EQ(grid->columnWidth(col), fittedWidth(*grid, col))
          << header(*grid).value(col).toStdString();
    }
    EXPECT_EQ(grid->columnWidth(0), 0);
  }
  // The subscriptions column takes the larger of 78 and its header width plus 15, whatever its
  // count cells hold.
  EXPECT_EQ(Find<RecordGrid>(w, "cardList").columnWidth(6),
            std::max(78, metrics.horizontalAdvance(QStringLiteral("Subscriptions")) + 15))
      << "the subscription count fits its header";

  // Texts of exactly 200 and 201 pixels probe both sides of the limit in fittedWidth.
  const QString exactly200 = TextOfWidth(metrics, 200);
  const QString exactly201 = TextOfWidth(metrics, 201);
  ASSERT_FALSE(exactly200.isEmpty());
  ASSERT_FALSE(exactly201.isEmpty());
  // Many characters, few pixels.
  const QString narrow(50, QLatin1Char('i'));
  // The 50 i's are wider than "Mail", so they decide the Name column while staying under 200
  // pixels, and 80 i's pass 200; the limit is in pixels, not characters.
  ASSERT_LT(metrics.horizontalAdvance(narrow), 200);
  ASSERT_GT(metrics.horizontalAdvance(narrow), metrics.horizontalAdvance(QStringLiteral("Mail")));
  ASSERT_GT(metrics.horizontalAdvance(QString(80, QLatin1Char('i'))), 200);
  // Once the long name is gone the column shrinks back to its widest text.
  const int shortWidth = std::max({metrics.horizontalAdvance(QStringLiteral("Name")),
                                   metrics.horizontalAdvance(QStringLiteral("Mail")),
                                   metrics.horizontalAdvance(QStringLiteral("Sue"))}) +
                         15;
  // Expected widths: the 200-pixel text gives 215, the 201-pixel text and the very wide names give
  // 445, and the narrow name gives its own width plus 15.
  const struct {
    QString name;
    int width;
  } names[] = {
      {exactly200, 215},
      {exactly201, 445},
      {QString(120, QLatin1Char('W')), 445},
      {narrow, metrics.horizontalAdvance(narrow) + 15},
      {QString(80, QLatin1Char('i')), 445},
      {QStringLiteral("Sue"), shortWidth},
  };
  for (const auto& n : names) {
    // Renames every web record except 'Mail', so in each pass exactly the one other row takes the
    // new name.
    db::Statement rename(db(), QStringLiteral("update WEB set NAME = :n where NAME <> 'Mail'"));
    rename.bind(QStringLiteral("n"), n.name).exec();
    // Widths are refitted on every refill, so after 'Sue' the column shrinks back to the widest of
    // "Name", "Mail" and "Sue", plus 15.
    w.refillWebList();
    EXPECT_EQ(Find<RecordGrid>(w, "webList").columnWidth(1), n.width)
        << metrics.horizontalAdvance(n.name) << " px";
  }
}

TEST_F(RecordListTest, CardsShowTheirOwnSubscriptionCount) {
  startWith({
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER) values (1, 'A', 'Visa', '1'), "
      "(2, 'B', 'Visa', '2'), (3, 'C', 'Visa', '3')",
      "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'Music'), (1, 'Films'), "
      "(3, 'News')",
  });
  MainWindow& w = main();
  const RecordGrid& cards = Find<RecordGrid>(w, "cardList");
  // The counts come from CARDSUBSCRIPTION per card: A has two, B has none and shows empty, C has
  // one.
  EXPECT_EQ(column(cards, 6), (QStringList{"2", "", "1"}));
  // Row 0 (card A, with subscriptions) is marked and row 1 (card B, without any) is not.
  EXPECT_TRUE(cards.records().isMarked(0));
  EXPECT_FALSE(cards.records().isMarked(1));

  // Card B moves up into the row that showed A's count.
  seed("delete from CARDSUBSCRIPTION where CARDID = 1; delete from CREDITCARD where ID = 1");
  // Once card A is deleted, B sits in row 0, so its empty count and missing mark show that both
  // follow the card, not the row position.
  w.refillCardList();
  EXPECT_EQ(column(cards, 1), (QStringList{"B", "C"}));
  EXPECT_EQ(column(cards, 6), (QStringList{"", "1"}));
  EXPECT_FALSE(cards.records().isMarked(0));
}

// The Subscriptions column keeps its design width of 78 pixels as the least,
// and widens to show its whole header.
TEST_F(RecordListTest, TheSubscriptionsColumnFitsItsHeaderAndKeeps78AsItsLeast) {
  startWith({"insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('V', 'Visa', '1')"});
  RecordGrid& cards = Find<RecordGrid>(main(), "cardList");
  const QFont original = cards.font();
  // For each pixel size the expected width is the larger of 78 and the header width plus 15,
  // measured in that font.
  for (const int pixels : {6, 13, 20}) {
    QFont font = original;
    font.setPixelSize(pixels);
    cards.setFont(font);
    // The column width is fitted during the refill, so the refill must come after setFont for the
    // new font to count.
    main().refillCardList();
    const int header = QFontMetrics(font).horizontalAdvance(QStringLiteral("Subscriptions"));
    EXPECT_EQ(cards.columnWidth(6), std::max(78, header + 15)) << pixels << " px font";
    // The header section is never narrower than the text "Subscriptions", so the header is not cut
    // off.
    EXPECT_GE(cards.horizontalHeader()->sectionSize(6), header) << pixels << " px font";
  }
  cards.setFont(original);
}

// Cards with subscriptions stand out in every look: blue text on white in a
// light look, a readable blue on the look's own base in a dark one. A selected
// cell of such a row keeps its blue text but shows its selection; other rows
// keep the look's colours.
TEST_F(RecordListTest, CardsWithSubscriptionsAreDrawnInBlueAndShowTheirSelection) {
  // Its destructor sets the "Windows" look when the test ends, including when an ASSERT leaves the
  // loop early.
  struct RestoreLook {
    ~RestoreLook() { styles::TrySetStyle(QStringLiteral("Windows")); }
  } restore;
  startWith({
      "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID) values "
      "(1, 'A', 'Visa', '4111', '1/30'), (2, 'B', 'Visa', '4222', '2/30')",
      "insert into CARDSUBSCRIPTION (CARDID, NAME) values (1, 'Music')",
  });
  MainWindow& w = main();
  // Shows the card page so the card grid is laid out and visible when its viewport is grabbed.
  Find<QTabWidget>(w, "pageTabs").setCurrentWidget(&Find<QWidget>(w, "cardPage"));
  RecordGrid& cards = Find<RecordGrid>(w, "cardList");
  for (const QString& look : styles::StyleNames()) {
    SCOPED_TRACE(look.toStdString());
    ASSERT_TRUE(styles::TrySetStyle(look));
    QCoreApplication::processEvents();  // the new palette reaches the widgets through events
    // The card type cells of both rows are selected.
    cards.setCurrentIndex(cards.model()->index(0, 2));
    cards.selectionModel()->select(cards.model()->index(1, 2), QItemSelectionModel::Select);
    ASSERT_TRUE(cards.selectionModel()->isSelected(cards.model()->index(0, 2)));
    // Paints the viewport into a single image; all pixel checks below read this snapshot.
    const QImage image = cards.viewport()->grab().toImage();

    const auto cell = [&](int row, int col) {
      return cards.visualRect(cards.model()->index(row, col));
    };
    const auto background = [&](int row, int col) {
      // The pixel 3 in from the cell's right edge at mid-height is taken as the cell's fill.
      return image.pixelColor(cell(row, col).right() - 3, cell(row, col).center().y());
    };
    // The text's most distinct pixel, inside the frame of a selected cell.
    const auto textPixel = [&](int row, int col) {
      // Shrinks the cell by 2 pixels on each side to leave out the frame drawn around a selected
      // cell.
      const QRect area = cell(row, col).adjusted(2, 2, -2, -2);
      const QColor behind = background(row, col);
      QColor most = behind;
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          const QColor c = image.pixelColor(x, y);
          // Keeps the pixel with the highest contrast against the fill, taken as the text colour;
          // a blank cell returns the fill itself.
          if (styles::ContrastRatio(c, behind) > styles::ContrastRatio(most, behind)) {
            most = c;
          }
        }
      }
      return most;
    };
    const auto blue = [](const QColor& c) {
      // Blue means the blue channel exceeds both red and green by more than 60: (30, 60, 200)
      // passes, (100, 100, 150) does not.
      return c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
    };
    const QPalette& palette = cards.palette();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    // The expected colours for a marked row, unselected (false) and selected (true), in the
    // current palette.
    const MarkedCellColors plain = MarkedCellColorsFor(palette, false);
    const MarkedCellColors selected = MarkedCellColorsFor(palette, true);

    // The marked row: white, or the dark look's base, where not selected; a
    // tint framed in the highlight colour where selected; blue text in both,
    // as painted readable against what lies behind it.
    EXPECT_EQ(background(0, 4),
              styles::IsDark(palette) ? palette.color(QPalette::Base) : QColor(Qt::white));
    EXPECT_EQ(background(0, 4), plain.background);
    EXPECT_TRUE(blue(textPixel(0, 4))) << textPixel(0, 4).name().toStdString();
    EXPECT_GE(styles::ContrastRatio(textPixel(0, 4), background(0, 4)), 3.0);
    EXPECT_EQ(background(0, 2), selected.background);
    // The selected marked cell's fill differs from the selected unmarked cell, so marking is more
    // than the look's own selection colour.
    EXPECT_NE(background(0, 2), background(1, 2)) << "not the look's own selection either";
    // The leftmost pixel of the selected marked cell is the highlight colour, which frames the
    // tint.
    EXPECT_EQ(image.pixelColor(cell(0, 2).left(), cell(0, 2).center().y()), highlight);
    EXPECT_TRUE(blue(textPixel(0, 2))) << textPixel(0, 2).name().toStdString();
    EXPECT_GE(styles::ContrastRatio(textPixel(0, 2), background(0, 2)), 3.0);
    // The other row keeps the look's colours.
    EXPECT_EQ(background(1, 4), palette.color(QPalette::Base));
    EXPECT_FALSE(blue(textPixel(1, 4)));
    EXPECT_FALSE(blue(textPixel(1, 2)));
  }
}

TEST_F(RecordListTest, TheCurrentRowStaysAcrossARefill) {
  startWith({"insert into WEB (NAME) values ('a'), ('b'), ('c'), ('d')"});
  MainWindow& w = main();
  RecordGrid& web = Find<RecordGrid>(w, "webList");
  // Row 2 is 'c'; column 1 is the Name.
  web.setCurrentIndex(web.model()->index(2, 1));
  // 'e' sorts after 'c', so the current row keeps index 2 and selectedId still gives 3.
  seed("insert into WEB (NAME) values ('e')");
  w.refillWebList();
  EXPECT_EQ(web.records().rowCount(), 5);
  EXPECT_EQ(current(web), (TableCell{2, 1}));
  EXPECT_EQ(web.selectedId(), 3);

  // With 'c' gone its row cannot stay; the refill must still leave a valid current row among the
  // two left and a selected ID.
  seed("delete from WEB where NAME in ('c', 'd', 'e')");
  w.refillWebList();
  ASSERT_EQ(web.records().rowCount(), 2);
  ASSERT_TRUE(web.currentIndex().isValid());
  EXPECT_LT(web.currentIndex().row(), 2);
  EXPECT_TRUE(web.selectedId().has_value());

  // With no rows left, no ID is selected and the grid counts as empty.
  seed("delete from WEB");
  w.refillWebList();
  EXPECT_EQ(web.selectedId(), std::nullopt);
  EXPECT_FALSE(w.hasRecords(&web));
}

// --- Search ------------------------------------------------------------------

TEST_F(RecordListTest, SearchStepsFromMatchToMatchThenStartsOverFromTheTop) {
  startWith({
      "insert into WEB (NAME, URL, EMAIL) values "
      "('Joanna', 'ann.example.com', 'jo@example.com'), "
      "('ANNUAL', 'report.example.com', 'annie@mail.org'), "
      "('Bob', 'b.example.com', 'bob@example.com')",
  });
  const RecordGrid& web = Find<RecordGrid>(main(), "webList");
  // The names sort to ANNUAL, Bob, Joanna, so ANNUAL's matches in row 0 come before Joanna's in
  // row 2.
  ASSERT_EQ(column(web, 1), (QStringList{"ANNUAL", "Bob", "Joanna"}));
  // Case is ignored and cells are scanned row by row, left to right: ANNUAL (0,1), annie (0,3),
  // Joanna (2,1), ann.example.com (2,2); the fifth click finds nothing further and goes to (0,0),
  // and the sixth starts over.
  const std::vector<TableCell> steps{{0, 1}, {0, 3}, {2, 1}, {2, 2}, {0, 0}, {0, 1}, {0, 3}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    search(QStringLiteral("ann"));
    EXPECT_EQ(current(web), steps[i]) << "click " << i + 1;
    // At (0,0) the selection is not checked; at a match, exactly that cell is selected.
    if (steps[i].column != 0) {
      EXPECT_EQ(web.selectionModel()->selectedIndexes(),
                QModelIndexList{web.model()->index(steps[i].row, steps[i].column)})
          << "click " << i + 1;
    }
  }
}

TEST_F(RecordListTest, SearchShowsAMatchFarDownAndGoesBackToTheTop) {
  // Makes 120 rows named 'Row 001' to 'Row 120'; only row 90 holds needle.org, and sorted by name
  // it sits at index 89.
  startWith({
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 120) "
      "insert into WEB (NAME, URL) select printf('Row %03d', i), "
      "case i when 90 then 'needle.org' else 'hay.org' end from n",
  });
  RecordGrid& web = Find<RecordGrid>(main(), "webList");
  const auto shown = [&web](int row) {
    return web.viewport()->rect().contains(web.visualRect(web.model()->index(row, 1)));
  };
  // Row 89 starts outside the viewport, so seeing it afterwards shows that the search scrolled to
  // it.
  ASSERT_FALSE(shown(89));
  search(QStringLiteral("needle"));
  EXPECT_EQ(current(web), (TableCell{89, 2}));
  EXPECT_TRUE(shown(89));
  // The second search finds no further match, so it goes to (0,0) and scrolls back to the top.
  search(QStringLiteral("needle"));
  EXPECT_EQ(current(web), (TableCell{0, 0}));
  EXPECT_TRUE(shown(0));
}

TEST_F(RecordListTest, SearchLooksAtTheShownCellsOnly) {
  startWith({
      "insert into WEB (ID, NAME, URL, EMAIL) values "
      "(9123, 'Alpha', 'alpha.org', 'someone@mailbox.org'), "
      "(9124, 'Joanna', 'jo.org', 'jo@jo.org')",
      "insert into CREDITCARD (NAME, CARDTYPE, CARDNUMBER) values ('Visa', 'Visa', "
      "'4111222233334444')",
  });
  MainWindow& w = main();
  RecordGrid& web = Find<RecordGrid>(w, "webList");
  const auto moveTo = [&web](int row, int col) {
    web.setCurrentIndex(web.model()->index(row, col));
  };

  // Upper-case texts still match: MAILBOX finds the email cell, JOANNA the name cell.
  search(QStringLiteral("MAILBOX"));
  EXPECT_EQ(current(web), (TableCell{0, 3}));
  search(QStringLiteral("JOANNA"));
  EXPECT_EQ(current(web), (TableCell{1, 1}));

  // Text found only in the hidden ID column or in header labels, and empty text, find nothing, so
  // the search returns to (0,0).
  const struct {
    const char* what;
    QString text;
  } nothing[] = {
      {"a number only the hidden ID holds", QStringLiteral("9123")},
      {"a header text", QStringLiteral("Email")},
      {"another header text", QStringLiteral("URL")},
      {"empty text", QString()},
  };
  for (const auto& c : nothing) {
    // Each case starts at (1,2), so a move back to (0,0) can be seen.
    moveTo(1, 2);
    search(c.text);
    EXPECT_EQ(current(web), (TableCell{0, 0})) << c.what;
  }
  moveTo(1, 2);
  // Calling findInList directly with a prefix of both IDs also passes over the hidden ID column.
  w.findInList(web, QStringLiteral("912"));
  EXPECT_EQ(current(web), (TableCell{0, 0}));

  // The button searches the page shown.
  Find<QTabWidget>(w, "pageTabs").setCurrentWidget(&Find<QWidget>(w, "cardPage"));
  // '2222' lies inside the card number in column 3, so the match shows the button searched the
  // shown card page and not the web list.
  search(QStringLiteral("2222"));
  EXPECT_EQ(current(Find<RecordGrid>(w, "cardList")), (TableCell{0, 3}));
}

}  // namespace
}  // namespace tresoria::test
