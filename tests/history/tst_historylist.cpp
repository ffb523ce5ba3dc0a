// AddToHistory's insertion, replacement and length rules, as a table of visits.

#include "history/historylist.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// HistoryList is driven directly, with no window. The length limit goes in with each AddToHistory
// call, which is what lets rules() change it halfway through a sequence of visits.
class tst_historylist : public QObject
{
    Q_OBJECT

    static QStringList urls(const HistoryList& h)
    {
        QStringList out;
        for (const HistoryItem& i : h.items())
            out << i.Url();
        return out;
    }

private Q_SLOTS:
    void rules_data()
    {
        // Each visit is "url" or "url|title"; a visit "!n" sets HistoryRows to n.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("visits");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("appended in order")
            << 50 << QStringList{u"A"_s, u"B"_s, u"C"_s} << QStringList{u"A"_s, u"B"_s, u"C"_s};
        // The second visit to A leaves it in first place; it does not move to the end.
        QTest::newRow("revisit keeps place")
            << 50 << QStringList{u"A"_s, u"B"_s, u"C"_s, u"A"_s} << QStringList{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("case-sensitive") << 50 << QStringList{u"http://a/"_s, u"http://A/"_s}
                                        << QStringList{u"http://a/"_s, u"http://A/"_s};
        // D is the fourth entry for a limit of 3, so A, the oldest, goes and D is appended.
        QTest::newRow("oldest pushed out")
            << 3 << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s} << QStringList{u"B"_s, u"C"_s, u"D"_s};
        QTest::newRow("revisit at limit pushes nothing")
            << 3 << QStringList{u"A"_s, u"B"_s, u"C"_s, u"B"_s} << QStringList{u"A"_s, u"B"_s, u"C"_s};
        QTest::newRow("zero records nothing") << 0 << QStringList{u"A"_s, u"B"_s} << QStringList{};
        QTest::newRow("negative records nothing") << -1 << QStringList{u"A"_s} << QStringList{};
        // A new entry pushes out one old one, however far the list is over the limit. With five
        // entries and the limit lowered to 3, F removes A and five remain.
        QTest::newRow("lowered limit keeps length")
            << 50 << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"!3"_s, u"F"_s}
            << QStringList{u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};
        // A limit of 0 blocks recording on an empty list, but not here: C pushes out A and D
        // pushes out B, so the length stays at two.
        QTest::newRow("limit set to zero keeps length")
            << 50 << QStringList{u"A"_s, u"B"_s, u"!0"_s, u"C"_s, u"D"_s} << QStringList{u"C"_s, u"D"_s};
        QTest::newRow("substring is another address") << 50 << QStringList{u"http://x/a"_s, u"http://x/"_s}
                                                      << QStringList{u"http://x/a"_s, u"http://x/"_s};
    }
    void rules()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, visits);
        QFETCH(QStringList, expected);
        HistoryList h;
        for (const QString& v : visits) {
            // "!3" sets the limit to 3 for the visits after it and is not a visit itself.
            if (v.startsWith(u'!')) {
                rows = v.mid(1).toInt();
                continue;
            }
            // No time is passed, so these rows say nothing about dates;
            // revisitReplacesTitleAndTime covers them.
            h.AddToHistory(v, v + u" title"_s, qint16(rows));
        }
        QCOMPARE(urls(h), expected);
    }

    void revisitReplacesTitleAndTime()
    {
        HistoryList h;
        const QDateTime t1(QDate(2024, 5, 1), QTime(10, 0, 0));
        const QDateTime t2 = t1.addSecs(90);
        h.AddToHistory(u"A"_s, u"Alt"_s, 50, t1);
        h.AddToHistory(u"B"_s, QString(), 50, t1);
        h.AddToHistory(u"A"_s, QString(), 50, t2); // an empty title replaces a real one
        h.AddToHistory(u"B"_s, u"Neu"_s, 50, t2);  // and a real one an empty one
        // Four calls, two addresses: the revisits changed the entries in place.
        QCOMPARE(h.count(), 2);
        QCOMPARE(h.at(0).Url(), u"A"_s);
        QCOMPARE(h.at(0).Title(), QString());
        QCOMPARE(h.at(0).UrlDate(), t2);
        QCOMPARE(h.at(1).Title(), u"Neu"_s);
        QCOMPARE(h.find(u"B"_s)->UrlDate(), t2);
        // find compares case and returns null for an address it does not hold, so its result needs
        // a check before use.
        QVERIFY(h.find(u"b"_s) == nullptr);
    }

    void sortSel()
    {
        HistoryItem i;
        QCOMPARE(i.SortSel(), qint16(2));
        i.setSortSel(0);
        QCOMPARE(i.SortSel(), qint16(0));
        // The value before this was 0, so the 2 that follows is the fallback for an out-of-range
        // number and not the old value kept.
        i.setSortSel(3);
        QCOMPARE(i.SortSel(), qint16(2));
        i.setSortSel(-1);
        QCOMPARE(i.SortSel(), qint16(2));
    }
};

// The list needs no widgets, so this runs without a display.
QTEST_GUILESS_MAIN(tst_historylist)
#include "tst_historylist.moc"
