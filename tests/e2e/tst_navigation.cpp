// Navigation with the real engine on pages served from 127.0.0.1: the document title
// after history navigation, where typed text leads, and script addresses from outside.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "history/historylist.h"
#include "pageserver.h"
#include "support/appfixture.h"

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
    static bool idle(frmBrowser* w) { return w && !w->brwWebBrowser()->Busy() && !w->timerActive(); }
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

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_server.isListening());
        m_server.pages.insert(u"/a"_s, page(kTitleA));
        m_server.pages.insert(
            u"/b"_s, page(u"Seite B"_s, "<p>oben</p><div style='height:3000px'></div><h1 id=teil>Teil</h1>"));
        m_server.pages.insert(u"/u"_s, page(QString(), "<p>ohne Titel</p>"));
    }
    void init()
    {
        fx = std::make_unique<AppFixture>();
        fx->app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
    }
    void cleanup()
    {
        frame.reset();
        fx.reset();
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
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    tst_navigation t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_navigation.moc"
