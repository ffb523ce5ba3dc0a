// The running instance's side of the hand-off: the frame's server with a fake web
// view, driven by the real client from a second thread (the client blocks, the
// server needs this thread's event loop).

#include "app/handoff.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "support/framefixture.h"
#include "support/menuitems.h"

#include <QAction>
#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <future>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using HandoffProtocol::Kind;

namespace {
template <typename F> auto offThread(F f)
{
    return std::async(std::launch::async, std::move(f));
}

template <typename T> T await(std::future<T>& f)
{
    // The server answers from this thread's event loop while the client waits.
    for (int i = 0; i < 2000 && f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i)
        QTest::qWait(5);
    return f.get();
}

// What a peer sees from the server after sending `bytes` and keeping the line open.
struct PeerResult
{
    bool closedByServer = false;
    QByteArray received;
};
PeerResult rawPeer(const QString& name, const QByteArray& bytes, int waitMs = 5000)
{
    QLocalSocket s;
    s.connectToServer(name);
    PeerResult r;
    if (!s.waitForConnected(2000))
        return r;
    s.write(bytes);
    s.waitForBytesWritten(2000);
    r.closedByServer = s.waitForDisconnected(waitMs) || s.state() == QLocalSocket::UnconnectedState;
    r.received = s.readAll();
    return r;
}

// A socket file whose owner has gone, as a crashed instance leaves it.
bool makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = path.toLocal8Bit();
    qstrncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path));
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

// The mode bits of `path` itself (a link is not followed), or -1 when nothing is there.
int modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode);
}

// Another user listening on `path`: a child process binds the socket, gives up root
// and listens as "nobody". It counts the bytes its first `connections` peers send and
// writes the sum to `report` when done.
pid_t foreignListener(const QString& path, int connections, int report)
{
    const QByteArray p = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::setgid(65534) != 0 ||
        ::setuid(65534) != 0 || ::listen(fd, 8) != 0)
        ::_exit(2);
    qint64 total = 0;
    for (int i = 0; i < connections; ++i) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 8000) <= 0)
            break;
        const int c = ::accept(fd, nullptr, nullptr);
        char buf[4096];
        for (;;) {
            pollfd in{c, POLLIN, 0};
            if (::poll(&in, 1, 1500) <= 0)
                break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            total += n;
        }
        ::close(c);
    }
    (void)!::write(report, &total, sizeof total);
    ::_exit(0);
}
} // namespace

class tst_handoffserver : public FrameTest<MDIForm1>
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openAddress_data();
    void openAddress();
    void lockedFrameOpensOnceUnlocked();
    void restoreReArranges();
    void raiseRestoresOnly();
    void reportsCaptions();
    void hugeCaptionStillHandsOff();
    void badPeers();
    void stalledPeerTimesOut();
    void stalledCrowdLetsRequestThrough();
    void startFindsPeerOrStaleSocket();
    void silentInstanceIsGivenUp();
    void socketLivesInAPrivateFolder_data();
    void socketLivesInAPrivateFolder();
    void foreignPeerIsToldNothing();

private:
    QByteArray m_runtimeEnv;
    QByteArray m_tmpEnv;
    QString m_name;
};

void tst_handoffserver::init()
{
    m_runtimeEnv = qgetenv("XDG_RUNTIME_DIR");
    m_tmpEnv = qgetenv("TMPDIR");
    fresh(QSize(800, 600));
    frame->setWindowTitle(fx->app.AppTitle);
    frame->LockFrame(false);
    QCOMPARE(Handoff::HookFrame(*frame), HandoffServer::StartResult::Listening);
    m_name = Handoff::serverOf(*frame)->name();
}

