// Single instance with real processes: the program binary, copied into a temporary
// program folder, is started as a second instance (or as the running one) next to
// a running instance in this process that uses the real engine.

#include "app/appinit.h"
#include "app/handoff.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "browser/webview.h"
#include "frame/appglobals.h"
#include "platform/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// A program folder with its own copy of the program: its socket name is its own.
struct Installation
{
    QTemporaryDir dir;
    QString program;
    QString page;      // a local page with a known title
    QString engineLog; // one line for every engine helper process a start launched

    Installation()
    {
        program = dir.filePath(u"tamarex"_s);
        if (!QFile::copy(QStringLiteral(TAMAREX_BINARY), program))
            qFatal("cannot copy the program");
        QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        page = dir.filePath(u"übergabe.html"_s);
        QFile f(page);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the page");
        f.write("<html><head><meta charset=\"utf-8\"><title>Übergabe</title></head><body>x</body></html>");
        f.close();
        // The engine starts its helper processes through this, which notes each one.
        engineLog = dir.filePath(u"engine.log"_s);
        QFile helper(dir.filePath(u"engine.sh"_s));
        if (!helper.open(QIODevice::WriteOnly))
            qFatal("cannot write the engine helper");
        const QString real =
            QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u"/QtWebEngineProcess"_s;
        helper.write("#!/bin/sh\necho \"$$\" >> '" + QFile::encodeName(engineLog) + "'\nexec '" +
                     QFile::encodeName(real) + "' \"$@\"\n");
        helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Started as the user would start it; its engine data stays in the folder.
    QProcess* start(const QStringList& args, QObject* parent, const QString& workingFolder = {},
                    const QProcessEnvironment& extra = {})
    {
        auto* p = new QProcess(parent);
        if (!workingFolder.isEmpty())
            p->setWorkingDirectory(workingFolder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        env.insert(u"QTWEBENGINEPROCESS_PATH"_s, dir.filePath(u"engine.sh"_s));
        env.remove(u"DESKTOP_STARTUP_ID"_s);
        env.remove(u"XDG_ACTIVATION_TOKEN"_s);
        env.insert(extra);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, args);
        return p;
    }
};

// Waits (with the event loop running, so this process can answer) for `p` to end.
bool finishes(QProcess* p)
{
    if (p->state() == QProcess::NotRunning)
        return p->exitStatus() == QProcess::NormalExit;
    QSignalSpy spy(p, &QProcess::finished);
    if (!spy.wait(30000))
        return false;
    return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
}

// Which file is at `path` (0: none). An atomic replace always gives a new one.
quint64 fileIdentity(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return quint64(st.st_ino) ^ (quint64(st.st_mtim.tv_nsec) << 20);
}

// A client of the display of its own that hears the startup notification messages
// sent to the root window, as a launcher or a task bar does.
class StartupListener
{
public:
    StartupListener()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_begin = atom("_NET_STARTUP_INFO_BEGIN");
        m_info = atom("_NET_STARTUP_INFO");
        xcb_flush(m_c);
    }
    ~StartupListener() { xcb_disconnect(m_c); }

    // The whole messages heard so far.
    QList<QByteArray> messages()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->format == 8 && (m->type == m_begin || m->type == m_info)) {
                    QByteArray& partial = m_partial[m->window];
                    if (m->type == m_begin)
                        partial.clear();
                    const QByteArray piece(reinterpret_cast<const char*>(m->data.data8), 20);
                    const qsizetype end = piece.indexOf('\0');
                    partial += end < 0 ? piece : piece.left(end);
                    if (end >= 0)
                        m_done << m_partial.take(m->window);
                }
            }
            std::free(e);
        }
        return m_done;
    }
    // A text property of a window, as the window system holds it.
    QByteArray property(quint32 window, const char* name)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        QByteArray out;
        if (r)
            out = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                             xcb_get_property_value_length(r));
        std::free(r);
        return out;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_begin = 0;
    xcb_atom_t m_info = 0;
    QHash<xcb_window_t, QByteArray> m_partial;
    QList<QByteArray> m_done;
};

bool makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, path.toLocal8Bit().constData(), sizeof(addr.sun_path));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}
} // namespace

