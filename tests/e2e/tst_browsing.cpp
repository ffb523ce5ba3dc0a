// The program with the real engine, on pages served from 127.0.0.1.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "pageserver.h"
#include "support/appfixture.h"
#include "support/pageidle.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

using namespace Qt::Literals::StringLiterals;

namespace {
// Upper limit in milliseconds for a single wait. The QTRY macros poll and go on as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kWait = 20000;

// A null title leaves the title element out altogether, which is not the same as an empty one.
// Title and body go in unescaped, so a body may carry a script.
QByteArray page(const char* title, const char* body = "")
{
    QByteArray head = title ? QByteArray("<title>") + title + "</title>" : QByteArray();
    return "<!doctype html><html><head><meta charset=utf-8>" + head + "</head><body>" + body +
           "</body></html>";
}
} // namespace

// Runs the program's frame and browser windows against pages held by m_server, which all tests
// share. Each test gets a new fixture from init(), brings up the frame with start(), waits for
// idle() before it looks at captions or history, and loses both again in cleanup().
class tst_browsing : public QObject
{
    Q_OBJECT

    PageServer m_server;
    // Declared before the frame, which works on fx->app: members are destroyed in reverse order,
    // so the frame goes first.
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<MDIForm1> frame;

    // Needs the fixture from init(). The frame that comes back belongs to the test from here on.
    void start(const QString& cmdLine)
    {
        frame.reset(AppInit::Main(fx->app, cmdLine));
        QVERIFY(frame);
    }
    // Windows are keyed by their number as text, "1" for the one start() opens. Null as long as
    // there is no such window, which the tests poll for.
    frmBrowser* window(int nr) const { return frame->browserByKey(QString::number(nr)); }
    // The cast is unchecked and holds because init() installs a factory that makes nothing but
    // WebEngineView.
    static WebEngineView* web(frmBrowser* w) { return static_cast<WebEngineView*>(w->brwWebBrowser()); }
    // Returns before the script has run, so callers must wait for its effect.
    static void runScript(frmBrowser* w, const QString& js) { web(w)->page()->runJavaScript(js); }
    // Loaded and the indicator settled.
    static bool idle(frmBrowser* w) { return pageIdle(w); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.isListening());
        m_server.pages.insert(u"/titled"_s, page("Erste Seite"));
        m_server.pages.insert(u"/second"_s, page("Zweite Seite"));
        m_server.pages.insert(u"/untitled"_s, page(nullptr, "<p>ohne Titel</p>"));
        m_server.pages.insert(u"/target"_s, page("Ziel"));
        m_server.pages.insert(u"/opener"_s,
                              page("Opener", "<script>window.open('/target', '_blank');</script>"));
    }
    void init()
    {
        fx = std::make_unique<AppFixture>();
        // Must be set before start(), which already brings up the first browser window.
        fx->app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
    }
    void cleanup()
    {
        frame.reset();
        fx.reset();
    }

    void startAddressTitleBecomesCaption()
    {
        start(m_server.url(u"/titled"_s));
        frmBrowser* w = window(1);
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QCOMPARE(w->windowTitle(), u"Erste Seite"_s);
        QVERIFY(w->isMaximized());
        QCOMPARE(frame->windowTitle(), u"Tamarex 5.3.5 - [Erste Seite]"_s);
        QCOMPARE(w->cboAddress()->currentText(), m_server.url(u"/titled"_s));
        QCOMPARE(frame->statusText(), u"Fertig"_s);
    }

    void pageWithoutTitleShowsLocationName()
    {
        start(m_server.url(u"/untitled"_s));
        frmBrowser* w = window(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QCOMPARE(w->windowTitle(), w->brwWebBrowser()->LocationName());
        QCOMPARE(w->windowTitle(), m_server.url(u"/untitled"_s));
        // The history takes the page once the page has said it has no title.
        QTRY_COMPARE_WITH_TIMEOUT(frame->colHistory().count(), 1, kWait);
        // The caption falls back to the address, but the history keeps the title empty.
        QCOMPARE(frame->colHistory().at(0).Title(), QString());
    }

    void windowOpenOpensSecondBrowserWindow()
    {
        start(m_server.url(u"/opener"_s));
        QTRY_VERIFY_WITH_TIMEOUT(window(2) != nullptr, kWait);
        frmBrowser* second = window(2);
        // The window exists before its page has arrived, so idleness and title are awaited
        // together.
        QTRY_VERIFY_WITH_TIMEOUT(idle(second) && second->windowTitle() == u"Ziel"_s, kWait);
        QCOMPARE(second->brwWebBrowser()->LocationURL(), m_server.url(u"/target"_s));
        QVERIFY(!second->isMaximized() && !second->isMinimized());
        QCOMPARE(frame->BrowserCount(), qint16(2));
    }

    void toolbarNavigationBlocksOnlyTheNextRequest()
    {
        start(m_server.url(u"/titled"_s));
        frmBrowser* w = window(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        // Attached after the first load, so the count of 1 below is the refresh alone.
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);
        w->button(u"Refresh"_s)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1 && idle(w), kWait);

        runScript(w, u"window.open('/target', '_blank')"_s);
        // The flag going down shows that the first request was dealt with; the pause after it
        // gives a window opened by mistake time to appear.
        QTRY_VERIFY_WITH_TIMEOUT(!fx->app.BlockNewWindow, kWait);
        QTest::qWait(300);
        QCOMPARE(frame->BrowserCount(), qint16(1));

        runScript(w, u"window.open('/target', '_blank')"_s);
        QTRY_VERIFY_WITH_TIMEOUT(window(2) != nullptr, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(window(2)->brwWebBrowser()->LocationURL(), m_server.url(u"/target"_s),
                                  kWait);
    }

    void oneHistoryEntryPerNavigation()
    {
        start(m_server.url(u"/titled"_s));
        frmBrowser* w = window(1);
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);
        for (const QString& path : {u"/second"_s, u"/untitled"_s}) {
            w->cboAddress()->setEditText(m_server.url(path));
            QTest::keyClick(w->cboAddress()->lineEdit(), Qt::Key_Return);
            // Right after Return the old page may still count as idle, so the address has to match
            // too.
            QTRY_VERIFY_WITH_TIMEOUT(w->brwWebBrowser()->LocationURL() == m_server.url(path) && idle(w),
                                     kWait);
        }
        QTest::qWait(300);
        // The spy missed the start page: 2 navigations here, but 3 history entries. The history
        // runs oldest first, the address list newest first.
        QCOMPARE(done.count(), 2);
        const HistoryList& h = frame->colHistory();
        QCOMPARE(h.count(), 3);
        QCOMPARE(h.at(0).Title(), u"Erste Seite"_s);
        QCOMPARE(h.at(1).Url(), m_server.url(u"/second"_s));
        QCOMPARE(h.at(1).Title(), u"Zweite Seite"_s);
        QCOMPARE(h.at(2).Title(), QString());
        QCOMPARE(w->cboAddress()->count(), 3);
        QCOMPARE(w->cboAddress()->itemText(0), m_server.url(u"/untitled"_s));
    }

    void badStartAddresses_data()
    {
        QTest::addColumn<QString>("cmdLine");
        QTest::newRow("missing file") << u"/nonexistent/seite.html"_s;
        QTest::newRow("lone quote") << u"\""_s;
        QTest::newRow("10000 characters") << QString(); // built from the server's address
    }
    void badStartAddresses()
    {
        QFETCH(QString, cmdLine);
        if (cmdLine.isEmpty()) {
            cmdLine = m_server.url(u"/"_s);
            // Pads to exactly 10000 characters: a base of 23 would get 9977 more.
            cmdLine += QString(10000 - cmdLine.size(), u'x');
        }
        start(cmdLine);
        frmBrowser* w = window(1);
        QVERIFY(w);
        // A failed load must settle as well, with its window left open.
        QTRY_VERIFY_WITH_TIMEOUT(idle(w), kWait);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->BrowserCount(), qint16(1));
    }
};

int main(int argc, char* argv[])
{
    // Qt WebEngine wants process-wide settings, such as shared OpenGL contexts, made before the
    // application object exists, so this call stays ahead of it.
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    tst_browsing t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_browsing.moc"