void tst_handoffserver::cleanup()
{
    drop();
    for (const auto& [name, value] :
         {std::pair{"XDG_RUNTIME_DIR", m_runtimeEnv}, std::pair{"TMPDIR", m_tmpEnv}}) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

void tst_handoffserver::openAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("startupId"); // a start from a launcher has one
    QTest::newRow("plain") << u"http://127.0.0.1:8080/seite.html"_s << QString();
    QTest::newRow("100000 characters") << u"http://127.0.0.1/"_s + QString(100000, u'q') << QString();
    QTest::newRow("newlines and NUL") << u"http://127.0.0.1/a\nb"_s + QChar(0) + u"c\r\n"_s << QString();
    QTest::newRow("umlauts") << u"/home/jörg/Übersicht.html"_s << QString();
    QTest::newRow("from a launcher") << u"http://127.0.0.1:8080/seite.html"_s << u"menu-1_TIME5"_s;
    QTest::newRow("from a launcher, umlauts") << u"/home/jörg/Übersicht.html"_s << u"menu-2_TIME6"_s;
}

void tst_handoffserver::openAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, startupId);
    fx->platform.clipboard = u"something else"_s;
    auto done = offThread([n = m_name, address, startupId] {
        return startupId.isEmpty() ? Handoff::sendRequest(n, Kind::Open, address)
                                   : Handoff::sendLaunch(n, {startupId, {}, address});
    });
    QVERIFY(await(done)); // answered at once; the window opens right after
    QTRY_COMPARE(frame->BrowserCount(), qint16(1));
    QCOMPARE(frame->colBrowser().last().second->StartUrl(), address);
    QCOMPARE(fx->lastView()->pendingUrl(), address);
    QCOMPARE(fx->platform.clipboard, address);
    // Nothing is left over for the next window: the menu's opens the home address.
    frame->mn_Browser_Click();
    QCOMPARE(frame->colBrowser().last().second->StartUrl(), fx->app.AppPref->HomeUrl());
}

void tst_handoffserver::lockedFrameOpensOnceUnlocked()
{
    // As while a modal dialog is up: the addresses are taken and wait, in order.
    frame->LockFrame(true);
    for (const QString& address : {u"http://127.0.0.1/x"_s, u"http://127.0.0.1/y"_s}) {
        auto done = offThread([n = m_name, address] { return Handoff::sendRequest(n, Kind::Open, address); });
        QVERIFY(await(done));
    }
    QCOMPARE(frame->BrowserCount(), qint16(0));
    frame->LockFrame(false);
    QTRY_COMPARE(frame->BrowserCount(), qint16(2));
    QCOMPARE(frame->colBrowser()[0].second->StartUrl(), u"http://127.0.0.1/x"_s);
    QCOMPARE(frame->colBrowser()[1].second->StartUrl(), u"http://127.0.0.1/y"_s);
    // Nothing is left over for the next window: the menu's opens the home address.
    frame->mn_Browser_Click();
    QCOMPARE(frame->colBrowser().last().second->StartUrl(), fx->app.AppPref->HomeUrl());

    // One that could not wait any more is refused, and the second start hears so.
    frame->LockFrame(true);
    HandoffServer* server = Handoff::serverOf(*frame);
    while (server->keep(u"http://127.0.0.1/wartet"_s)) {
    }
    auto refused = offThread([n = m_name] {
        Handoff::Failure why = Handoff::Failure::None;
        const bool ok = Handoff::sendRequest(n, Kind::Open, u"http://127.0.0.1/zu-viel"_s,
                                             Handoff::AnswerTimeoutMs, &why);
        return std::pair(ok, why);
    });
    QCOMPARE(await(refused), std::pair(false, Handoff::Failure::Refused));
    QVERIFY(!server->waiting().contains(u"http://127.0.0.1/zu-viel"_s));
}