class tst_handoff_e2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void addressOpensInRunningFrame();
    void commandLineReadAsTheFirstStartReadsIt_data();
    void commandLineReadAsTheFirstStartReadsIt();
    void crowdOfStartsAtOnce();
    void launcherStartEndsItsFeedback_data();
    void launcherStartEndsItsFeedback();
    void noAddressRestoresMinimisedFrame();
    void dialogOpenKeepsAddress();
    void staleSocketAndBadPeers();
    void manyWindowsLoadAndCloseAll();

private:
    QStringList startUrls() const;

    std::unique_ptr<Installation> m_inst;
    Platform m_platform;
    std::unique_ptr<AppGlobals> m_app;
    std::unique_ptr<MDIForm1> m_frame;
};

void tst_handoff_e2e::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_handoff_e2e::init()
{
    m_inst = std::make_unique<Installation>();
    m_app = std::make_unique<AppGlobals>(m_platform);
    m_app->loadResources();
    m_app->setAppPath(m_inst->dir.path());
    m_app->createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
    m_frame.reset(AppInit::Main(*m_app, QString()));
    QVERIFY(m_frame);
    QVERIFY(Handoff::serverOf(*m_frame)->isListening());
}

void tst_handoff_e2e::cleanup()
{
    if (m_frame)
        m_frame->close();
    m_frame.reset();
    m_app.reset();
    m_inst.reset();
}

QStringList tst_handoff_e2e::startUrls() const
{
    QStringList out;
    for (const auto& [key, w] : m_frame->colBrowser())
        out << (w ? w->StartUrl() : QString());
    return out;
}

void tst_handoff_e2e::addressOpensInRunningFrame()
{
    const qint16 before = m_frame->BrowserCount();
    const QString pref = m_inst->dir.filePath(u"Pref.mbp"_s);
    const quint64 prefBefore = fileIdentity(pref);
    QProcess* second = m_inst->start({m_inst->page}, this);
    QVERIFY(finishes(second));
    QCOMPARE(fileIdentity(pref), prefBefore);   // a second start leaves the preferences alone
    QVERIFY(!QFile::exists(m_inst->engineLog)); // and never starts the engine
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(before + 1));
    frmBrowser* w = m_frame->colBrowser().last().second;
    QCOMPARE(w->StartUrl(), m_inst->page);
    QTRY_COMPARE_WITH_TIMEOUT(w->brwWebBrowser()->LocationURL(), QUrl::fromLocalFile(m_inst->page).toString(),
                              20000);
    QTRY_COMPARE_WITH_TIMEOUT(w->brwWebBrowser()->DocumentTitle(), u"Übergabe"_s, 20000);
    QCOMPARE(QGuiApplication::clipboard()->text(), m_inst->page);

    // A page whose title is megabytes long leaves the frame answering the next start.
    const QString big = m_inst->dir.filePath(u"gross.html"_s);
    QFile f(big);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><head><title>" + QByteArray(3 << 20, 'T') + "</title></head><body>x</body></html>");
    f.close();
    QVERIFY(finishes(m_inst->start({big}, this)));
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(before + 2));
    frmBrowser* bigWindow = m_frame->colBrowser().last().second;
    QTRY_VERIFY_WITH_TIMEOUT(bigWindow->windowTitle().startsWith(u"TTTT"_s), 20000);
    QVERIFY(finishes(m_inst->start({m_inst->page}, this)));
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(before + 3));
}

// A second start hands off the address the first would have opened: a file named
// relative to the caller's folder, and nothing of the toolkit's own options.
void tst_handoff_e2e::commandLineReadAsTheFirstStartReadsIt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened");  // relative to the installation: a file
    QTest::addColumn<QString>("address"); // else this address, as it is

    QTest::newRow("file in the caller's folder")
        << QStringList{u"übergabe.html"_s} << u"übergabe.html"_s << QString();
    QTest::newRow("./file") << QStringList{u"./übergabe.html"_s} << u"übergabe.html"_s << QString();
    QTest::newRow("toolkit option before it")
        << QStringList{u"-reverse"_s, u"übergabe.html"_s} << u"übergabe.html"_s << QString();
    QTest::newRow("toolkit option with a value")
        << QStringList{u"-style"_s, u"fusion"_s, u"http://127.0.0.1:9/ok"_s} << QString()
        << u"http://127.0.0.1:9/ok"_s;
    QTest::newRow("no such file: an address as typed")
        << QStringList{u"fehlt.html"_s} << QString() << u"fehlt.html"_s;
}

