// The archive's texts: tree node keys and Tags, the title a dropped address gets, and
// the description's limit.

#include "archive/archivenode.h"
#include "archive/infolimit.h"
#include "archive/urltitle.h"
#include "history/historylist.h"

#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

// The tags() table carries NodeKind in a column, and QTest stores column values as metatypes.
Q_DECLARE_METATYPE(NodeKind)

class tst_archivetext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A key is digits, one "@", then digits or nothing. The refused rows each break one part of
    // that: a sign, a space, a letter, a second "@", or a number too large for its type.
    void keySplitting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("L"); // as assigned; 99 stands for "left as it was"
        QTest::addColumn<int>("R");
        // With nothing after the "@" the split succeeds but leaves R alone, so R still reads 99
        // here.
        QTest::newRow("root") << u"0@"_s << true << 0 << 99;
        QTest::newRow("folder") << u"3@"_s << true << 3 << 99;
        QTest::newRow("bookmark") << u"12@7"_s << true << 12 << 7;
        // The top of qint32 and of qint16. The last two rows go one past each and must fail rather
        // than wrap around.
        QTest::newRow("largest numbers")
            << u"2147483647@32767"_s << true << std::numeric_limits<int>::max() << 32767;
        QTest::newRow("leading zeros") << u"007@08"_s << true << 7 << 8;
        QTest::newRow("no @") << u"12"_s << false << 99 << 99;
        QTest::newRow("empty") << QString() << false << 99 << 99;
        QTest::newRow("nothing before @") << u"@5"_s << false << 99 << 99;
        QTest::newRow("sign on the folder") << u"-3@"_s << false << 99 << 99;
        QTest::newRow("plus sign") << u"+3@1"_s << false << 99 << 99;
        QTest::newRow("sign on the bookmark") << u"3@-1"_s << false << 99 << 99;
        QTest::newRow("space") << u" 3@1"_s << false << 99 << 99;
        QTest::newRow("letter") << u"3@x"_s << false << 99 << 99;
        QTest::newRow("second @") << u"1@2@3"_s << false << 99 << 99;
        QTest::newRow("bookmark past 16 bits") << u"3@32768"_s << false << 99 << 99;
        QTest::newRow("folder past 32 bits") << u"2147483648@"_s << false << 99 << 99;
    }
    void keySplitting()
    {
        QFETCH(QString, key);
        QFETCH(bool, ok);
        QFETCH(int, L);
        QFETCH(int, R);
        // Both start at the table's 99, so a refused key that was half assigned shows up: "3@x"
        // must not leave 3 in l.
        qint32 l = 99;
        qint16 r = 99;
        QCOMPARE(archivenode::splitKey(key, l, r), ok);
        QCOMPARE(l, L);
        QCOMPARE(int(r), R);
    }

    void keys()
    {
        using namespace archivenode;
        QCOMPARE(rootKey(), u"0@"_s);
        QCOMPARE(rootText(), u"Archiv"_s);
        QCOMPARE(folderKey(3), u"3@"_s);
        // Folder numbers are 32 bits wide, so one past the bookmark limit of 32767 is still a
        // valid folder key.
        QCOMPARE(folderKey(32768), u"32768@"_s);
        QCOMPARE(bookmarkKey(3, 12), u"3@12"_s);
        QCOMPARE(numberedKey(u"x", 0), u"x0"_s);
        // numberedKey writes the sign of a negative number, though splitKey accepts no sign, so
        // not everything it builds can be split again.
        QCOMPARE(numberedKey(u"7@", -5), u"7@-5"_s);
        // The smallest qint32 has no positive counterpart, so its digits cannot be had by simply
        // negating it.
        QCOMPARE(numberedKey(QString(), std::numeric_limits<qint32>::min()), u"-2147483648"_s);
        QCOMPARE(numberedKey(u"1@", std::numeric_limits<qint32>::max()), u"1@2147483647"_s);
        // What a key is written as, it splits back into.
        qint32 l = 0;
        qint16 r = 0;
        QVERIFY(splitKey(bookmarkKey(40000, 32767), l, r));
        QCOMPARE(l, 40000);
        QCOMPARE(r, qint16(32767));
    }

    void tags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<NodeKind>("kind");
        QTest::newRow("root") << u"Archiv"_s << NodeKind::Root;
        QTest::newRow("folder") << u"Dir"_s << NodeKind::Folder;
        QTest::newRow("bookmark") << u"Url"_s << NodeKind::Bookmark;
        QTest::newRow("letter case") << u"url"_s << NodeKind::None;
        QTest::newRow("a picture key") << u"OpenDir"_s << NodeKind::None;
        QTest::newRow("empty") << QString() << NodeKind::None;
    }
    void tags()
    {
        QFETCH(QString, tag);
        QFETCH(NodeKind, kind);
        QCOMPARE(archivenode::kindOfTag(tag), kind);
        // Unrecognised tags do not come back: "url" gives None, and None gives an empty tag.
        if (kind != NodeKind::None)
            QCOMPARE(archivenode::tagOf(kind), tag);
        QVERIFY(archivenode::tagOf(NodeKind::None).isEmpty());
    }

    // An exact history match is tried first. Otherwise the address is trimmed, one closing
    // separator is dropped, and the title is what follows the last "/" or "\".
    void urlTitles_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        // The history holds http://h.example/p "Aus dem Verlauf" and C:\Verlauf\seite.html "Gemerkt".
        QTest::newRow("history title") << u"http://h.example/p"_s << u"Aus dem Verlauf"_s;
        QTest::newRow("page name") << u"http://x.example/dir/seite.html"_s << u"seite.html"_s;
        QTest::newRow("host after slash") << u"  http://x.example/  "_s << u"x.example"_s;
        QTest::newRow("local path") << u"C:\\Daten\\brief.txt"_s << u"brief.txt"_s;
        QTest::newRow("no separators") << u"  nur text "_s << u"nur text"_s;
        QTest::newRow("history differs in case") << u"HTTP://h.example/p"_s << u"p"_s;
        // Looked up as dropped, before trimming.
        QTest::newRow("history, but with a space") << u" http://h.example/p"_s << u"p"_s;
        // A "\" in a history address still gives the file name.
        QTest::newRow("history address with backslashes") << u"C:\\Verlauf\\seite.html"_s << u"seite.html"_s;
        QTest::newRow("folder path") << u"C:\\Daten\\"_s << u"Daten"_s;
        QTest::newRow("one closing slash only") << u"http://x.example/a//"_s << QString();
        QTest::newRow("only a slash") << u"/"_s << QString();
        QTest::newRow("name and slash") << u"name/"_s << u"name"_s;
        QTest::newRow("both separators") << u"http://x.example/a\\b.txt"_s << u"b.txt"_s;
    }
    void urlTitles()
    {
        QFETCH(QString, address);
        QFETCH(QString, title);
        HistoryList history;
        history.AddToHistory(u"http://h.example/p"_s, u"Aus dem Verlauf"_s, 10);
        history.AddToHistory(u"C:\\Verlauf\\seite.html"_s, u"Gemerkt"_s, 10);
        QCOMPARE(GetUrlTitle(address, history), title);
    }

    // A line break counts as two characters, so "a\nb" is 1 + 2 + 1 = 4.
    void storedLengths()
    {
        QCOMPARE(infolimit::storedLength(u""), 0);
        QCOMPARE(infolimit::storedLength(u"abc"), 3);
        QCOMPARE(infolimit::storedLength(u"a\nb"), 4);
        QCOMPARE(infolimit::storedLength(u"\n\n"), 4);
    }

    // The excess is taken from just before the cursor, where the new text went in. If too little
    // stands there, the rest comes off the end.
    void typingPastTheLimit_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cursorAfter"); // where the cut leaves the cursor
        QTest::newRow("typed at the end") << u"abcdef"_s << 6 << 4 << u"abcd"_s << 4;
        // Six characters with four allowed: the two before the cursor, "XY", go, and the cursor
        // moves from 4 to 2.
        QTest::newRow("typed in the middle") << u"abXYcd"_s << 4 << 4 << u"abcd"_s << 2;
        QTest::newRow("pasted at the start") << u"XYZWabcd"_s << 4 << 4 << u"abcd"_s << 0;
        QTest::newRow("cursor at the start cuts the end") << u"abcdef"_s << 0 << 4 << u"abcd"_s << 4;
        QTest::newRow("line break counts two") << u"ab\ncd"_s << 5 << 4 << u"ab\n"_s << 3;
        // A line break is taken back whole, even when one character would have done.
        QTest::newRow("line break taken whole") << u"abc\n"_s << 4 << 4 << u"abc"_s << 3;
        // Four too many but only "X" before the cursor: it goes first, then "abcdefg" is cut to
        // four from the end.
        QTest::newRow("too little before the cursor") << u"Xabcdefg"_s << 1 << 4 << u"abcd"_s << 4;
        // Without "X", "abc" counts 3 and the break would make it 5, so the cut falls before the
        // break and one place stays unused.
        QTest::newRow("tail stops before a line break") << u"Xabc\nd"_s << 1 << 4 << u"abc"_s << 3;
        QTest::newRow("within the limit") << u"abc"_s << 3 << 4 << u"abc"_s << 3;
    }
    void typingPastTheLimit()
    {
        QFETCH(QString, plain);
        QFETCH(int, cursor);
        QFETCH(int, allowed);
        QFETCH(QString, kept);
        QFETCH(int, cursorAfter);
        const infolimit::Cut cut = infolimit::cutToLimit(plain, cursor, allowed);
        // Checked first, because left() and mid() below would quietly accept a range outside the
        // text.
        QVERIFY(0 <= cut.from && cut.from <= cut.to && cut.to <= plain.size());
        QString rest = plain.left(cut.from) + plain.mid(cut.to);
        qsizetype at = cut.from;
        // tailFrom is a position in the text left after the first removal, not in plain, so it is
        // applied second. A negative value means the end stays whole.
        if (cut.tailFrom >= 0) {
            rest.truncate(cut.tailFrom);
            at = cut.tailFrom;
        }
        QCOMPARE(rest, kept);
        QCOMPARE(int(at), cursorAfter);
        // Less than the limit is allowed, since a line break is never split to fill it.
        QVERIFY(infolimit::storedLength(rest) <= allowed);
    }
};

// These tests only handle strings and the history list, so they run without a GUI application or a
// display.
QTEST_GUILESS_MAIN(tst_archivetext)
#include "tst_archivetext.moc"