void tst_handoffserver::restoreReArranges()
{
    // Two windows left where they were, then "Nebeneinander" chosen and the frame
    // minimised: a hand-off the frame cannot accept still restores it and lays the
    // windows out side by side again.
    frame->VisitUrl(u"http://127.0.0.1/1"_s);
    frame->VisitUrl(u"http://127.0.0.1/2"_s);
    const auto wins = frame->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(wins.size(), 2);
    wins[0]->setGeometry(10, 10, 200, 150);
    wins[1]->setGeometry(40, 40, 200, 150);
    menuItem(frame, u"mn_Nebeneinander"_s)->setChecked(true);
    frame->showMinimized();
    QVERIFY(frame->isMinimized());
    frame->LockFrame(true);

    auto done =
        offThread([n = m_name] { return Handoff::sendRequest(n, Kind::Open, u"http://127.0.0.1/3"_s); });
    QVERIFY(await(done));
    QVERIFY(!frame->isMinimized());
    QCOMPARE(frame->BrowserCount(), qint16(2)); // the address waits for the dialog
    const QRect vp = frame->mdiArea()->viewport()->rect();
    QCOMPARE(wins[0]->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(wins[0]->height(), vp.height());
    QCOMPARE(wins[1]->x(), wins[0]->width());
    QCOMPARE(wins[0]->width() + wins[1]->width(), vp.width());

    // Not minimised: only the new window opens, the others stay as they are.
    menuItem(frame, u"mn_Nebeneinander"_s)->setChecked(false);
    frame->LockFrame(false);
    QTRY_COMPARE(frame->BrowserCount(), qint16(3));
    wins[0]->setGeometry(10, 10, 200, 150);
    auto again =
        offThread([n = m_name] { return Handoff::sendRequest(n, Kind::Open, u"http://127.0.0.1/4"_s); });
    QVERIFY(await(again));
    QTRY_COMPARE(frame->BrowserCount(), qint16(4));
    QCOMPARE(wins[0]->geometry(), QRect(10, 10, 200, 150));
}

void tst_handoffserver::raiseRestoresOnly()
{
    frame->showMinimized();
    auto done = offThread([n = m_name] { return Handoff::sendRequest(n, Kind::Raise); });
    QVERIFY(await(done));
    QVERIFY(!frame->isMinimized());
    QCOMPARE(frame->BrowserCount(), qint16(0));
}

void tst_handoffserver::reportsCaptions()
{
    frame->VisitUrl(u"http://127.0.0.1/1"_s);
    fx->lastView()->finishPending(u"Startseite"_s);
    frame->mdiArea()->subWindowList().first()->showMaximized();
    auto got = offThread([n = m_name] { return Handoff::queryCaptions(n); });
    const std::optional<QStringList> captions = await(got);
    QVERIFY(captions);
    QCOMPARE(*captions, QStringList{frame->windowTitle()});
    // A maximised child lengthens the caption; the prefix search still finds it.
    const QString found = HandoffProtocol::FindAppWindow(fx->app.AppTitle, *captions);
    QVERIFY2(found.startsWith(fx->app.AppTitle + u" - ["_s), qPrintable(found));
    QVERIFY(HandoffProtocol::findWindowExact(found, *captions));
}

void tst_handoffserver::hugeCaptionStillHandsOff()
{
    // A page title of a mebibyte would make the caption list too big to be read.
    const QString caption = fx->app.AppTitle + u" - ["_s + QString(350000, QChar(0x20AC)) + u"]"_s;
    frame->setWindowTitle(caption);
    auto got = offThread([n = m_name] { return Handoff::queryCaptions(n); });
    const std::optional<QStringList> captions = await(got);
    QVERIFY(captions);
    QCOMPARE(*captions, QStringList{caption.left(HandoffProtocol::MaxCaption)});
    const QString found = HandoffProtocol::FindAppWindow(fx->app.AppTitle, *captions);
    QVERIFY(HandoffProtocol::findWindowExact(found, *captions));
    QVERIFY(HandoffProtocol::findWindowExact(caption, *captions));
    auto done =
        offThread([n = m_name] { return Handoff::sendRequest(n, Kind::Open, u"http://127.0.0.1/x"_s); });
    QVERIFY(await(done));
    QTRY_COMPARE(frame->BrowserCount(), qint16(1));
}

void tst_handoffserver::badPeers()
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray flood;
    for (int i = 0; i < 50; ++i)
        flood += HandoffProtocol::encode(Kind::Open, "http://127.0.0.1/flood");
    QByteArray overLimit = HandoffProtocol::encode(Kind::Open);
    overLimit[6] = '\x7f';
    const QList<Case> cases = {
        {"garbage", QByteArray("\x00\x01garbage\xff", 11)},
        {"http", QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n")},
        {"answer kind as request", HandoffProtocol::encode(Kind::Done)},
        {"bad utf-8", HandoffProtocol::encode(Kind::Open, QByteArray("\xc3\x28", 2))},
        {"length over the limit", overLimit},
        {"launch cut short", HandoffProtocol::encode(Kind::Launched, QByteArray("\0\0\0\x09short", 9))},
        {"launch with bad utf-8",
         HandoffProtocol::encode(Kind::Launched,
                                 HandoffProtocol::encodeLaunch({u"id"_s, {}, {}}) + "\xc3\x28")},
    };
    for (const Case& c : cases) {
        auto peer = offThread([n = m_name, b = c.bytes] { return rawPeer(n, b); });
        const PeerResult r = await(peer);
        QVERIFY2(r.closedByServer, c.name);
        QVERIFY2(r.received.isEmpty(), c.name); // dropped, not answered
        QVERIFY2(frame->BrowserCount() == 0, c.name);
    }
    // Fifty requests on one connection open one window.
    auto peer = offThread([n = m_name, flood] { return rawPeer(n, flood); });
    const PeerResult r = await(peer);
    QVERIFY(r.closedByServer);
    QCOMPARE(r.received, HandoffProtocol::encode(Kind::Done));
    QTRY_COMPARE(frame->BrowserCount(), qint16(1));
    // And the server still answers.
    auto ok = offThread([n = m_name] { return Handoff::queryCaptions(n); });
    QVERIFY(await(ok));
}

void tst_handoffserver::stalledPeerTimesOut()
{
    Handoff::serverOf(*frame)->setRequestTimeout(300);
    const QByteArray half = HandoffProtocol::encode(Kind::Open, "http://127.0.0.1/half").left(14);
    auto stalled = offThread([n = m_name, half] { return rawPeer(n, half, 10000); });
    // While that peer hangs, others are served.
    auto other =
        offThread([n = m_name] { return Handoff::sendRequest(n, Kind::Open, u"http://127.0.0.1/ok"_s); });
    QVERIFY(await(other));
    const PeerResult r = await(stalled);
    QVERIFY(r.closedByServer);
    QVERIFY(r.received.isEmpty());
    QTRY_COMPARE(frame->BrowserCount(), qint16(1));
    QCOMPARE(frame->colBrowser().last().second->StartUrl(), u"http://127.0.0.1/ok"_s);
}

void tst_handoffserver::stalledCrowdLetsRequestThrough()
{
    // More peers than there are slots each send the first four bytes of a request and
    // stall; a real request still gets through while they hang on.
    std::vector<std::unique_ptr<QLocalSocket>> crowd;
    for (int i = 0; i < HandoffServer::MaxConnections + 4; ++i) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(m_name);
        QVERIFY(s->waitForConnected(2000));
        s->write("TMRX");
        QVERIFY(s->waitForBytesWritten(2000));
        crowd.push_back(std::move(s));
        QTest::qWait(2); // the server takes each in turn
    }
    auto done =
        offThread([n = m_name] { return Handoff::sendRequest(n, Kind::Open, u"http://127.0.0.1/real"_s); });
    QVERIFY(await(done));
    QTRY_COMPARE(frame->BrowserCount(), qint16(1));
    QCOMPARE(frame->colBrowser().last().second->StartUrl(), u"http://127.0.0.1/real"_s);
    // The newest of the crowd still holds its slot; the oldest were let go.
    QTest::qWait(50);
    QCOMPARE(crowd.front()->state(), QLocalSocket::UnconnectedState);
    QCOMPARE(crowd.back()->state(), QLocalSocket::ConnectedState);
}