void tst_handoff_e2e::commandLineReadAsTheFirstStartReadsIt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);
    QFETCH(QString, address);
    const qint16 before = m_frame->BrowserCount();
    QProcess* second = m_inst->start(arguments, this, m_inst->dir.path());
    QVERIFY(finishes(second));
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(before + 1));
    frmBrowser* w = m_frame->colBrowser().last().second;
    if (opened.isEmpty()) {
        QCOMPARE(w->StartUrl(), address);
        return;
    }
    const QString file = m_inst->dir.filePath(opened);
    QCOMPARE(w->StartUrl(), file);
    QTRY_COMPARE_WITH_TIMEOUT(w->brwWebBrowser()->LocationURL(), QUrl::fromLocalFile(file).toString(), 20000);
}

void tst_handoff_e2e::crowdOfStartsAtOnce()
{
    // Forty second starts at once, each with its own address: every one reports
    // success, and every address opens once.
    const qint16 before = m_frame->BrowserCount();
    QStringList addresses;
    QList<QProcess*> starts;
    for (int i = 0; i < 40; ++i) {
        addresses << u"http://127.0.0.1:9/start-%1"_s.arg(i);
        starts << m_inst->start({addresses.last()}, this);
    }
    for (QProcess* p : std::as_const(starts))
        QVERIFY(finishes(p));
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->BrowserCount(), qint16(before + 40), 30000);
    QStringList urls = startUrls().mid(before);
    urls.sort();
    addresses.sort();
    QCOMPARE(urls, addresses);
}

// Started from a launcher, the second start passes the launcher's startup id; the
// running frame takes it for its window and ends the launcher's busy feedback.
void tst_handoff_e2e::launcherStartEndsItsFeedback_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("id");
    QTest::newRow("an address") << QStringList{u"http://127.0.0.1:9/gestartet"_s}
                                << QByteArray("tamarex-test-1_TIME0");
    QTest::newRow("no address, an id to be quoted") << QStringList{} << QByteArray("Start \"zwei\"_TIME0");
}

void tst_handoff_e2e::launcherStartEndsItsFeedback()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, id);
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("startup notification is an X11 message");
    StartupListener listener;
    const qint16 before = m_frame->BrowserCount();
    QProcessEnvironment launcher;
    launcher.insert(u"DESKTOP_STARTUP_ID"_s, QString::fromUtf8(id));
    QProcess* second = m_inst->start(arguments, this, {}, launcher);
    QVERIFY(finishes(second));
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(before + (arguments.isEmpty() ? 0 : 1)));
    QByteArray quoted = id;
    if (id.contains(' '))
        quoted = '"' + QByteArray(id).replace("\"", "\\\"") + '"';
    QTRY_COMPARE_WITH_TIMEOUT(listener.messages(), QList<QByteArray>{"remove: ID=" + quoted}, 10000);
    QCOMPARE(listener.property(quint32(m_frame->winId()), "_NET_STARTUP_ID"), id);
}

void tst_handoff_e2e::noAddressRestoresMinimisedFrame()
{
    const qint16 before = m_frame->BrowserCount();
    m_frame->showMinimized();
    QVERIFY(m_frame->isMinimized());
    QVERIFY(finishes(m_inst->start({}, this)));
    QTRY_VERIFY(!m_frame->isMinimized());
    QCOMPARE(m_frame->BrowserCount(), before);
}

void tst_handoff_e2e::dialogOpenKeepsAddress()
{
    // A browser window unlocks the frame whenever its page reports a title, so no
    // page may be loading while the dialog is up.
    m_frame->mdiArea()->closeAllSubWindows();
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(0));
    const qint16 before = m_frame->BrowserCount();
    const QString kept = u"http://127.0.0.1:9/behalten"_s;
    bool ended = false;
    qint16 whileOpen = -1;
    QTimer::singleShot(0, this, [&] {
        // As every modal dialog of the program does it: locked around its own loop.
        QDialog dialog(m_frame.get());
        dialog.setModal(true);
        QProcess* second = m_inst->start({kept}, this);
        connect(second, &QProcess::finished, &dialog, &QDialog::accept);
        m_frame->LockFrame(true);
        dialog.exec();
        whileOpen = m_frame->BrowserCount();
        m_frame->LockFrame(false);
        ended = second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000); // the second start was told it will open
    QCOMPARE(whileOpen, before);            // nothing opened behind the dialog
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(before + 1));
    QCOMPARE(startUrls(), QStringList{kept});
}

