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
        QTest::newRow("two pairs keep inner") << u"\"\"x\"\""_s << u"\"x\""_s;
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
};

QTEST_GUILESS_MAIN(tst_textutil)
#include "tst_textutil.moc"
