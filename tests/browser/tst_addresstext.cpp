// What a text in the address bar stands for: local file or web address, and whether it
// is a script address.

#include "browser/addresstext.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks how the address bar's text is read: toUrl turns it into a local file or web address, and
// isScript tells whether it would run as a script. Each check is a table of rows run by the slot
// of the same name, so a new case needs only a new row. The toUrl slot also prepares a working
// folder holding files named like two of its inputs, which shows that such names still become web
// addresses.
class tst_addresstext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        const QString home = QDir::homePath();
        QTest::newRow("absolute path") << u"/tmp/a b.html"_s << QUrl::fromLocalFile(u"/tmp/a b.html"_s);
        QTest::newRow("home folder") << u"~"_s << QUrl::fromLocalFile(home);
        QTest::newRow("in the home folder")
            << u"~/seite.html"_s << QUrl::fromLocalFile(home + u"/seite.html"_s);
        QTest::newRow("spaces around") << u"  http://a/  "_s << QUrl(u"http://a/"_s);
        // Both names exist in the working folder of the test.
        QTest::newRow("host name") << u"example.org"_s << QUrl(u"http://example.org"_s);
        QTest::newRow("relative path") << u"sub/seite.html"_s << QUrl(u"http://sub/seite.html"_s);
        // Only blanks are left out of this text, so nothing remains and the result equals a
        // default QUrl.
        QTest::newRow("empty") << u"  "_s << QUrl();
    }
    void toUrl()
    {
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        QTemporaryDir cwd;
        QVERIFY(QDir(cwd.path()).mkpath(u"sub"_s));
        for (const QString& name : {u"example.org"_s, u"sub/seite.html"_s}) {
            QFile f(cwd.path() + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        // Declared after cwd, so it runs first on every exit, a failed check included: the old
        // folder is current again before the temporary one is removed.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        QCOMPARE(addresstext::toUrl(text), url);
    }

    void isScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("script");
        QTest::newRow("plain") << u"javascript:alert(1)"_s << true;
        QTest::newRow("upper case") << u"JavaScript:alert(1)"_s << true;
        QTest::newRow("spaces before") << u"  javascript:alert(1)"_s << true;
        // The hex escape ends at the j, which is no hex digit, so the text is two control
        // characters followed by the scheme.
        QTest::newRow("control character before") << u"\x01\x1fjavascript:alert(1)"_s << true;
        QTest::newRow("tab inside") << u"java\tscript:alert(1)"_s << true;
        QTest::newRow("line breaks inside") << u"jav\r\nascript:alert(1)"_s << true;
        QTest::newRow("web address") << u"http://a/?q=javascript:x"_s << false;
        QTest::newRow("no colon") << u"javascript"_s << false;
        QTest::newRow("other scheme") << u"xjavascript:alert(1)"_s << false;
        // Unlike a tab or line break, a blank inside the scheme is not skipped, so this is no
        // script address.
        QTest::newRow("space inside") << u"java script:alert(1)"_s << false;
    }
    void isScript()
    {
        QFETCH(QString, text);
        QFETCH(bool, script);
        QCOMPARE(addresstext::isScript(text), script);
    }
};

QTEST_GUILESS_MAIN(tst_addresstext)
#include "tst_addresstext.moc"
