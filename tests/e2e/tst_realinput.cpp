// The browser window driven by real X input (xdotool) on a display of the test's own,
// with the real engine: typing an address, Enter, Back, the frame's menu toggles and
// drops on the address bar, checked by what the user sees.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "pageserver.h"
#include "support/appfixture.h"
#include "support/browserlayout.h"
#include "support/xdotool.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWait = 20000;
const QString kTitleA = u"Seite A – Grüße"_s;

QByteArray page(const QString& title, const char* body = "")
{
    return "<!doctype html><html><head><meta charset=utf-8><title>" + title.toUtf8() +
           "</title></head><body>" + body + "</body></html>";
}

// Runs xdotool with `args` and waits for it.
QStringList at(const QPoint& global)
{
    // Without --sync: it waits for a move even when the pointer is there already. The
    // server keeps the order of the events anyway.
    return {u"mousemove"_s, QString::number(global.x()), QString::number(global.y())};
}

QPoint centre(const QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

// Another program's window that starts a drag of `text` when pressed.
class DragSource : public QLabel
{
public:
    QString text;
    bool done = false;
    Qt::DropAction result = Qt::IgnoreAction;

    DragSource() : QLabel(u"Ziehen"_s)
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(text);
        drag->setMimeData(data);
        result = drag->exec(Qt::CopyAction);
        done = true;
    }
};

} // namespace

class tst_realinput : public QObject
{
    Q_OBJECT

    PageServer m_server;
    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<MDIForm1> frame;
    frmBrowser* w = nullptr;

