// Navigation with the real engine on pages served from 127.0.0.1 and local files: the
// document title when a load completes, after a script changes it and after history
// navigation, where typed text leads, and script addresses from outside.

#include "app/appinit.h"
#include "app/handoff.h"
#include "app/mdiform1.h"
#include "app/sessionkeeper.h"
#include "browser/addresstext.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "history/historylist.h"
#include "pageserver.h"
#include "settings/prefer.h"
#include "settings/sessionstore.h"
#include "support/appfixture.h"
#include "support/pageidle.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTranslator>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kWait = 20000;
const QString kTitleA = u"Seite A – Grüße"_s;

QByteArray page(const QString& title, const char* body = "")
{
    const QByteArray head = title.isNull() ? QByteArray() : "<title>" + title.toUtf8() + "</title>";
    return "<!doctype html><html><head><meta charset=utf-8>" + head + "</head><body>" + body +
           "</body></html>";
}
} // namespace

class tst_navigation : public QObject
{
    Q_OBJECT

    PageServer m_server;
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<MDIForm1> frame;

    QString url(const QString& path) const { return m_server.url(path); }
    void start(const QString& cmdLine)
    {
        frame.reset(AppInit::Main(fx->app, cmdLine));
        QVERIFY(frame);
    }
    frmBrowser* window(int nr) const { return frame->browserByKey(QString::number(nr)); }
    static WebEngineView* web(frmBrowser* w) { return static_cast<WebEngineView*>(w->brwWebBrowser()); }
    // Loaded and the indicator settled.
    static bool idle(frmBrowser* w) { return pageIdle(w); }
    static QString pageTitle(frmBrowser* w)
    {
        QString out;
        bool done = false;
        web(w)->page()->runJavaScript(u"document.title"_s, [&](const QVariant& v) {
            out = v.toString();
            done = true;
        });
        QDeadlineTimer deadline(kWait);
        while (!done && !deadline.hasExpired())
            QTest::qWait(20);
        return out;
    }
    static QString bodyText(frmBrowser* w)
    {
        QString out;
        bool done = false;
        web(w)->page()->runJavaScript(u"document.body ? document.body.innerText : ''"_s,
                                      [&](const QVariant& v) {
                                          out = v.toString();
                                          done = true;
                                      });
        QDeadlineTimer deadline(kWait);
        while (!done && !deadline.hasExpired())
            QTest::qWait(20);
        return out;
    }
    QString historyTitle(const QString& path) const
    {
        const HistoryItem* item = frame->colHistory().find(url(path));
        return item ? item->Title() : u"(nicht in der Historie)"_s;
    }
    // Types into the address bar and presses Enter: a click and keys on the frame's window.
    static void enterAddress(frmBrowser* w, const QString& text)
    {
        QComboBox* combo = w->cboAddress();
        QWindow* win = combo->window()->windowHandle();
        QTest::mouseClick(win, Qt::LeftButton, {},
                          combo->mapTo(combo->window(), QPoint(12, combo->height() / 2)));
        QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(win, c.toLatin1());
        QTest::keyClick(win, Qt::Key_Return);
    }
    // Clicks a toolbar button (for the drive button its main part, not the arrow).
    static void clickButton(frmBrowser* w, const QString& key)
    {
        QWidget* b = w->tbToolBar()->widgetForAction(w->button(key));
        QVERIFY(b);
        QTest::mouseClick(b->window()->windowHandle(), Qt::LeftButton, {},
                          b->mapTo(b->window(), QPoint(b->height() / 2, b->height() / 2)));
    }
    // Runs a script in the page, as the page's own scripts run.
    static void runInPage(frmBrowser* w, const QString& script)
    {
        bool done = false;
        web(w)->page()->runJavaScript(script, [&](const QVariant&) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, kWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.isListening());
        m_server.pages.insert(u"/a"_s, page(kTitleA));
        m_server.pages.insert(
            u"/b"_s, page(u"Seite B"_s, "<p>oben</p><div style='height:3000px'></div><h1 id=teil>Teil</h1>"));
        m_server.pages.insert(u"/u"_s, page(QString(), "<p>ohne Titel</p>"));
        m_server.pages.insert(u"/l"_s, page(u"Verweise"_s, "<a id=l href='chrome://gpucrash'>Absturz</a>"));
    }
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
        // As the program starts: the first window takes the page made ahead of it.
        fx->app.warmUpWebView = &WebEngineView::warmUp;
    }
    void cleanup()
    {
        frame.reset();
        fx.reset();
    }

    // The title a load completes with is the document's own, whatever the engine shows
    // for it: also when it looks like the address, when the page has none, when a
    // script set it during the load, and when the page is too busy to be asked.
    void documentTitleWhenTheLoadCompletes_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<QString>("title"); // the <title> element; null for none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // document.title; %1 is the page's address

        const QString longTitle = u"Lang "_s.repeated(1000);
        QTest::newRow("own title") << false << kTitleA << QByteArray() << kTitleA;
        QTest::newRow("own title, local file") << true << kTitleA << QByteArray() << kTitleA;
        QTest::newRow("no title") << false << QString() << QByteArray() << QString();
        QTest::newRow("no title, local file") << true << QString() << QByteArray() << QString();
        QTest::newRow("title is the address") << false << u"%1"_s << QByteArray() << u"%1"_s;
        // What the engine shows for a page without a title.
        QTest::newRow("title is the shown address") << false << u"%2"_s << QByteArray() << u"%2"_s;
        QTest::newRow("title is the file name") << true << u"seite.html"_s << QByteArray() << u"seite.html"_s;
        QTest::newRow("spaces") << false << u"  viel \t  Raum "_s << QByteArray() << u"viel Raum"_s;
        QTest::newRow("set by a script while loading")
            << false << u"Vorher"_s << QByteArray("<script>document.title='Skript'</script>") << u"Skript"_s;
        QTest::newRow("longer than the engine keeps")
            << false << longTitle << QByteArray() << longTitle.simplified();
        // The page's own scripts keep it from answering any question for a while.
        QTest::newRow("busy page")
            << false << u"Beschäftigt"_s
            << QByteArray("<script>addEventListener('load', () => setTimeout(() => {"
                          "const t = Date.now(); while (Date.now() - t < 2500);}, 0))</script>")
            << u"Beschäftigt"_s;
    }
    void documentTitleWhenTheLoadCompletes()
    {
        QFETCH(bool, file);
        QFETCH(QString, title);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"seite.html"_s);
        const QString address = file ? QUrl::fromLocalFile(path).toString() : url(u"/t"_s);
        const QString shown = QString(address).remove(u"http://"_s);
        const auto fill = [&](QString text) {
            return text.isNull() ? text : text.replace(u"%1"_s, address).replace(u"%2"_s, shown);
        };
        const QByteArray html = page(fill(title), body.constData());
        expected = fill(expected);
        if (file) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(html);
        } else {
            m_server.pages.insert(u"/t"_s, html);
        }

        start(file ? path : address);
        frmBrowser* w = window(1);
        QVERIFY(w);
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1 && idle(w), kWait);
        QCOMPARE(w->brwWebBrowser()->LocationURL(), address);
        QCOMPARE(w->brwWebBrowser()->DocumentTitle(), expected);
        QCOMPARE(w->windowTitle(), expected.isEmpty() ? address : expected);
        const HistoryItem* item = frame->colHistory().find(address);
        QVERIFY(item);
        QCOMPARE(item->Title(), expected);
        QCOMPARE(pageTitle(w), expected);
        QCOMPARE(done.count(), 1);
        // The page made ahead of the window left nothing to go back to.
        QCOMPARE(web(w)->page()->history()->count(), 1);
        QVERIFY(!web(w)->page()->history()->canGoBack());
    }

    // The first page's loading text is in the frame's first picture already; the load
    // ends with "Fertig". A script address starts no load and announces none.
    void loadingTextOfTheFirstPage()
    {
        start(url(u"/a"_s));
        QCOMPARE(frame->statusText(), u"Lade %1 ..."_s.arg(url(u"/a"_s)));
        frmBrowser* w = window(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QCOMPARE(frame->statusText(), u"Fertig"_s);

        frame->VisitUrl(u"javascript:void(document.title='s')"_s);
        frmBrowser* fresh = window(2);
        QVERIFY(fresh);
        QTRY_COMPARE_WITH_TIMEOUT(fresh->brwWebBrowser()->DocumentTitle(), u"s"_s, kWait);
        // A script address puts nothing in the Back list: settled is all there is to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(!fresh->brwWebBrowser()->Busy() && !fresh->timerActive(), kWait);
        QVERIFY2(!frame->statusText().startsWith(u"Lade"_s), qPrintable(frame->statusText()));
    }

    // A load that fails shows the engine's error page: its title is what the page says.
    void failedLoadCompletesWithTheErrorPagesTitle()
    {
        const QString address = u"http://127.0.0.1:9/weg"_s; // nobody listens there
        start(address);
        frmBrowser* w = window(1);
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1 && idle(w), kWait);
        const QString title = w->brwWebBrowser()->DocumentTitle();
        QCOMPARE(title, pageTitle(w));
        QCOMPARE(w->windowTitle(), title.isEmpty() ? address : title);
    }

    // The engine speaks the program's language whatever the locale (main() sets C): its
    // error page, its context menu entries, and what every request asks for.
    void engineSpeaksGerman()
    {
        start(url(u"/a"_s));
        frmBrowser* w = window(1);
        QTRY_COMPARE_WITH_TIMEOUT(w->brwWebBrowser()->DocumentTitle(), kTitleA, kWait);
        const QList<QByteArray> head = QByteArray(m_server.lastRequest).replace("\r", "").split('\n');
        QVERIFY2(head.contains("Accept-Language: de-DE,de;q=0.9,en;q=0.8"), m_server.lastRequest.constData());
        QCOMPARE(web(w)->page()->action(QWebEnginePage::Back)->text(), u"Zurück"_s);

        w->brwWebBrowser()->Navigate(u"http://127.0.0.1:9/weg"_s); // nobody listens there
        QString text;
        QTRY_VERIFY_WITH_TIMEOUT((text = bodyText(w)).contains(u"127.0.0.1"_s), kWait);
        QVERIFY2(text.contains(u"nicht erreichbar"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"can’t be reached"_s), qPrintable(text));
    }

    // A script changes the title of a loaded page: the web view knows the new title at
    // once, the caption takes it when the loading indicator next stops.
    void titleChangedByAScriptAfterTheLoad()
    {
        start(url(u"/a"_s));
        frmBrowser* w = window(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QCOMPARE(w->windowTitle(), kTitleA);
        QSignalSpy titles(w->brwWebBrowser(), &WebView::TitleChange);

        struct Step
        {
            QString script;
            QString title;   // the document's own title afterwards
            QString caption; // once the drive button's indicator has stopped
        };
        const QList<Step> steps = {
            {u"document.title = 'Neu'"_s, u"Neu"_s, u"Neu"_s},
            {u"document.title = ''"_s, QString(), url(u"/a"_s)},
            {u"document.title = location.href"_s, url(u"/a"_s), url(u"/a"_s)},
            {u"document.title = 'Zuletzt'"_s, u"Zuletzt"_s, u"Zuletzt"_s},
        };
        for (const Step& s : steps) {
            const QString before = w->windowTitle();
            runInPage(w, s.script);
            QTRY_VERIFY2_WITH_TIMEOUT(!titles.isEmpty() && titles.last().value(0).toString() == s.title,
                                      qPrintable(s.script), kWait);
            QCOMPARE(w->brwWebBrowser()->DocumentTitle(), s.title);
            QCOMPARE(w->windowTitle(), before);
            clickButton(w, u"Drive"_s);
            QVERIFY(w->timerActive());
            QTRY_VERIFY_WITH_TIMEOUT(!w->timerActive(), kWait);
            QVERIFY2(w->windowTitle() == s.caption, qPrintable(s.script + u": "_s + w->windowTitle()));
            titles.clear();
        }
    }

    // Pages come back from the engine's back/forward cache, are reloaded or only move to
    // an anchor: the caption and the history always carry the page's own title.
    void documentTitleAfterHistoryNavigation()
    {
        start(url(u"/a"_s));
        frmBrowser* w = window(1);
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QCOMPARE(w->windowTitle(), kTitleA);
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);

        struct Step
        {
            const char* what;
            QString path;     // where the step leads
            QString title;    // the document's own title there
            bool newDocument; // a document is loaded (or taken from the cache)
        };
        const QList<Step> steps = {
            {"/b", u"/b"_s, u"Seite B"_s, true},
            {"Back", u"/a"_s, kTitleA, true},
            {"Forward", u"/b"_s, u"Seite B"_s, true},
            {"Refresh", u"/b"_s, u"Seite B"_s, true},
            {"/b#teil", u"/b#teil"_s, u"Seite B"_s, false},
            {"Back", u"/b"_s, u"Seite B"_s, false},
            {"/u", u"/u"_s, QString(), true},
            {"Back", u"/b"_s, u"Seite B"_s, true},
            {"Forward", u"/u"_s, QString(), true},
            {"Back", u"/b"_s, u"Seite B"_s, true},
            {"Back", u"/a"_s, kTitleA, true},
        };
        qsizetype completed = 0;
        for (const Step& s : steps) {
            const QString what = QString::fromLatin1(s.what);
            if (what.startsWith(u'/'))
                enterAddress(w, url(what));
            else
                w->button(what)->trigger();
            if (s.newDocument)
                ++completed;
            QTRY_VERIFY2_WITH_TIMEOUT(done.count() == completed && idle(w) &&
                                          w->brwWebBrowser()->LocationURL() == url(s.path),
                                      s.what, kWait);
            QTest::qWait(100); // a late answer of the page would show now
            const QString caption = s.title.isEmpty() ? url(s.path) : s.title;
            QVERIFY2(w->windowTitle() == caption,
                     qPrintable(what + u" → "_s + s.path + u": "_s + w->windowTitle()));
            QVERIFY2(w->brwWebBrowser()->DocumentTitle() == s.title,
                     qPrintable(what + u": "_s + w->brwWebBrowser()->DocumentTitle()));
            QCOMPARE(pageTitle(w), s.title);
            if (s.newDocument)
                QVERIFY2(historyTitle(s.path) == s.title, qPrintable(what + u": "_s + historyTitle(s.path)));
        }
        QCOMPARE(done.count(), completed);
    }

    // A host name typed with a file of that name in the working folder: still the site.
    void typedTextIsNotResolvedAgainstTheWorkingFolder()
    {
        QTemporaryDir cwd;
        const QString host = u"127.0.0.1:%1"_s.arg(m_server.serverPort());
        QVERIFY(QDir(cwd.path()).mkpath(host));
        QFile file(cwd.path() + u'/' + host + u"/b"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page(u"Datei im Arbeitsordner"_s));
        file.close();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });

        start(url(u"/a"_s));
        frmBrowser* w = window(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);
        enterAddress(w, host + u"/b"_s);
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1 && idle(w), kWait);
        QCOMPARE(w->brwWebBrowser()->LocationURL(), url(u"/b"_s));
        QCOMPARE(w->windowTitle(), u"Seite B"_s);
    }

    // The engine's own debug addresses crash or hang the whole program as soon as it is
    // asked to load one. Whichever way one comes (typed, a bookmark or an import opened,
    // a restored session, a hand-off, the command line, the home button, a page's link,
    // script or new window), it is refused with a message and the program goes on.
    void engineAddressesAreRefusedOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("typed") << u"typed"_s << u"chrome://gpucrash"_s;
        QTest::newRow("typed, other spelling") << u"typed"_s << u"CHROME:inducebrowsercrashforrealz"_s;
        QTest::newRow("command line") << u"command line"_s << u"chrome://uithreadhang"_s;
        QTest::newRow("bookmark, import, history") << u"visit"_s << u"chrome://inducebrowsercrashforrealz"_s;
        QTest::newRow("session") << u"session"_s << u"chrome://inducebrowsercrashforrealz"_s;
        QTest::newRow("hand-off") << u"hand-off"_s << u"chrome://uithreadhang"_s;
        QTest::newRow("home button") << u"home"_s << u"chrome://gpucrash"_s;
        QTest::newRow("link") << u"page"_s << u"document.getElementById('l').click()"_s;
        QTest::newRow("script") << u"page"_s << u"location.href='chrome://inducebrowsercrashforrealz'"_s;
        QTest::newRow("new window") << u"page"_s << u"window.open('chrome://gpucrash')"_s;
    }
    void engineAddressesAreRefusedOnEveryPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        // Proven refused before it is tried: a fault in the rule must not take the test
        // run down with it.
        const bool fromPage = path == u"page";
        const QString target = fromPage ? QString() : address;
        if (!fromPage)
            QVERIFY(addresstext::isEngineInternal(addresstext::toUrl(address)));
        else
            for (const char* a : {"chrome://gpucrash", "chrome://inducebrowsercrashforrealz"})
                QVERIFY(addresstext::isEngineInternal(QUrl(QString::fromLatin1(a))));

        if (path == u"command line") {
            start(address);
        } else {
            start(url(u"/l"_s));
            // Idle alone can come before a slow engine has started the load.
            QTRY_VERIFY_WITH_TIMEOUT(idle(window(1)) && window(1)->windowTitle() == u"Verweise", kWait);
            frame->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frame.get()));
            if (path == u"typed") {
                enterAddress(window(1), address);
            } else if (path == u"visit") {
                frame->VisitUrl(address);
            } else if (path == u"session") {
                SessionWindow restored;
                restored.address = address;
                frame->sessionKeeper().restore({restored}, 0);
            } else if (path == u"hand-off") {
                Handoff::FrameWndProc(*frame, HandoffProtocol::Kind::Open, address);
            } else if (path == u"home") {
                fx->app.AppPref->setHomeUrl(address);
                clickButton(window(1), u"Home"_s);
            } else {
                runInPage(window(1), address);
            }
        }

        if (!fromPage) {
            QTRY_VERIFY_WITH_TIMEOUT(!fx->platform.boxes.isEmpty(), kWait);
            const auto& box = fx->platform.boxes.first();
            QCOMPARE(box.title, u"Meldung"_s);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.text, u"Diese Adresse gehört der Web-Engine selbst und wird nicht geöffnet:\n"_s +
                                   addresstext::toUrl(address).toDisplayString());
        }
        // Still running: every window answers and none shows the address. A window that
        // was refused its first address has nothing in its Back list: settled is all
        // there is to wait for.
        for (const auto& [key, w] : frame->colBrowser()) {
            QTRY_VERIFY_WITH_TIMEOUT(!w->brwWebBrowser()->Busy() && !w->timerActive(), kWait);
            QVERIFY2(!addresstext::isEngineInternal(QUrl(w->brwWebBrowser()->LocationURL())),
                     qPrintable(w->brwWebBrowser()->LocationURL()));
            QVERIFY(!w->windowTitle().contains(u"chrome"_s, Qt::CaseInsensitive));
            if (!w->brwWebBrowser()->LocationURL().isEmpty())
                QCOMPARE(pageTitle(w), w->brwWebBrowser()->DocumentTitle());
        }
        if (path != u"command line")
            QCOMPARE(window(1)->windowTitle(), u"Verweise"_s);
    }

    // A script address handed in from outside (hand-off, command line, a drop on the
    // frame, the history or the archive) opens a new window, whose page is blank: it
    // runs there, with no site's rights, and the page already shown is untouched.
    void scriptAddressFromOutsideRunsOnlyInAFreshWindow()
    {
        start(url(u"/a"_s));
        frmBrowser* first = window(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(first), kWait);

        frame->VisitUrl(u"javascript:void(document.title='x'+document.domain)"_s);
        frmBrowser* fresh = window(2);
        QVERIFY(fresh);
        QTRY_COMPARE_WITH_TIMEOUT(fresh->brwWebBrowser()->DocumentTitle(), u"x"_s, kWait); // no domain
        QCOMPARE(pageTitle(first), kTitleA);
        QCOMPARE(first->windowTitle(), kTitleA);
    }
};

int main(int argc, char* argv[])
{
    // A locale that is not German, so the engine's language shows where it comes from.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qputenv("LANGUAGE", "");
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    QTranslator engineGerman; // as the program installs it
    if (WebEngineView::loadGermanTexts(engineGerman))
        QApplication::installTranslator(&engineGerman);
    tst_navigation t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_navigation.moc"