void tst_handoffserver::startFindsPeerOrStaleSocket()
{
    // A second frame of the same installation finds the first one answering.
    MDIForm1 second(fx->app);
    QCOMPARE(Handoff::HookFrame(second), HandoffServer::StartResult::PeerRunning);
    QVERIFY(!Handoff::serverOf(second)->isListening());

    // Closing the first leaves the name free; a crashed one leaves a dead socket file.
    Handoff::UnhookFrame(*frame);
    QVERIFY(!QFileInfo::exists(m_name));
    QVERIFY(makeStaleSocket(m_name));
    QVERIFY(QFileInfo::exists(m_name));
    QCOMPARE(Handoff::HookFrame(second), HandoffServer::StartResult::Listening);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(m_name).permissions() & others, QFile::Permissions());
    second.setWindowTitle(u"zweiter"_s);
    auto got = offThread([n = m_name] { return Handoff::queryCaptions(n); });
    QCOMPARE(await(got), std::optional<QStringList>(QStringList{u"zweiter"_s}));
}

void tst_handoffserver::silentInstanceIsGivenUp()
{
    // An instance that takes the connection and never answers (hung in a dialog of
    // another toolkit, stopped in a debugger): the second start gives up.
    QTemporaryDir dir;
    QLocalServer hung;
    QVERIFY(hung.listen(dir.filePath(u"hung"_s)));
    QList<QLocalSocket*> held;
    connect(&hung, &QLocalServer::newConnection, this, [&] { held << hung.nextPendingConnection(); });
    auto open =
        offThread([n = hung.fullServerName()] { return Handoff::sendRequest(n, Kind::Open, u"x"_s, 300); });
    QVERIFY(!await(open));
    auto ask = offThread([n = hung.fullServerName()] { return Handoff::queryCaptions(n, 300); });
    QVERIFY(!await(ask));
    QCOMPARE(held.size(), 2);
}

