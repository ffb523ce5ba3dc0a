/*
 * Checks two text functions that need no set-up, one removing enclosing quotes and one making
 * titles harmless to display. Each has a table of inputs and expected outputs, and Qt Test runs
 * the check of the same name once for every row.
 */
#include "core/textutil.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_textutil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stripQuotes_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("plain") << u"a b"_s << u"a b"_s;
        QTest::newRow("one pair") << u"\"C:\\x y.htm\""_s << u"C:\\x y.htm"_s;
        // Only the outermost pair goes; the result is not stripped again.
        QTest::newRow("two pairs keep inner") << u"\"\"x\"\""_s << u"\"x\""_s;
        // One character is both first and last here, so a pair needs a length of at least two.
        QTest::newRow("lone quote") << u"\""_s << u"\""_s;
        QTest::newRow("two quotes") << u"\"\""_s << QString();
        QTest::newRow("leading only") << u"\"x"_s << u"\"x"_s;
        QTest::newRow("trailing only") << u"x\""_s << u"x\""_s;
        QTest::newRow("inner quotes") << u"a\"b\"c"_s << u"a\"b\"c"_s;
    }
    void stripQuotes()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(textutil::stripQuotes(in), out);
    }

    void neutralTitle_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << u"Über uns – Ärzte"_s << u"Über uns – Ärzte"_s;
        QTest::newRow("empty") << QString() << QString();
        // The override would show the rest backwards, so that a name ending in fdp.exe appears to
        // end in exe.pdf.
        QTest::newRow("right-to-left override") << u"Rechnung\u202Efdp.exe"_s << u"Rechnungfdp.exe"_s;
        QTest::newRow("every embedding and override")
            << u"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"_s << u"abcdef"_s;
        QTest::newRow("isolates") << u"\u2066a\u2067b\u2068c\u2069"_s << u"abc"_s;
        QTest::newRow("direction marks") << u"x\u200Ey\u200Fz\u061C"_s << u"xyz"_s;
        // Each control character becomes its own space, so \r\n leaves two.
        QTest::newRow("line breaks and tab") << u"eins\r\nzwei\tdrei"_s << u"eins  zwei drei"_s;
        QTest::newRow("NUL, DEL and C1") << u"a"_s + QChar(0) + u"b\u007Fc\u0085d\u009Fe"_s << u"a b c d e"_s;
        QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"a b c"_s;
        // Hebrew and Arabic stay as they are; only the steering marks go.
        QTest::newRow("right-to-left script")
            << u"\u05E9\u05DC\u05D5\u05DD 1"_s << u"\u05E9\u05DC\u05D5\u05DD 1"_s;
        // Joiners are invisible too, but they shape letters and emoji, so format characters must
        // not be removed wholesale.
        QTest::newRow("joiners stay") << u"a\u200Db\u200Cc"_s << u"a\u200Db\u200Cc"_s;
    }
    void neutralTitle()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(textutil::neutralTitle(in), out);
    }
};

QTEST_GUILESS_MAIN(tst_textutil)
#include "tst_textutil.moc"