void tst_handoff_e2e::staleSocketAndBadPeers()
{
    // A second installation whose last instance crashed: its socket file is dead.
    Installation other;
    AppGlobals otherApp(m_platform);
    otherApp.loadResources();
    otherApp.setAppPath(other.dir.path());
    const QString name = Handoff::serverName(otherApp);
    QVERIFY(name != Handoff::serverName(*m_app));
    QVERIFY(makeStaleSocket(name));

    QProcess* running = other.start({}, this);
    auto cleanupRunning = qScopeGuard([&] {
        running->kill();
        running->waitForFinished(5000);
        QLocalServer::removeServer(name);
    });
    // It took the name over and reports a frame that a second start would find.
    auto findable = [&] {
        const std::optional<QStringList> c = Handoff::queryCaptions(name, 1000);
        return c &&
               HandoffProtocol::findWindowExact(HandoffProtocol::FindAppWindow(otherApp.AppTitle, *c), *c);
    };
    QTRY_VERIFY_WITH_TIMEOUT(findable(), 30000);
    // The running instance, with its first window, started the engine.
    QVERIFY(QFile::exists(other.engineLog));

    // Garbage is dropped; half a request left hanging blocks nobody.
    QLocalSocket garbage;
    garbage.connectToServer(name);
    QVERIFY(garbage.waitForConnected(2000));
    garbage.write("\x00garbage\r\n", 10);
    QVERIFY(garbage.waitForDisconnected(5000));
    QLocalSocket half;
    half.connectToServer(name);
    QVERIFY(half.waitForConnected(2000));
    half.write(HandoffProtocol::encode(HandoffProtocol::Kind::Open, "http://127.0.0.1:9/x").left(12));
    QVERIFY(half.waitForBytesWritten(2000));
    QVERIFY(Handoff::queryCaptions(name));

    // And the real hand-off into it still works: its frame shows the new page.
    QVERIFY(finishes(other.start({other.page}, this)));
    QTRY_VERIFY_WITH_TIMEOUT(
        Handoff::queryCaptions(name, 1000).value_or(QStringList()).join(u'|').contains(u"Übergabe"_s), 20000);
    QVERIFY(half.waitForDisconnected(10000)); // the stalled request timed out
}

void tst_handoff_e2e::manyWindowsLoadAndCloseAll()
{
    // Twenty second starts, one page each, while the earlier pages still load; the
    // first page's title tries to turn the caption round.
    constexpr int kWindows = 20;
    QStringList pages, titles;
    for (int i = 1; i <= kWindows; ++i) {
        const QString title = i == 1 ? u"Rechnung&#x202E;fdp.exe"_s : u"Seite %1"_s.arg(i);
        titles << (i == 1 ? u"Rechnungfdp.exe"_s : title);
        pages << m_inst->dir.filePath(u"seite-%1.html"_s.arg(i));
        QFile f(pages.last());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<!doctype html><html><head><meta charset=utf-8><title>" + title.toUtf8() +
                "</title></head><body><p>Text</p></body></html>");
    }
    const qint16 before = m_frame->BrowserCount();
    for (const QString& page : std::as_const(pages))
        QVERIFY(finishes(m_inst->start({page}, this)));
    QTRY_COMPARE(m_frame->BrowserCount(), qint16(before + kWindows));
    const auto shown = [&] {
        QStringList out;
        for (const auto& [key, w] : m_frame->colBrowser()) {
            if (w && pages.contains(w->StartUrl()))
                out << w->windowTitle();
        }
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), titles, 60000);
    frmBrowser* first = nullptr;
    for (const auto& [key, w] : m_frame->colBrowser()) {
        if (w && w->StartUrl() == pages.first())
            first = w;
    }
    QVERIFY(first);
    m_frame->mdiArea()->setActiveSubWindow(first);
    first->showMaximized();
    QTRY_COMPARE(m_frame->windowTitle(), m_app->AppTitle + u" - [Rechnungfdp.exe]"_s);

    // "Alle schließen" with the keys: Alt+F, then S.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    QTest::keyClick(m_frame->windowHandle(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key_S);
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->BrowserCount(), qint16(0), 20000);
    QTRY_VERIFY(m_frame->mdiArea()->subWindowList().isEmpty());
    QTRY_COMPARE(m_frame->windowTitle(), m_app->AppTitle);
}

int main(int argc, char** argv)
{
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tamarex"_s);
    tst_handoff_e2e tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_handoff_e2e.moc"