void tst_handoffserver::socketLivesInAPrivateFolder_data()
{
    // How the user's runtime folder and our own folder in the temp folder are found.
    QTest::addColumn<QString>("runtime"); // usable, none
    QTest::addColumn<QString>("own");     // what is at <temp>/tamarex-<uid> beforehand
    QTest::addColumn<QString>("folder");  // where the socket is; empty: nowhere
    QTest::newRow("runtime folder") << u"usable"_s << u"nothing"_s << u"run"_s;
    QTest::newRow("no runtime folder") << u"none"_s << u"nothing"_s << u"tmp/tamarex-%1"_s;
    QTest::newRow("own folder left open") << u"none"_s << u"open folder"_s << u"tmp/tamarex-%1"_s;
    QTest::newRow("own folder is a link") << u"none"_s << u"link"_s << QString();
    QTest::newRow("own folder is a file") << u"none"_s << u"file"_s << QString();
    QTest::newRow("own folder of another user") << u"none"_s << u"foreign folder"_s << QString();
}

void tst_handoffserver::socketLivesInAPrivateFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, own);
    QFETCH(QString, folder);
    if (own == u"foreign folder" && ::geteuid() != 0)
        QSKIP("needs root to give a folder to another user");
    const QString uid = QString::number(::geteuid());
    folder.replace(u"%1"_s, uid);

    QTemporaryDir sandbox;
    const QDir sb(sandbox.path());
    QVERIFY(sb.mkdir(u"tmp"_s) && sb.mkdir(u"run"_s) && sb.mkdir(u"elsewhere"_s));
    QVERIFY(::chmod(QFile::encodeName(sb.filePath(u"tmp"_s)).constData(), 01777) == 0);
    QVERIFY(::chmod(QFile::encodeName(sb.filePath(u"run"_s)).constData(), 0700) == 0);
    qputenv("TMPDIR", QFile::encodeName(sb.filePath(u"tmp"_s)));
    if (runtime == u"usable") {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(sb.filePath(u"run"_s)));
    } else {
        // Unset, and the fallback the toolkit would use is not a folder: no runtime location.
        qunsetenv("XDG_RUNTIME_DIR");
        QFile blocker(
            sb.filePath(u"tmp/runtime-"_s + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString ownPath = sb.filePath(u"tmp/tamarex-"_s + uid);
    const QByteArray ownBytes = QFile::encodeName(ownPath);
    if (own == u"open folder") {
        QVERIFY(::mkdir(ownBytes.constData(), 0777) == 0 && ::chmod(ownBytes.constData(), 0777) == 0);
    } else if (own == u"link") {
        QVERIFY(QFile::link(sb.filePath(u"elsewhere"_s), ownPath));
    } else if (own == u"file") {
        QFile f(ownPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (own == u"foreign folder") {
        QVERIFY(::mkdir(ownBytes.constData(), 0700) == 0 && ::chown(ownBytes.constData(), 65534, 65534) == 0);
    }

    MDIForm1 frame(fx->app);
    frame.setWindowTitle(u"privat"_s);
    const HandoffServer::StartResult started = Handoff::HookFrame(frame);
    const QString name = Handoff::serverOf(frame)->name();
    if (folder.isEmpty()) {
        // Nowhere safe to listen: this instance stays on its own.
        QCOMPARE(started, HandoffServer::StartResult::Failed);
        QVERIFY2(name.isEmpty(), qPrintable(name));
        QVERIFY(QDir(sb.filePath(u"elsewhere"_s))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        QDirIterator it(sb.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            QVERIFY2(!S_ISSOCK(modeOf(entry)), qPrintable(entry));
        }
        return;
    }
    QCOMPARE(started, HandoffServer::StartResult::Listening);
    QCOMPARE(QFileInfo(name).absolutePath(), sb.filePath(folder));
    const int mode = modeOf(sb.filePath(folder));
    QVERIFY(S_ISDIR(mode));
    QCOMPARE(mode & 07777, 0700);
    auto got = offThread([name] { return Handoff::queryCaptions(name); });
    QCOMPARE(await(got), std::optional<QStringList>(QStringList{u"privat"_s}));
}

void tst_handoffserver::foreignPeerIsToldNothing()
{
    // Only root can listen as someone else; the socket sits in a folder of ours.
    if (::geteuid() != 0)
        QSKIP("needs root to listen as another user");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"fremd"_s);
    int report[2];
    QVERIFY(::pipe(report) == 0);
    const pid_t child = foreignListener(path, 3, report[1]);
    QVERIFY(child > 0);
    ::close(report[1]);
    auto reap = qScopeGuard([&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(report[0]);
    });
    QTRY_VERIFY(QFileInfo::exists(path) && modeOf(path) != -1 && S_ISSOCK(modeOf(path)));
    QTest::qWait(100); // the child listens right after binding

    QVERIFY(!Handoff::sendRequest(path, Kind::Open, u"http://geheim.test/adresse"_s, 3000));
    QVERIFY(!Handoff::queryCaptions(path, 3000));
    // A start-up does not take that listener for a running instance of ours.
    HandoffServer server(*frame, path);
    QCOMPARE(server.start(), HandoffServer::StartResult::Listening);
    server.stop();

    qint64 received = -1;
    QCOMPARE(::read(report[0], &received, sizeof received), ssize_t(sizeof received));
    QCOMPARE(received, qint64(0)); // not one byte of the address
}

QTEST_MAIN(tst_handoffserver)
#include "tst_handoffserver.moc"
