// The history window driven as a user drives it: fill order, sorts from the menu and
// the header, opening entries, keys, column widths and the minimum size.

#include "core/twips.h"
#include "history/frmhistory.h"
#include "support/framefixture.h"
#include "support/testframe.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// With the default hour each date cell ends in "12:00:00", which is what the expected texts in the
// date column rely on.
QDateTime at(int y, int m, int d, int hh = 12)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0, 0));
}

// Each test builds its own Env, so the history and the list of opened addresses never carry over
// from one test to the next.
struct Env : FrameFixture<TestFrame>
{
    Env() : FrameFixture(QSize(1000, 700)) { frame->move(40, 30); }
    // Three visits over a year's end, in the order they were made.
    void addYearEnd()
    {
        // Inserted as b, A, c, an order that no sort produces. By date, by address and by title
        // these three come out as A, b, c, so a test that has to tell the sorts apart needs a
        // further visit.
        frame->AddToHistory(u"http://b.example/"_s, u"beta"_s, at(2025, 12, 17));
        frame->AddToHistory(u"http://A.example/"_s, u"Alpha"_s, at(2026, 1, 3));
        frame->AddToHistory(u"http://c.example/"_s, u"gamma"_s, at(2025, 11, 30));
    }
};

// TextMatrix counts the header as row 0, so the data starts at row 1. An empty history still has
// one blank row and gives a list with one empty string, not an empty list.
QStringList column(const frmHistory* w, int col)
{
    QStringList out;
    for (int r = 1; r < w->Rows(); ++r)
        out << w->TextMatrix(r, col);
    return out;
}

// dataRow is a model row and counts from 0, one less than the same row in TextMatrix. The point is
// in viewport coordinates, so a click with it must go to grid->viewport().
QPoint cellCenter(QTableView* grid, int dataRow, int col)
{
    return grid->visualRect(grid->model()->index(dataRow, col)).center();
}

// The middle of the section keeps the press clear of the edges, where a header takes it as the
// start of a resize. A section at 100 that is 60 wide gives x = 130, relative to the header's
// viewport.
QPoint headerCenter(QTableView* grid, int col)
{
    QHeaderView* h = grid->horizontalHeader();
    return QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
}

} // namespace

