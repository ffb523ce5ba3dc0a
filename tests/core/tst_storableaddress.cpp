// Addresses the code page cannot hold, kept as the same address in pure ASCII.

#include "core/storableaddress.h"

#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// Each expected address is checked twice, as text and as a QUrl equal to the original, so that
// escaping cannot quietly change where it leads.
class tst_storableaddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << u"https://example.org/a?b=c#d"_s << u"https://example.org/a?b=c#d"_s;
        QTest::newRow("umlauts fit as they are")
            << u"https://example.org/Grüße"_s << u"https://example.org/Grüße"_s;
        // Once one character does not fit, the address is written in its encoded form: < and >
        // become %3C and %3E although the code page holds them.
        QTest::newRow("emoji in the path")
            << u"https://example.org/<x>\U0001F600"_s << u"https://example.org/%3Cx%3E%F0%9F%98%80"_s;
        // Escapes are the UTF-8 bytes: U+2192 becomes %E2%86%92.
        QTest::newRow("query and fragment") << u"https://example.org/s?q=\u041C\u0438\u0440#\u2192"_s
                                            << u"https://example.org/s?q=%D0%9C%D0%B8%D1%80#%E2%86%92"_s;
        QTest::newRow("host in ACE") << u"http://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/"_s
                                     << u"http://xn--e1afmkfd.xn--p1ai/"_s;
        QTest::newRow("local path") << u"/home/\u044E\u0437\u0435\u0440/Start.html"_s
                                    << u"file:///home/%D1%8E%D0%B7%D0%B5%D1%80/Start.html"_s;
        // Text that is no address gives an empty result instead of a damaged one.
        QTest::newRow("no address at all") << u"nur \u2192 Text"_s << QString();
    }
    void storable()
    {
        QFETCH(QString, address);
        QFETCH(QString, stored);
        const QString got = codepage::storableAddress(address);
        QCOMPARE(got, stored);
        if (!got.isEmpty() && got != address) {
            QVERIFY(codepage::canHold(got));
            // The same address for an engine that reads it.
            const QUrl original = address.startsWith(u'/') ? QUrl::fromLocalFile(address) : QUrl(address);
            // A local path is compared through fromLocalFile, as QUrl alone would read it as a
            // relative address without a scheme.
            QCOMPARE(QUrl(got), original);
        }
    }

    void unheldCharacters()
    {
        QVERIFY(codepage::canHold(u"Grüße € – ?"_s));
        QCOMPARE(codepage::unheldCharacters(u"Grüße € – ?"_s), QString());
        QVERIFY(!codepage::canHold(u"a\U0001F600"_s));
        // Each character is listed once, in order of first appearance: U+041C occurs twice in the
        // input. The emoji stays whole, and the space in the expected text is removed before
        // comparing.
        QCOMPARE(codepage::unheldCharacters(u"\u041C\u0438\u041C \U0001F600 \u0101"_s),
                 u"\u041C\u0438 \U0001F600\u0101"_s.remove(u' '));
    }
};

QTEST_GUILESS_MAIN(tst_storableaddress)
#include "tst_storableaddress.moc"
