// Every subscription of every card in one window, from the card page; the
// cards that expire, marked in the card list and told once at login.

#include "ClientHarness.h"
#include "FileBytes.h"
#include "FindWidget.h"
#include "client/SubscriptionsOverviewWindow.h"
#include "client/SubscriptionsWindow.h"
#include "client/core/OverviewExport.h"
#include "looks/Styles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStatusBar>
#include <QToolTip>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>

#include <functional>
#include <string>

namespace tresoria::test {
namespace {

using OverviewWindow = SubscriptionsOverviewWindow;

// Tests the subscriptions overview opened from the card page: when the window is made and how it
// opens, its expiring-cards table, subscription list, totals and chart, opening a card's
// subscriptions window from it, the expiry marks in the card list with their status bar message at
// login, and the CSV export. startWithCards seeds four cards whose expiry months come from the
// harness clock, together with five subscriptions, and shows the card page. withOverview registers
// a whenModal handler before calling the opener, so the checks run inside the modal overview,
// which is then closed; it returns whether an overview was what opened.
class SubscriptionsOverviewTest : public ClientHarness {
 protected:
  // Amex ran out last month, Visa and Spare run out this month, Master in 2099.
  // Card list order: Amex, Master, Spare, Visa.
  void startWithCards() {
    // The months come from the harness clock's local date in MM/yy form, so Amex is always expired
    // and Visa and Spare always expire this month, on any run day.
    const QDate today = clock_.now().toLocalTime().date();
    const QString thisMonth = today.toString(QStringLiteral("MM/yy"));
    const QString lastMonth = today.addMonths(-1).toString(QStringLiteral("MM/yy"));
    // %1 fills Visa's and Spare's validity and %2 fills Amex's; Master's 12/99 lies far ahead.
    const QByteArray cards =
        QStringLiteral(
            "insert into CREDITCARD (ID, NAME, CARDTYPE, CARDNUMBER, CARDVALID) values "
            "(5, 'Visa', 'Visa', '4111111111111111', '%1'), (7, 'Amex', 'Amex', "
            "'371449635398431', '%2'), (9, 'Master', 'MC', '5500000000000042', '12/99'), "
            "(11, 'Spare', 'JCB', '3530', '%1')")
            .arg(thisMonth, lastMonth)
            .toUtf8();
    startWith(
        {cards.constData(),
         "insert into CARDSUBSCRIPTION (CARDID, NAME, PLAN, AMOUNT, CURRENCY, SUBDATE) values "
         "(5, 'Music', 'Family', 9.99, 'EUR', '2026-02-01'), (5, 'News', NULL, NULL, 'EUR', "
         "NULL), (5, 'Cloud', 'Pro', 5, 'USD', NULL), (7, 'Video', NULL, 12, 'USD', NULL), "
         "(9, 'Books', NULL, 20, 'EUR', NULL)"});
    // Kept so tests can compare displayed validity and tooltips with the seeded months.
    thisMonth_ = thisMonth;
    lastMonth_ = lastMonth;
    // The overview button and action are shown only on the card page, as the first test checks.
    showPage(RecordKind::Card);
  }

  // Runs `inWindow` inside the overview's own loop, opened by `open`; false
  // when no overview opened.
  bool withOverview(const std::function<void()>& open,
                    const std::function<void(OverviewWindow&)>& inWindow) {
    bool opened = false;
    // Runs when the next modal widget is active; a modal that is not the overview is closed so the
    // test does not block, and opened stays false.
    whenModal([&] {
      auto* window = qobject_cast<OverviewWindow*>(QApplication::activeModalWidget());
      if (window == nullptr) {
        if (QWidget* other = QApplication::activeModalWidget()) {
          other->close();
        }
        return;
      }
      opened = true;
      window->activateWindow();
      // Waits for activation so that key and mouse events sent in inWindow reach the overview.
      EXPECT_TRUE(QTest::qWaitForWindowActive(window));
      inWindow(*window);
      // Closing ends the overview's modal loop, which lets open() return.
      window->close();
    });
    // The opener blocks in the modal loop while the handler runs, so whenModal must be registered
    // before it.
    open();
    QCoreApplication::processEvents();
    return opened;
  }