    QString url(const QString& path) const { return m_server.url(path); }
    // Loaded and the indicator settled.
    bool idle() const { return !w->brwWebBrowser()->Busy() && !w->timerActive(); }
    QString pageTitle() const
    {
        QString out;
        bool answered = false;
        static_cast<WebEngineView*>(w->brwWebBrowser())
            ->page()
            ->runJavaScript(u"document.title"_s, [&](const QVariant& v) {
                out = v.toString();
                answered = true;
            });
        QDeadlineTimer deadline(kWait);
        while (!answered && !deadline.hasExpired())
            QTest::qWait(20);
        return out;
    }
    // The program as started with `address`, its frame holding the X input focus.
    void start(const QString& address)
    {
        frame.reset(AppInit::Main(fx->app, address));
        QVERIFY(frame);
        frame->setGeometry(40, 40, 1000, 760);
        w = frame->browserByKey(u"1"_s);
        QVERIFY(w);
        // Idle alone holds before the engine has even started the load; a navigation typed
        // then would replace the start page in the Back list.
        QWebEngineHistory* history = static_cast<WebEngineView*>(w->brwWebBrowser())->page()->history();
        QTRY_VERIFY_WITH_TIMEOUT(history->currentItem().url() == QUrl(address) && idle(), kWait);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(frame->winId())}));
    }
    void clickAddressBar()
    {
        QComboBox* combo = w->cboAddress();
        QVERIFY(xdotool(at(combo->mapToGlobal(QPoint(20, combo->height() / 2))) << u"click"_s << u"1"_s));
        QTRY_VERIFY(combo->hasFocus());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
                 "xdotool missing: run scripts/install-deps");
        QVERIFY(m_server.isListening());
        m_server.pages.insert(u"/a"_s, page(kTitleA));
        m_server.pages.insert(u"/b"_s, page(u"Seite B"_s));
        m_server.pages.insert(u"/c"_s, page(u"Seite C"_s));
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
        w = nullptr;
    }

    void typeAddressGoBackAndToggleBars()
    {
        start(url(u"/a"_s));
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);

        // Typed, then Enter; then keypad Enter.
        const QList<QPair<QString, QString>> typed = {{u"/b"_s, u"Return"_s}, {u"/c"_s, u"KP_Enter"_s}};
        for (const auto& [path, key] : typed) {
            clickAddressBar();
            QVERIFY(xdotool({u"key"_s, u"ctrl+a"_s}));
            QVERIFY(xdotool({u"type"_s, u"--delay"_s, u"15"_s, url(path)}));
            QTRY_COMPARE(w->cboAddress()->currentText(), url(path));
            QVERIFY(xdotool({u"key"_s, key}));
            QTRY_VERIFY_WITH_TIMEOUT(w->brwWebBrowser()->LocationURL() == url(path) && idle(), kWait);
        }
        QCOMPARE(done.count(), 2);
        QCOMPARE(w->windowTitle(), u"Seite C"_s);

        // Back, twice, with the mouse on the toolbar button.
        QWidget* back = w->tbToolBar()->widgetForAction(w->button(u"Back"_s));
        QVERIFY(back);
        const QList<QPair<QString, QString>> backs = {{u"/b"_s, u"Seite B"_s}, {u"/a"_s, kTitleA}};
        for (const auto& [path, title] : backs) {
            const qsizetype before = done.count();
            QVERIFY(xdotool(at(centre(back)) << u"click"_s << u"1"_s));
            QTRY_VERIFY_WITH_TIMEOUT(done.count() == before + 1 && idle() &&
                                         w->brwWebBrowser()->LocationURL() == url(path),
                                     kWait);
            QCOMPARE(w->windowTitle(), title);
            QCOMPARE(frame->windowTitle(), u"Tamarex 5.3.5 - ["_s + title + u']');
            QCOMPARE(pageTitle(), title);
        }
        QCOMPARE(w->cboAddress()->currentText(), url(u"/a"_s));

        // Fenster > Aktives Fenster > Toolbar / Adresszeile, by their mnemonics.
        verifyBrowserLayout(w, true, true);
        struct Toggle
        {
            const char* key;
            bool toolbar;
            bool address;
        };
        for (const Toggle& t : {Toggle{"t", false, true}, Toggle{"a", false, false}, Toggle{"t", true, false},
                                Toggle{"a", true, true}}) {
            QVERIFY(
                xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+f"_s, u"a"_s, QString::fromLatin1(t.key)}));
            QTRY_COMPARE(w->tbToolBar()->isVisible(), t.toolbar);
            QTRY_COMPARE(w->picAddress()->isVisible(), t.address);
            verifyBrowserLayout(w, t.toolbar, t.address);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void dropOnTheAddressBar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("address") << u"/b"_s << true;
        // Any page can put this on a drag; it must not run in the site shown.
        QTest::newRow("script") << u"javascript:document.title='x'+document.domain"_s << false;
    }
    void dropOnTheAddressBar()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        if (text.startsWith(u'/'))
            text = url(text);
        start(url(u"/a"_s));
        QSignalSpy done(w->brwWebBrowser(), &WebView::NavigateComplete2);

        DragSource source;
        source.text = text;
        source.setGeometry(1080, 100, 120, 60);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        const QPoint target = w->cboAddress()->mapToGlobal(QPoint(40, w->cboAddress()->height() / 2));
        QProcess drag;
        drag.start(u"xdotool"_s, at(centre(&source))
                                     << u"mousedown"_s << u"1"_s << u"sleep"_s << u"0.3"_s
                                     << at(target - QPoint(0, 40)) << u"sleep"_s << u"0.3"_s << at(target)
                                     << u"sleep"_s << u"0.5"_s << u"mouseup"_s << u"1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(drag.state() == QProcess::NotRunning && source.done, kWait);
        QCOMPARE(drag.exitCode(), 0);

        if (taken) {
            QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1 && idle(), kWait);
            QCOMPARE(w->brwWebBrowser()->LocationURL(), text);
            QCOMPARE(w->windowTitle(), u"Seite B"_s);
        } else {
            QTest::qWait(500); // a script would have run by now
            QCOMPARE(pageTitle(), kTitleA);
            QCOMPARE(w->windowTitle(), kTitleA);
            QCOMPARE(w->brwWebBrowser()->LocationURL(), url(u"/a"_s));
            QCOMPARE(w->cboAddress()->currentText(), url(u"/a"_s));
            QCOMPARE(done.count(), 0);
        }
        QCOMPARE(frame->BrowserCount(), qint16(1)); // nor did the frame behind take it
        QCOMPARE(source.result, taken ? Qt::CopyAction : Qt::IgnoreAction);
    }
};

namespace {

// A display of the test's own: real input must reach this test's windows only, never
// those of a test that runs beside it on a shared display.
pid_t startDisplay()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The display ends with the test, even when the test is killed or crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x900x24", "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (pid < 0 || number.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return -1;
    }
    ::setenv("DISPLAY", (":" + number).constData(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return pid;
}

} // namespace

int main(int argc, char* argv[])
{
    const pid_t display = startDisplay();
    if (display < 0)
        return 1;
    int rc = 1;
    {
        WebEngineView::prepareProcess();
        QApplication app(argc, argv);
        tst_realinput t;
        rc = QTest::qExec(&t, argc, argv);
    }
    ::kill(display, SIGTERM);
    ::waitpid(display, nullptr, 0);
    return rc;
}

#include "tst_realinput.moc"
