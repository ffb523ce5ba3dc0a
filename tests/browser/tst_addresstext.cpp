// What a text in the address bar stands for: local file or web address, and whether it
// is a script address, and whether it is one of the web engine's own addresses.

#include "browser/addresstext.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Table-driven checks of how typed address text is classified. Each test slot runs once per row of
// its _data partner, which fixes the expected answer for one spelling. Script detection is tested
// on the raw text, while the engine-address check gets the URL that toUrl makes of the text, so
// its rows depend on both functions. Only the toUrl test touches process-wide state, the working
// folder, and it puts that back after each row.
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
        // The first segment becomes the host: "sub/seite.html" gives host "sub" and path
        // "/seite.html", even though a file of that relative path exists.
        QTest::newRow("relative path") << u"sub/seite.html"_s << QUrl(u"http://sub/seite.html"_s);
        // Blank text has to give an empty QUrl, not a web address without a host.
        QTest::newRow("empty") << u"  "_s << QUrl();
    }
    void toUrl()
    {
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        QTemporaryDir cwd;
        // QFile creates no folders, so "sub" must exist before the file in it is opened.
        QVERIFY(QDir(cwd.path()).mkpath(u"sub"_s));
        for (const QString& name : {u"example.org"_s, u"sub/seite.html"_s}) {
            QFile f(cwd.path() + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        // Declared after cwd, so it runs first: the process leaves the temporary folder before
        // that is removed. It also runs when QCOMPARE fails and returns early.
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
        // The escape \x1f ends at "j", which is no hex digit, so two control characters precede
        // the scheme.
        QTest::newRow("control character before") << u"\x01\x1fjavascript:alert(1)"_s << true;
        QTest::newRow("tab inside") << u"java\tscript:alert(1)"_s << true;
        QTest::newRow("line breaks inside") << u"jav\r\nascript:alert(1)"_s << true;
        QTest::newRow("web address") << u"http://a/?q=javascript:x"_s << false;
        QTest::newRow("no colon") << u"javascript"_s << false;
        QTest::newRow("other scheme") << u"xjavascript:alert(1)"_s << false;
        // Unlike the tab and line breaks above, a space within the word is not skipped, so no
        // script scheme results.
        QTest::newRow("space inside") << u"java script:alert(1)"_s << false;
    }
    void isScript()
    {
        QFETCH(QString, text);
        QFETCH(bool, script);
        QCOMPARE(addresstext::isScript(text), script);
    }

    // The engine's own addresses as a user, a bookmark or a page may spell them, each read
    // the way the address bar reads it.
    void isEngineInternal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("internal");
        for (const char* debug :
             {"chrome://gpucrash", "chrome://inducebrowsercrashforrealz", "chrome://uithreadhang",
              "chrome://crash", "chrome://kill", "chrome://hang", "chrome://shorthang", "chrome://gpuhang",
              "chrome://gpuclean", "chrome://memory-exhaust", "chrome://quit", "chrome://restart",
              "chrome://badcastcrash", "chrome://checkcrash", "chrome://crashdump",
              "chrome://delayeduithreadhang", "chrome://crash/rust", "chrome://inducebrowserdcheckforrealz/"})
            QTest::newRow(debug) << QString::fromLatin1(debug) << true;
        QTest::newRow("upper case") << u"CHROME://GPUCRASH/"_s << true;
        QTest::newRow("spaces around") << u"  chrome://gpucrash  "_s << true;
        QTest::newRow("without slashes") << u"chrome:gpucrash"_s << true;
        QTest::newRow("three slashes") << u"chrome:///gpucrash"_s << true;
        // %63 is "c", so the host decodes to "gpucrash".
        QTest::newRow("encoded host") << u"chrome://gpu%63rash"_s << true;
        QTest::newRow("shown page with a port") << u"chrome://gpu:80/"_s << true;
        QTest::newRow("shown page with a user") << u"chrome://x@gpu/"_s << true;
        // A chrome page that is not known counts as internal, so new ones are covered without
        // being listed.
        QTest::newRow("unknown page") << u"chrome://settings"_s << true;
        QTest::newRow("about alias") << u"about:crash"_s << true;
        QTest::newRow("source view") << u"view-source:chrome://crash"_s << true;
        QTest::newRow("devtools") << u"devtools://devtools/bundled/inspector.html"_s << true;
        QTest::newRow("other internal scheme") << u"chrome-error://chromewebdata/"_s << true;
        QTest::newRow("information page") << u"chrome://gpu"_s << false;
        QTest::newRow("information page, its own spelling") << u"chrome://qt/"_s << false;
        QTest::newRow("blank page") << u"about:blank"_s << false;
        QTest::newRow("web address") << u"http://example.org/chrome://crash"_s << false;
        QTest::newRow("host name") << u"gpucrash"_s << false;
        QTest::newRow("source view of a page") << u"view-source:http://example.org/"_s << false;
        // The leading slash makes this a local path, and "chrome:" is merely part of the file
        // name.
        QTest::newRow("local file") << u"/tmp/chrome:crash"_s << false;
    }
    void isEngineInternal()
    {
        QFETCH(QString, text);
        QFETCH(bool, internal);
        QCOMPARE(addresstext::isEngineInternal(addresstext::toUrl(text)), internal);
    }
};

QTEST_GUILESS_MAIN(tst_addresstext)
#include "tst_addresstext.moc"