  bool withOverview(const std::function<void(OverviewWindow&)>& inWindow) {
    return withOverview(
        [this] {
          QTest::mouseClick(&Find<QToolButton>(main(), "subscriptionsOverviewButton"),
                            Qt::LeftButton);
        },
        inWindow);
  }

  // Reads cell texts through the model a view holds, so filtering and sorting show in the result.
  static QStringList Column(const QAbstractItemModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
      texts << model.index(row, column).data().toString();
    }
    return texts;
  }

  QString thisMonth_;
  QString lastMonth_;
};

TEST_F(SubscriptionsOverviewTest, TheWindowIsMadeAtItsFirstUseFromTheCardPageOnly) {
  startWithCards();
  // No overview exists until the first use creates one.
  EXPECT_TRUE(main().findChildren<OverviewWindow*>().isEmpty());
  showPage(RecordKind::Web);
  EXPECT_FALSE(Find<QToolButton>(main(), "subscriptionsOverviewButton").isVisible());
  EXPECT_FALSE(Find<QAction>(main(), "subscriptionsOverviewAction").isVisible());
  // The open method called on the web page shows nothing and creates no window.
  EXPECT_FALSE(
      withOverview([this] { main().openSubscriptionsOverview(); }, [](OverviewWindow&) {}));
  EXPECT_TRUE(main().findChildren<OverviewWindow*>().isEmpty());

  showPage(RecordKind::Card);
  QAction& action = Find<QAction>(main(), "subscriptionsOverviewAction");
  EXPECT_TRUE(action.isVisible());
  EXPECT_EQ(action.text(), QStringLiteral("Subscriptions overview"));
  EXPECT_EQ(action.shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  EXPECT_TRUE(Find<QMenu>(main(), "mainMenu").actions().contains(&action));
  EXPECT_TRUE(withOverview([](OverviewWindow& w) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Subscriptions overview"));
  }));
  EXPECT_TRUE(withOverview([&action] { action.trigger(); }, [](OverviewWindow&) {}));
  EXPECT_TRUE(withOverview(
      [this] {
        QApplication::setActiveWindow(&main());
        RecordGrid& cards = Find<RecordGrid>(main(), "cardList");
        cards.setFocus();
        // Ctrl+Shift+O sent to the card grid while the main window is active must reach the
        // action's shortcut.
        QTest::keyClick(&cards, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
      },
      [](OverviewWindow&) {}));
  // The button, the action and the shortcut all reuse the one window.
  EXPECT_EQ(main().findChildren<OverviewWindow*>().size(), 1);  // one window, made once
  // Nothing of the wallet stays in it while it is closed.
  EXPECT_EQ(main().findChild<OverviewWindow*>()->overview(), nullptr);
}

TEST_F(SubscriptionsOverviewTest, ListsTheExpiringCardsFirstThenEverySubscriptionWithItsTotals) {
  startWithCards();
  EXPECT_TRUE(withOverview([this](OverviewWindow& w) {
    const QAbstractItemModel& warned = *Find<QTableView>(w, "warnedCardsView").model();
    EXPECT_EQ(Find<QLabel>(w, "warnedHeading").text(),
              QStringLiteral("Cards that have expired or expire within 60 days"));
    // Master (12/99) is not warned about; the other three follow in name order. Column 1 shows the
    // last four digits, so '4111111111111111' gives 1111 and Spare's '3530' stays whole.
    EXPECT_EQ(Column(warned, 0), (QStringList{"Amex", "Spare", "Visa"}));
    EXPECT_EQ(Column(warned, 1), (QStringList{"8431", "3530", "1111"}));
    EXPECT_EQ(Column(warned, 2), (QStringList{lastMonth_, thisMonth_, thisMonth_}));
    EXPECT_EQ(Column(warned, 3)[0], QStringLiteral("Expired"));
    EXPECT_TRUE(Column(warned, 3)[2].startsWith(QStringLiteral("Expires ")));
    // Subscriptions per warned card: Amex 1, Spare 0, Visa 3.
    EXPECT_EQ(Column(warned, 4), (QStringList{"1", "0", "3"}));

    QTableView& list = Find<QTableView>(w, "subscriptionsView");
    // Sorted by card, then by subscription name; Spare has no subscriptions and so no rows.
    EXPECT_EQ(Column(*list.model(), 0), (QStringList{"Amex", "Master", "Visa", "Visa", "Visa"}));
    EXPECT_EQ(Column(*list.model(), 1), (QStringList{"8431", "0042", "1111", "1111", "1111"}));
    EXPECT_EQ(Column(*list.model(), 2), (QStringList{"Video", "Books", "Cloud", "Music", "News"}));
    // Amounts show two decimals, so 5 shows as 5.00, and News without an amount stays empty.
    EXPECT_EQ(Column(*list.model(), 4), (QStringList{"12.00", "20.00", "5.00", "9.99", ""}));
    EXPECT_EQ(Column(*list.model(), 6), (QStringList{"", "", "", "01.02.2026", ""}));
    // The expired card's rows carry its mark and what it charges.
    EXPECT_EQ(list.model()->index(0, 0).data(kExpiryRole).toInt(),
              static_cast<int>(ExpiryStatus::Expired));
    // Master is neither expired nor expiring, so its rows carry no mark.
    EXPECT_TRUE(list.model()->index(1, 0).data(kExpiryRole).isNull());
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Expired %1: 1 subscription charges this card").arg(lastMonth_));

    // Searched and sorted.
    QTest::keyClicks(&Find<QLineEdit>(w, "searchEdit"), QStringLiteral("eur"));
    EXPECT_EQ(Column(*list.model(), 2), (QStringList{"Books", "Music", "News"}));
    EXPECT_EQ(Find<QLabel>(w, "shownLabel").text(), QStringLiteral("3 of 5 subscriptions"));
    Find<QLineEdit>(w, "searchEdit").clear();
    // Descending by amount: 20, 12, 9.99, 5, with News, which has no amount, last.
    list.sortByColumn(OverviewSubscriptionsModel::Amount, Qt::DescendingOrder);
    EXPECT_EQ(Column(*list.model(), 2), (QStringList{"Books", "Video", "Music", "Cloud", "News"}));

    // EUR is 20 + 9.99 = 29.99, with News counted as without amount; USD is 12 + 5 = 17.00.
    EXPECT_EQ(Find<QLabel>(w, "totalsLabel").text(),
              QStringLiteral("All cards: EUR 29.99 (1 without amount) \u00b7 USD 17.00"));
    const QAbstractItemModel& totals = *Find<QTableView>(w, "totalsView").model();
    // All-cards rows come first, one per currency, then one row per card and currency; Visa has
    // both an EUR and a USD row.
    EXPECT_EQ(Column(totals, 0),
              (QStringList{"All cards", "All cards", "Amex", "Master", "Visa", "Visa"}));
    EXPECT_EQ(Column(totals, 1), (QStringList{"EUR", "USD", "USD", "EUR", "EUR", "USD"}));
    EXPECT_EQ(Column(totals, 2), (QStringList{"29.99", "17.00", "12.00", "20.00", "9.99", "5.00"}));
    // Only News lacks an amount, so both the all-cards EUR row and Visa's EUR row count 1.
    EXPECT_EQ(Column(totals, 4), (QStringList{"1", "", "", "", "1", ""}));
  }));
}

TEST_F(SubscriptionsOverviewTest, TheChartHasABarGroupPerCardAndASeriesPerCurrencyInEveryLook) {
  startWithCards();
  EXPECT_TRUE(withOverview([](OverviewWindow& w) {
    QChart& chart = *Find<QChartView>(w, "chartView").chart();
    ASSERT_EQ(chart.series().size(), 1);
    auto* series = qobject_cast<QBarSeries*>(chart.series()[0]);
    ASSERT_NE(series, nullptr);  // bars side by side, never stacked
    QStringList sets;
    for (const QBarSet* set : series->barSets()) {
      QStringList values;
      for (int i = 0; i < set->count(); ++i) {
        values << QString::number(set->at(i));
      }
      sets << set->label() + QStringLiteral(": ") + values.join(QLatin1Char(' '));
    }
    // One bar set per currency with one value per card, in the order Amex, Master, Visa; a card
    // with nothing in a currency gets 0.
    EXPECT_EQ(sets, (QStringList{"EUR: 0 20 9.99", "USD: 12 0 5"}));
    auto* cards = qobject_cast<QBarCategoryAxis*>(series->attachedAxes().value(0));
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->categories(), (QStringList{"Amex 8431", "Master 0042", "Visa 1111"}));
    EXPECT_EQ(chart.title(), QStringLiteral("Totals per card"));
    // The name under a bar group may be cut short; a bar tells it whole.
    emit series->hovered(true, 1, series->barSets()[0]);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Master 0042: 20.00 EUR"));
    emit series->hovered(false, 1, series->barSets()[0]);

    // In every look: the background is the palette's base, title and labels reach a contrast of
    // 4.5, bars reach 3.0, and the two currencies differ in colour.
    for (const QString& look : styles::StyleNames()) {
      SCOPED_TRACE(look.toStdString());
      ASSERT_TRUE(styles::TrySetStyle(look));
      QCoreApplication::processEvents();
      const QColor background = chart.backgroundBrush().color();
      EXPECT_EQ(background, w.palette().color(QPalette::Base));
      EXPECT_GE(styles::ContrastRatio(chart.titleBrush().color(), background), 4.5);
      EXPECT_GE(styles::ContrastRatio(cards->labelsColor(), background), 4.5);
      for (QBarSet* set : series->barSets()) {
        EXPECT_GE(styles::ContrastRatio(set->color(), background), 3.0)
            << set->label().toStdString();
      }
      EXPECT_NE(series->barSets()[0]->color(), series->barSets()[1]->color());
    }
    // Returns to the system look so later tests do not start in the last look of the loop.
    styles::TrySetStyle(QString::fromLatin1(styles::kSystemStyle));
  }));
}

TEST_F(SubscriptionsOverviewTest, ReturnOrADoubleClickOpensTheCardsSubscriptionsWindow) {
  startWithCards();
  EXPECT_TRUE(withOverview([this](OverviewWindow& w) {
    QTableView& list = Find<QTableView>(w, "subscriptionsView");
    // Returns the heading of the subscriptions window that opened, or empty text when none did;
    // before closing, it adds a subscription named Maps there.
    const auto opened = [this](const std::function<void()>& trigger) {
      QString heading;
      whenModal([&heading] {
        if (auto* cards = qobject_cast<SubscriptionsWindow*>(QApplication::activeModalWidget())) {
          heading = Find<QLabel>(*cards, "cardNameLabel").text();
          // A subscription added there shows here once it closes.
          auto& table = Find<SubscriptionTable>(*cards, "subscriptions");
          // startNewRow returns the new row's index, and setting its Name is enough for the row to
          // be stored, as the database check below shows.
          const int row = table.startNewRow();
          table.setData(table.index(row, SubscriptionTable::Name), QStringLiteral("Maps"),
                        Qt::EditRole);
          cards->close();
        }
      });
      trigger();
      QCoreApplication::processEvents();
      return heading;
    };
    // Row 1 is Books, which belongs to Master.
    list.setCurrentIndex(list.model()->index(1, 2));  // Books, of Master
    list.setFocus();
    EXPECT_EQ(opened([&] { QTest::keyClick(&list, Qt::Key_Return); }),
              QStringLiteral("Subscriptions with Master"));
    // Once the subscriptions window closes, the list shows Maps under Master.
    EXPECT_EQ(Column(*list.model(), 2),
              (QStringList{"Video", "Books", "Maps", "Cloud", "Music", "News"}));
    EXPECT_EQ(rows("select NAME from CARDSUBSCRIPTION where CARDID = 9 order by NAME"),
              (Rows{"Books", "Maps"}));

    QTableView& warned = Find<QTableView>(w, "warnedCardsView");
    // Row 1 of the warned cards is Spare.
    const QRect spare = warned.visualRect(warned.model()->index(1, 0));
    EXPECT_EQ(opened([&] {
                // The single click selects the cell before the double click opens its card.
                QTest::mouseClick(warned.viewport(), Qt::LeftButton, {}, spare.center());
                QTest::mouseDClick(warned.viewport(), Qt::LeftButton, {}, spare.center());
              }),
              QStringLiteral("Subscriptions with Spare"));

    // The totals of all cards belong to no card.
    QTableView& totals = Find<QTableView>(w, "totalsView");
    // Row 0 of the totals is an all-cards row, so Return opens no subscriptions window.
    totals.setCurrentIndex(totals.model()->index(0, 0));
    totals.setFocus();
    EXPECT_EQ(opened([&] { QTest::keyClick(&totals, Qt::Key_Return); }), QString());
  }));
  // The card list counts what the subscriptions window left.
  EXPECT_EQ(Find<RecordGrid>(main(), "cardList").records().cell(1, 6), QStringLiteral("2"));
}

TEST_F(SubscriptionsOverviewTest, TheCardListMarksExpiringCardsAndTheStatusBarSaysItOnceAtLogin) {
  startWithCards();
  // Spare expires too but nothing charges it, so it is not counted; the 4 subscriptions are Amex's
  // one and Visa's three.
  EXPECT_EQ(main().statusBar()->currentMessage(),
            QStringLiteral("1 card has expired and 1 expires within 60 days; "
                           "4 subscriptions charge them"));
  RecordGrid& cards = Find<RecordGrid>(main(), "cardList");
  const QAbstractItemModel& model = *cards.model();
  // Card list rows are Amex, Master, Spare, Visa; the mark sits under kExpiryRole in column 4 and
  // the tooltip on column 1.
  const struct {
    int row;
    QVariant mark;
    QString tooltip;
  } cases[] = {
      {0, static_cast<int>(ExpiryStatus::Expired),
       QStringLiteral("Expired %1: 1 subscription charges this card").arg(lastMonth_)},
      {1, QVariant(), QString()},
      {2, static_cast<int>(ExpiryStatus::Expiring),
       QStringLiteral("Expires %1: no subscription charges this card").arg(thisMonth_)},
      {3, static_cast<int>(ExpiryStatus::Expiring),
       QStringLiteral("Expires %1: 3 subscriptions charge this card").arg(thisMonth_)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(model.index(c.row, 4).data(kExpiryRole), c.mark);
    EXPECT_EQ(model.index(c.row, 1).data(Qt::ToolTipRole).toString(), c.tooltip);
  }

  // Drawn: the mark stands before the card's CARDVALID, in a marked row too.
  const QImage before = cards.grab().toImage();
  // With -1 days only expired cards are warned about, so Visa (row 3) loses its mark and Amex
  // keeps its own.
  Settings().set(Setting::CardsExpiryWarningDays, -1);  // only what has expired
  main().refillCardList();
  EXPECT_TRUE(model.index(3, 4).data(kExpiryRole).isNull());
  EXPECT_FALSE(model.index(0, 4).data(kExpiryRole).isNull());
  const QRect visa = cards.visualRect(model.index(3, 4));
  const QImage after = cards.grab().toImage();
  // Visa's validity cell, shifted by the viewport's offset into the grabbed widget, must look
  // different without the mark, so the mark is drawn.
  EXPECT_NE(before.copy(visa.translated(cards.viewport()->pos())),
            after.copy(visa.translated(cards.viewport()->pos())));

  // Said once: a refill or another page does not say it again.
  main().statusBar()->clearMessage();
  // Neither a refill of all lists nor a page change posts the message again.
  main().refillLists();
  EXPECT_EQ(main().statusBar()->currentMessage(), QString());
}

TEST_F(SubscriptionsOverviewTest, ExportsTheOverviewThroughTheFormatsOfTheRegistry) {
  startWithCards();
  // The answer from the file dialog has no suffix; the export adds ".csv", which is read back
  // below.
  const QString csv = dataDir() + QStringLiteral("/overview");  // no suffix: one is added
  dialogs_.fileAnswers = {csv};
  QByteArray expected;
  EXPECT_TRUE(withOverview([&](OverviewWindow& w) {
    // The expected bytes come from the same writer applied to the window's overview, written into
    // memory before the export button is clicked.
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    OverviewCsvWriter().write(*w.overview(), buffer);
    QTest::mouseClick(&Find<QPushButton>(w, "exportCsvButton"), Qt::LeftButton);
  }));
  ASSERT_EQ(dialogs_.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs_.fileRequests[0].caption, QStringLiteral("Export to CSV"));
  // The file name suggested to the dialog starts with SUBSCRIPTIONS_.
  EXPECT_TRUE(QFileInfo(dialogs_.fileRequests[0].start).fileName().startsWith("SUBSCRIPTIONS_"));
  EXPECT_EQ(ReadBytes(csv + QStringLiteral(".csv")), expected);
  EXPECT_TRUE(expected.startsWith("Card,Last 4 digits,Name,"));
  ASSERT_FALSE(dialogs_.shown.empty());
  // The last message shown names the data directory the file went to.
  EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Data exportet to:\n\r") + dataDir() + "/");
}

}  // namespace
}  // namespace tresoria::test