// Each test opens the window through frmHistory::showFor and then checks two sides: the window's
// own rows and selection, and the frame's historyOpen and opened, which show what the window
// reported back.
class tst_frmhistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensFilledNewestFirstBelowTheFrame()
    {
        Env e;
        e.addYearEnd();
        QPointer<frmHistory> w = frmHistory::showFor(*e.frame);
        QVERIFY(w);
        QVERIFY(e.frame->historyOpen);
        QCOMPARE(w->parentWidget(), e.frame.get());
        QVERIFY(w->isWindow());
        QCOMPARE(w->windowTitle(), u"Historie"_s);
        // The window's top lies 650 twips below the frame's top. A twip is 1/1440 inch, so at 96
        // dpi that is about 43 pixels.
        QCOMPARE(w->y(), e.frame->y() + twips::toPixels(650, e.frame->logicalDpiX()));

        QCOMPARE(w->Rows(), 4);
        QCOMPARE((QStringList{w->TextMatrix(0, 0), w->TextMatrix(0, 1), w->TextMatrix(0, 2)}),
                 (QStringList{u"Adresse"_s, u"Titel"_s, u"Datum - Uhrzeit"_s}));
        QCOMPARE(column(w, 0),
                 (QStringList{u"http://A.example/"_s, u"http://b.example/"_s, u"http://c.example/"_s}));
        QCOMPARE(column(w, 2), (QStringList{u"03.01.2026 - 12:00:00"_s, u"17.12.2025 - 12:00:00"_s,
                                            u"30.11.2025 - 12:00:00"_s}));
        QVERIFY(w->Grid()->horizontalHeader()->font().bold());
        QCOMPARE(w->Grid()->model()->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        // The newest entry is selected across the row.
        QCOMPARE(w->Grid()->selectionModel()->currentIndex().row(), 0);
        // Three indexes are one row over the three columns; a selection of single cells would give
        // 1.
        QCOMPARE(w->Grid()->selectionModel()->selectedIndexes().size(), 3);

        // A second open brings the same window forward.
        QCOMPARE(frmHistory::showFor(*e.frame), w.data());
        QCOMPARE(e.frame->findChildren<frmHistory*>().size(), 1);
    }

    void menuSorts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("order");
        const QString A = u"http://A.example/"_s, b = u"http://b.example/"_s, c = u"http://c.example/"_s,
                      d = u"http://d.example/"_s;
        // Address ignores case; title is case-sensitive ("Zeta" before "beta"); date
        // is newest first.
        QTest::newRow("nach Adresse") << u"mn_SortAdr"_s << QStringList{A, b, c, d};
        QTest::newRow("nach Titel") << u"mn_SortTitel"_s << QStringList{A, d, b, c};
        // The dates run 1 February 2026, 3 January 2026, 17 December 2025, 30 November 2025.
        QTest::newRow("nach Datum") << u"mn_SortDate"_s << QStringList{d, A, b, c};
    }
    void menuSorts()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, order);
        Env e;
        e.addYearEnd();
        // This visit separates the three orders: d comes last by address, second by title and
        // first by date.
        e.frame->AddToHistory(u"http://d.example/"_s, u"Zeta"_s, at(2026, 2, 1));
        frmHistory* w = frmHistory::showFor(*e.frame);
        // Another order first, so the sort under test has something to undo.
        w->findChild<QAction*>(action == u"mn_SortAdr"_s ? u"mn_SortTitel"_s : u"mn_SortAdr"_s)->trigger();
        // The data row's text must equal the action's object name, as findChild returns null for a
        // name it does not find.
        w->findChild<QAction*>(action)->trigger();
        QCOMPARE(column(w, 0), order);
        // No data row is current, so Enter opens nothing.
        QVERIFY(!w->Grid()->selectionModel()->currentIndex().isValid());
        QTest::keyClick(w->Grid(), Qt::Key_Return);
        QVERIFY(e.frame->opened.isEmpty());
    }

    void menuStructure()
    {
        Env e;
        frmHistory* w = frmHistory::showFor(*e.frame);
        QMenu* m = w->mn_Historie();
        QCOMPARE(m->title(), u"&Tabelle"_s);
        QStringList names;
        for (QAction* a : m->actions())
            names << a->objectName();
        // These are the top-level entries only. The sort actions sit below mn_Sortieren and do not
        // appear here, though findChild reaches them from the window.
        QCOMPARE(names, (QStringList{u"mn_Aktualisieren"_s, u"mn_tz1"_s, u"mn_Sortieren"_s, u"mn_tz2"_s,
                                     u"mn_Schließen"_s}));
        QCOMPARE(w->findChild<QAction*>(u"mn_Aktualisieren"_s)->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(w->findChild<QAction*>(u"mn_Schließen"_s)->text(), u"Schlie&ßen"_s);

        // A right-click in the grid pops the same menu up and selects nothing.
        w->Grid()->selectionModel()->clear();
        QTest::mouseClick(w->Grid()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QTRY_VERIFY(m->isVisible());
        QVERIFY(!w->Grid()->selectionModel()->currentIndex().isValid());
        // An open popup takes mouse and keyboard input, so it is closed before the test ends.
        m->hide();
    }

    // A press on a header sorts by that column and blocks opening until the next
    // press on a data row.
    void headerClickBlocksDoubleClick()
    {
        Env e;
        e.addYearEnd();
        frmHistory* w = frmHistory::showFor(*e.frame);
        QTableView* g = w->Grid();
        // A double-click arrives as a press, a release and the double-click itself.
        QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCenter(g, 1));
        QTest::mouseDClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCenter(g, 1));
        QVERIFY(w->HeaderClicked());
        // The header was pressed twice and the titles still ascend: a repeated press does not
        // reverse the order.
        QCOMPARE(column(w, 1), (QStringList{u"Alpha"_s, u"beta"_s, u"gamma"_s}));
        QVERIFY(e.frame->opened.isEmpty());
        QVERIFY(e.frame->historyOpen);

        // Keyboard moves alone do not lift the block.
        g->setCurrentIndex(g->model()->index(1, 0));
        // A valid row is current here, so what stops Return is the block left by the header press
        // and not a missing selection.
        QTest::keyClick(g, Qt::Key_Return);
        QVERIFY(e.frame->opened.isEmpty());

        // Opening an entry deletes the window, after which w dangles. From the double-click on,
        // only guard may be asked whether it still exists.
        QPointer<frmHistory> guard = w;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 2, 0));
        QVERIFY(!w->HeaderClicked());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 2, 0));
        QVERIFY(!e.frame->historyOpen);
        QCOMPARE(e.frame->opened, QStringList{u"http://c.example/"_s});
        // historyOpen is already false at this point, but the window itself goes later, from the
        // event loop, hence the waiting check.
        QTRY_VERIFY(!guard);
    }

    void enterOpensAndCloses()
    {
        Env e;
        e.addYearEnd();
        QPointer<frmHistory> w = frmHistory::showFor(*e.frame);
        QTableView* g = w->Grid();
        // Row 1 is the second newest visit, b. The click lands in the title column, yet the row's
        // address is what opens.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 1, 1));
        QTest::keyClick(g, Qt::Key_Enter);
        QCOMPARE(e.frame->opened, QStringList{u"http://b.example/"_s});
        QVERIFY(!e.frame->historyOpen);
        QTRY_VERIFY(!w);
    }

    void closingKeysAndEmptyHistory_data()
    {
        // The rows differ in the key and in the widget that receives it; the outcome is the same
        // for each: nothing opened, window closed.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onGrid");
        QTest::newRow("Esc in the grid") << int(Qt::Key_Escape) << true;
        QTest::newRow("Esc in the window") << int(Qt::Key_Escape) << false;
        QTest::newRow("Enter on the empty row") << int(Qt::Key_Return) << true;
    }
    void closingKeysAndEmptyHistory()
    {
        QFETCH(int, key);
        QFETCH(bool, onGrid);
        Env e;
        QPointer<frmHistory> w = frmHistory::showFor(*e.frame);
        // An empty history: the header and one empty row.
        QCOMPARE(w->Rows(), 2);
        QCOMPARE(w->TextMatrix(1, 0), QString());
        // The cast gives both branches of the conditional a common type, QWidget*.
        QTest::keyClick(onGrid ? static_cast<QWidget*>(w->Grid()) : w.data(), Qt::Key(key));
        QVERIFY(e.frame->opened.isEmpty());
        QVERIFY(!e.frame->historyOpen);
        QTRY_VERIFY(!w);
    }

    void refreshShowsNewVisits()
    {
        Env e;
        e.addYearEnd();
        frmHistory* w = frmHistory::showFor(*e.frame);
        e.frame->AddToHistory(u"http://new.example/"_s, u"neu"_s, at(2026, 2, 1));
        // An open window does not follow the history: the fourth visit is recorded, but the grid
        // keeps three data rows and the header until F5.
        QCOMPARE(w->Rows(), 4);
        // By address the new visit would be the last row. Leaving date order first makes its
        // arrival in row 1 proof that the refresh sorted again.
        w->findChild<QAction*>(u"mn_SortAdr"_s)->trigger();
        // A shortcut fires only in the active window, so F5 sent earlier could be lost.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->Grid(), Qt::Key_F5);
        QCOMPARE(w->Rows(), 5);
        // A refresh sorts by date again.
        QCOMPARE(w->TextMatrix(1, 0), u"http://new.example/"_s);
    }

    void dragCarriesTheAddress()
    {
        Env e;
        e.addYearEnd();
        frmHistory* w = frmHistory::showFor(*e.frame);
        QAbstractItemModel* m = w->Grid()->model();
        QVERIFY(w->Grid()->dragEnabled());
        QVERIFY(m->flags(m->index(1, 1)) & Qt::ItemIsDragEnabled);
        // A selected row hands over three indexes, but the text must hold the address once. The
        // caller owns what mimeData returns, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(m->mimeData({m->index(1, 0), m->index(1, 1), m->index(1, 2)}));
        QVERIFY(data);
        QCOMPARE(data->text(), u"http://b.example/"_s);
    }

    // With few rows the columns leave 100 twips, with more than fit 350.
    void columnWidthsFollowScrollBar_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("margin");
        QTest::newRow("fits") << 1 << 100;
        QTest::newRow("scrolls") << 40 << 350;
    }
    void columnWidthsFollowScrollBar()
    {
        QFETCH(int, entries);
        QFETCH(int, margin);
        Env e;
        // Each address must be new, as a revisit replaces its entry and adds no row. The seconds
        // keep the times distinct.
        for (int i = 0; i < entries; ++i)
            e.frame->AddToHistory(u"http://e%1.example/"_s.arg(i), QString(), at(2026, 1, 1).addSecs(i));
        frmHistory* w = frmHistory::showFor(*e.frame);
        const qreal dpi = w->logicalDpiX();
        // A grid 9000 twips wide and high enough for a few rows.
        w->resize(twips::toPixels(9000, dpi), twips::toPixels(3000, dpi));
        QTRY_COMPARE(w->Grid()->width(), twips::toPixels(9000, dpi));
        // Converted back from real pixels, because whole pixels need not give exactly 9000 twips
        // at every resolution.
        const int inner = twips::fromPixels(w->Grid()->width(), dpi);
        // With 9000 twips, (9000 - 100) / 2.5 = 3560 and (9000 - 350) / 2.5 = 3460. The date
        // column gets the rest, 1780 or 1730, so the three widths and the margin add up to the
        // inner width.
        const int side = int(std::nearbyint((inner - margin) / 2.5));
        QCOMPARE(w->ColWidth(0), side);
        QCOMPARE(w->ColWidth(1), side);
        QCOMPARE(w->ColWidth(2), inner - margin - 2 * side);
        QCOMPARE(w->Grid()->columnWidth(0), twips::toPixels(side, dpi));
        if (dpi == 96)
            QCOMPARE(w->ColWidth(0), margin == 100 ? 3560 : 3460);
    }

    void minimumSizeSpringsBack()
    {
        Env e;
        frmHistory* w = frmHistory::showFor(*e.frame);
        const qreal dpi = w->logicalDpiX();
        w->resize(20, 20);
        // The limits count the window's borders, hence frameGeometry. The correction may come
        // after resize returns, so the width is waited for first.
        QTRY_VERIFY(w->frameGeometry().width() >= twips::toPixels(2500, dpi));
        QVERIFY(w->frameGeometry().height() >= twips::toPixels(1590, dpi));
        QCOMPARE(w->frameGeometry().width(), twips::toPixels(2500, dpi));
    }
};

// QTEST_MAIN creates the application object that widgets need. The .moc include must follow the
// class, as Q_OBJECT is used in a source file.
QTEST_MAIN(tst_frmhistory)
#include "tst_frmhistory.moc"
