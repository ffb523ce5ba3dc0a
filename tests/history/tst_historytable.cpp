// The history window's rows without a display: date text, fill order and the sorts,
// and the column-width arithmetic.

#include "history/historytable.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms));
}

QStringList urls(const HistoryTable& t)
{
    QStringList out;
    for (const HistoryRow& r : t.rows())
        out << r.url;
    return out;
}

} // namespace

class tst_historytable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dateText_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("leading zeros") << at(2026, 1, 3, 7, 5, 9) << u"03.01.2026 - 07:05:09"_s;
        QTest::newRow("24-hour clock") << at(2025, 12, 17, 23, 59, 58) << u"17.12.2025 - 23:59:58"_s;
        QTest::newRow("milliseconds dropped") << at(2025, 6, 1, 0, 0, 0, 999) << u"01.06.2025 - 00:00:00"_s;
    }
    void dateText()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(HistoryTable::dateText(date), text);
    }

    // The newest visit first, also across a month's and a year's end, where the text
    // (day first) would put 17 December before 3 January.
    void fillSortsByMomentNewestFirst()
    {
        HistoryList h;
        h.AddToHistory(u"dec17"_s, u"D"_s, 50, at(2025, 12, 17));
        h.AddToHistory(u"jan03"_s, u"J"_s, 50, at(2026, 1, 3));
        h.AddToHistory(u"feb28"_s, u"F"_s, 50, at(2026, 2, 28));
        h.AddToHistory(u"mar01"_s, u"M"_s, 50, at(2026, 3, 1));
        HistoryTable t;
        t.fill(h);
        QCOMPARE(urls(t), (QStringList{u"mar01"_s, u"feb28"_s, u"jan03"_s, u"dec17"_s}));
        QCOMPARE(t.at(0).title, u"M"_s);
        QCOMPARE(t.at(0).dateText, u"01.03.2026 - 12:00:00"_s);
    }

    // Within one second the list's order stands, even after another sort in between,
    // and milliseconds the grid does not show do not reorder.
    void sameSecondKeepsHistoryOrder()
    {
        HistoryList h;
        h.AddToHistory(u"z-first"_s, u"b"_s, 50, at(2026, 1, 1, 10, 0, 0, 900));
        h.AddToHistory(u"a-second"_s, u"a"_s, 50, at(2026, 1, 1, 10, 0, 0, 100));
        h.AddToHistory(u"m-older"_s, u"c"_s, 50, at(2026, 1, 1, 9, 59, 59));
        HistoryTable t;
        t.fill(h);
        QCOMPARE(urls(t), (QStringList{u"z-first"_s, u"a-second"_s, u"m-older"_s}));
        t.sortBy(HistoryTable::ColAddress);
        QCOMPARE(urls(t), (QStringList{u"a-second"_s, u"m-older"_s, u"z-first"_s}));
        t.sortBy(HistoryTable::ColDate);
        QCOMPARE(urls(t), (QStringList{u"z-first"_s, u"a-second"_s, u"m-older"_s}));
    }

    void sorts_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("order");
        // Address ignores case: "B" between "a" and "c"; equal keys keep date order.
        QTest::newRow("address") << int(HistoryTable::ColAddress)
                                 << QStringList{u"a.de"_s, u"B.de"_s, u"C.DE"_s, u"c.de"_s};
        // Title is case-sensitive: upper case before lower case.
        QTest::newRow("title") << int(HistoryTable::ColTitle)
                               << QStringList{u"C.DE"_s, u"c.de"_s, u"a.de"_s, u"B.de"_s};
        QTest::newRow("date") << int(HistoryTable::ColDate)
                              << QStringList{u"C.DE"_s, u"c.de"_s, u"B.de"_s, u"a.de"_s};
        QTest::newRow("unknown column keeps order")
            << 7 << QStringList{u"C.DE"_s, u"c.de"_s, u"B.de"_s, u"a.de"_s};
    }
    void sorts()
    {
        QFETCH(int, column);
        QFETCH(QStringList, order);
        HistoryList h;
        h.AddToHistory(u"a.de"_s, u"eins"_s, 50, at(2026, 1, 1));
        h.AddToHistory(u"B.de"_s, u"zwei"_s, 50, at(2026, 1, 2));
        h.AddToHistory(u"c.de"_s, u"Drei"_s, 50, at(2026, 1, 3));
        h.AddToHistory(u"C.DE"_s, u"Art"_s, 50, at(2026, 1, 4));
        HistoryTable t;
        t.fill(h);
        t.sortBy(column);
        QCOMPARE(urls(t), order);
    }

    void emptyHistory()
    {
        HistoryTable t;
        t.fill(HistoryList{});
        QCOMPARE(t.count(), 0);
        t.sortBy(HistoryTable::ColTitle);
        QCOMPARE(t.count(), 0);
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("date");
        QTest::newRow("no scroll bar") << 9000 << 100 << 3560 << 1780;
        QTest::newRow("scroll bar") << 9000 << 350 << 3460 << 1730;
        // 8901 / 2.5 = 3560.4 → 3560; the date column takes what is left.
        QTest::newRow("rounded down") << 9001 << 100 << 3560 << 1781;
        // 8903 / 2.5 = 3561.2 → 3561
        QTest::newRow("rest to date") << 9003 << 100 << 3561 << 1781;
        // 8904 / 2.5 = 3561.6 → 3562
        QTest::newRow("rounded up") << 9004 << 100 << 3562 << 1780;
    }
    void columnWidths()
    {
        QFETCH(int, innerWidth);
        QFETCH(int, margin);
        QFETCH(int, address);
        QFETCH(int, date);
        const historycolumns::Widths w = historycolumns::fit(innerWidth, margin);
        QCOMPARE(w.address, address);
        QCOMPARE(w.title, address);
        QCOMPARE(w.date, date);
    }

    void marginAndInitialWidths()
    {
        // Two grid rows of 300 twips need 600: 599 shows a scroll bar, 600 does not.
        QCOMPARE(historycolumns::margin(599, 300, 2), 350);
        QCOMPARE(historycolumns::margin(600, 300, 2), 100);
        // 9 × 3.5 / 9 = 3.5 → 4 and 27 × 3.5 / 9 = 10.5 → 10: ties go to the even one.
        const historycolumns::Widths a = historycolumns::initial(9);
        QCOMPARE((QList<int>{a.address, a.title, a.date}), (QList<int>{4, 4, 2}));
        const historycolumns::Widths b = historycolumns::initial(27);
        QCOMPARE((QList<int>{b.address, b.title, b.date}), (QList<int>{10, 10, 6}));
        const historycolumns::Widths c = historycolumns::initial(9000);
        QCOMPARE((QList<int>{c.address, c.title, c.date}), (QList<int>{3500, 3500, 2000}));
    }
};

QTEST_GUILESS_MAIN(tst_historytable)
#include "tst_historytable.moc"
