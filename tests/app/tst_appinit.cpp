// Start-up through AppInit::Main with a scripted web view: which windows open, the
// frame's size and state, and bad preferences files or command lines.

#include "app/appinit.h"
#include "app/handoff.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "core/twips.h"
#include "support/appfixture.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// What the process writes to stderr while one of these lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        (void)m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { (void)text(); }
    QString text()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
            m_file.seek(0);
            m_text = QString::fromLocal8Bit(m_file.readAll());
        }
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QString m_text;
};

// A peer on the socket path, in a thread of its own, that takes every connection and
// then goes quiet: it reports `captions` when asked for them (if it has any) and
// answers nothing else, as an instance hung in a dialog of another toolkit would.
class QuietPeer
{
public:
    QuietPeer(const QString& path, std::optional<QStringList> captions) : m_captions(std::move(captions))
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof(addr.sun_path));
        ::unlink(addr.sun_path);
        m_listening =
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(m_fd, 8) == 0;
        m_path = path;
        (void)!::pipe(m_stop);
        m_thread = std::thread([this] { run(); });
    }
    ~QuietPeer()
    {
        (void)!::write(m_stop[1], "x", 1);
        m_thread.join();
        for (int c : m_held)
            ::close(c);
        ::close(m_fd);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
        ::unlink(QFile::encodeName(m_path).constData());
    }
    bool listening() const { return m_listening; }

private:
    void run()
    {
        for (;;) {
            pollfd p[2] = {{m_fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(p, 2, 20000) <= 0 || (p[1].revents & POLLIN))
                return;
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            HandoffProtocol::Reader reader;
            while (reader.status() == HandoffProtocol::Reader::Status::Incomplete) {
                char buf[4096];
                pollfd in{c, POLLIN, 0};
                if (::poll(&in, 1, 3000) <= 0)
                    break;
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                reader.feed(QByteArray(buf, n));
            }
            if (reader.status() == HandoffProtocol::Reader::Status::Complete &&
                reader.kind() == HandoffProtocol::Kind::Captions && m_captions) {
                const QByteArray answer = HandoffProtocol::encode(
                    HandoffProtocol::Kind::CaptionList, HandoffProtocol::encodeCaptions(*m_captions));
                (void)!::write(c, answer.constData(), size_t(answer.size()));
                ::close(c);
            } else if (reader.status() == HandoffProtocol::Reader::Status::Complete) {
                m_held.push_back(c); // taken, never answered
            } else {
                ::close(c);
            }
        }
    }

    std::optional<QStringList> m_captions;
    QString m_path;
    int m_fd = -1;
    int m_stop[2] = {-1, -1};
    bool m_listening = false;
    std::vector<int> m_held;
    std::thread m_thread;
};
} // namespace

class tst_appinit : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> fx;

    // Pref.mbp written before start-up, with the settings a case needs.
    void storePref(bool startBrowser, qint16 state = 0, qint16 width = 9600, qint16 height = 7200)
    {
        Prefer p(fx->app.AppPath, fx->app.LizenzPath);
        p.setDefaults();
        p.setHomeUrl(u"http://home/"_s);
        p.setStartBrowser(startBrowser);
        p.setMdiState(state);
        p.setMdiWidth(width);
        p.setMdiHeight(height);
        QVERIFY(p.SavePref());
    }
    QStringList navigations(MDIForm1* frame) const
    {
        QStringList out;
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            out << static_cast<FakeWebView*>(static_cast<frmBrowser*>(w)->brwWebBrowser())->calls;
        return out;
    }

private Q_SLOTS:
    void init() { fx = std::make_unique<AppFixture>(); }
    void cleanup() { fx.reset(); }

    void firstWindow_data()
    {
        QTest::addColumn<QString>("cmdLine");
        QTest::addColumn<bool>("startBrowser");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nothing to open") << QString() << false << QStringList{};
        QTest::newRow("address, no start window")
            << u"http://a/"_s << false << QStringList{u"Navigate:http://a/"_s};
        QTest::newRow("start window at home") << QString() << true << QStringList{u"Navigate:http://home/"_s};
        QTest::newRow("address wins over home")
            << u"http://a/"_s << true << QStringList{u"Navigate:http://a/"_s};
        QTest::newRow("quoted path") << u"\"/tmp/x y.html\""_s << false
                                     << QStringList{u"Navigate:/tmp/x y.html"_s};
        QTest::newRow("lone quote") << u"\""_s << false << QStringList{u"Navigate:\""_s};
        const QString huge = u"http://a/"_s + QString(10000 - 9, u'x');
        QTest::newRow("10000 characters") << huge << false << QStringList{u"Navigate:"_s + huge};
        QTest::newRow("missing file")
            << u"/nonexistent/seite.html"_s << false << QStringList{u"Navigate:/nonexistent/seite.html"_s};
    }
    void firstWindow()
    {
        QFETCH(QString, cmdLine);
        QFETCH(bool, startBrowser);
        QFETCH(QStringList, calls);
        storePref(startBrowser);
        // The engine starts once, before the first web view, and only for a window.
        QList<qsizetype> warmUps; // the number of web views at each call
        fx->app.warmUpWebView = [&] { warmUps << fx->views.size(); };
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, cmdLine));
        QVERIFY(frame);
        QCOMPARE(warmUps, calls.isEmpty() ? QList<qsizetype>{} : QList<qsizetype>{0});
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->windowTitle(), u"Tamarex 5.3.5"_s);
        QCOMPARE(navigations(frame.get()), calls);
        QCOMPARE(frame->BrowserCount(), qint16(calls.isEmpty() ? 0 : 1));
        if (!calls.isEmpty()) {
            frmBrowser* w = frame->browserByKey(u"1"_s);
            QVERIFY(w && w->isMaximized());
            // The classic frame caption while the active child is maximised.
            static_cast<FakeWebView*>(w->brwWebBrowser())->finishPending(u"Seite"_s);
            QTRY_COMPARE(frame->windowTitle(), u"Tamarex 5.3.5 - [Seite]"_s);
        }
        // The command line is not left over for the next window: the menu's opens the
        // home address.
        frame->mn_Browser_Click();
        QCOMPARE(frame->colBrowser().last().second->StartUrl(), fx->app.AppPref->HomeUrl());
    }

    // The start window opens maximised while the frame is still hidden; taken back to a
    // window it gets the size a new window gets in the shown frame, not its title bar.
    void startWindowRestoresToAUsableSize()
    {
        storePref(true, 0, 9600, 7200);
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        frmBrowser* w = frame->browserByKey(u"1"_s);
        QVERIFY(w && w->isMaximized());
        w->showNormal();
        const QSize area = frame->mdiArea()->viewport()->size();
        QTRY_VERIFY2(w->width() >= area.width() / 2 && w->height() >= area.height() / 2,
                     qPrintable(u"%1 x %2 in %3 x %4"_s.arg(w->width())
                                    .arg(w->height())
                                    .arg(area.width())
                                    .arg(area.height())));
    }

    void frameGeometry_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << 0 << false;
        QTest::newRow("closed minimised starts normal") << 1 << false;
        QTest::newRow("maximised") << 2 << true;
    }
    void frameGeometry()
    {
        QFETCH(int, state);
        QFETCH(bool, maximised);
        storePref(false, qint16(state), 9000, 6000);
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QCOMPARE(frame->isMaximized(), maximised);
        QVERIFY(!frame->isMinimized());
        if (!maximised)
            QCOMPARE(frame->size(),
                     QSize(twips::toPixels(9000, frame->dpi()), twips::toPixels(6000, frame->dpi())));
        QCOMPARE(frame->windowIcon().cacheKey(), fx->app.AppIcon.cacheKey());
    }

    void freshFolder()
    {
        QCOMPARE(AppInit::QuickHandOff(fx->app, u"http://a/"_s), std::nullopt); // nobody runs
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QFile pref(QDir(fx->app.AppPath).filePath(u"Pref.mbp"_s));
        QVERIFY(pref.open(QIODevice::ReadOnly));
        const QByteArray bytes = pref.readAll();
        QCOMPARE(bytes.size(), 618);
        QCOMPARE(bytes.left(2), QByteArray("\xFF\xFF"));
        // The licence agreement is written and is the first page.
        QFile lizenz(fx->app.LizenzPath);
        QVERIFY(lizenz.open(QIODevice::ReadOnly));
        QVERIFY(lizenz.readAll().contains("MIT"));
        QCOMPARE(navigations(frame.get()), QStringList{u"Navigate:"_s + fx->app.LizenzPath});
    }

    // A save killed in an earlier run left its temporary; the next start takes it away
    // and nothing that only looks like one.
    void staleTemporariesGoAtStart()
    {
        const QDir dir(fx->app.AppPath);
        const QString stale = u"Pref.mbp.tamarex-0123456789abcdef.tmp"_s;
        const QString lookalike = u"Pref.mbp.tamarex-notours.tmp"_s;
        for (const QString& name : {stale, lookalike}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QVERIFY(!dir.exists(stale));
        QVERIFY(dir.exists(lookalike));
    }

    // Only a plain file is read as Pref.mbp. Anything else ends start-up at once with
    // one line, and leaves no listener behind that a later start would wait for.
    void unreadablePreferencesEndStartUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << u"folder"_s << u"Unter diesem Namen besteht ein Ordner."_s;
        QTest::newRow("fifo") << u"fifo"_s << u"Unter diesem Namen besteht keine gewöhnliche Datei."_s;
        QTest::newRow("link to a device")
            << u"device"_s << u"Unter diesem Namen besteht keine gewöhnliche Datei."_s;
    }
    void unreadablePreferencesEndStartUp()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = QDir(fx->app.AppPath).filePath(u"Pref.mbp"_s);
        const QByteArray native = QFile::encodeName(path);
        if (kind == u"folder")
            QVERIFY(QDir(fx->app.AppPath).mkdir(u"Pref.mbp"_s));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else
            QCOMPARE(::symlink("/dev/zero", native.constData()), 0);
        const QString said =
            u"tamarex: Die Datei \u201E%1\u201C konnte nicht gelesen werden: %2\n"_s.arg(path, reason);
        for (int start = 0; start < 2; ++start) {
            StderrCapture err;
            std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, u"http://a/"_s));
            QCOMPARE(err.text(), said);
            QVERIFY(!frame);
            QVERIFY(!fx->app.SecondInstance); // the second start found nobody listening
            QVERIFY(fx->views.isEmpty());
            QVERIFY(fx->platform.boxes.isEmpty());
            QLocalSocket probe;
            probe.connectToServer(Handoff::serverName(fx->app));
            QVERIFY(!probe.waitForConnected(500));
        }
        struct stat st;
        QCOMPARE(::lstat(native.constData(), &st), 0);
        QVERIFY(!S_ISREG(st.st_mode)); // left as it was
    }

    // A second start whose running instance takes the connection and never answers
    // tells the user so instead of ending without a word.
    void quietInstanceIsReported_data()
    {
        QTest::addColumn<bool>("tellsCaptions");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("why");
        const QString quiet = u"nimmt die Verbindung an, antwortet aber nicht"_s;
        QTest::newRow("never answers") << false << QStringList() << u"http://a.test/"_s << quiet;
        QTest::newRow("answers who it is, then nothing")
            << true << QStringList{u"Tamarex 5.3.5"_s} << QString() << quiet;
        // Itself still starting: its frame has no caption of ours yet.
        QTest::newRow("shows no frame yet")
            << true << QStringList{u"---"_s} << u"http://a.test/"_s << u"zeigt noch kein Programmfenster"_s;
    }
    void quietInstanceIsReported()
    {
        QFETCH(bool, tellsCaptions);
        QFETCH(QStringList, captions);
        QFETCH(QString, commandLine);
        QFETCH(QString, why);
        storePref(false);
        const QString name = Handoff::serverName(fx->app);
        QVERIFY(!name.isEmpty());
        QuietPeer peer(name, tellsCaptions ? std::optional<QStringList>(captions) : std::nullopt);
        QVERIFY(peer.listening());
        // A session left by a crash: a second start neither asks about it nor writes it.
        SessionData crashed;
        crashed.running = true;
        crashed.windows = {
            SessionWindow{u"http://a.test/"_s, SessionWindow::Normal, QRect(0, 0, 6000, 4500)}};
        crashed.active = 0;
        const QString sessionPath = QDir(fx->app.AppPath).filePath(u"Sitzung.json"_s);
        {
            QFile f(sessionPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(crashed.toJson());
        }
        const QFileInfo sessionBefore(sessionPath);
        bool warmedUp = false;
        fx->app.warmUpWebView = [&] { warmedUp = true; };

        StderrCapture err;
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, commandLine));
        const QString said = err.text();
        QVERIFY(!frame);
        QVERIFY(fx->views.isEmpty());
        QVERIFY(fx->app.SecondInstance);
        QVERIFY(fx->app.HandoffFailed); // the program ends with a failure status
        QVERIFY(!warmedUp);
        QVERIFY(fx->platform.boxes.isEmpty());
        QVERIFY(!fx->app.AppSession);
        QFile session(sessionPath);
        QVERIFY(session.open(QIODevice::ReadOnly));
        QCOMPARE(session.readAll(), crashed.toJson());
        QCOMPARE(QFileInfo(sessionPath).lastModified(), sessionBefore.lastModified());
        const QString what = commandLine.isEmpty() ? u"das Fenster wurde nicht nach vorn geholt"_s
                                                   : u"die Adresse wurde nicht übergeben"_s;
        QCOMPARE(said, u"tamarex: die laufende Instanz (%1) %2; %3.\n"_s.arg(name, why, what));

        // The quick way before the toolkit starts finds the same and says the same.
        fx->app.SecondInstance = fx->app.HandoffFailed = false;
        StderrCapture quickErr;
        QCOMPARE(AppInit::QuickHandOff(fx->app, commandLine), std::optional<int>(1));
        QCOMPARE(quickErr.text(), said);
        QVERIFY(fx->views.isEmpty());
    }

    // With no folder that only this user can enter, the program runs on its own: it
    // neither listens nor hands anything over, and says so.
    void noPrivateFolderStartsAlone()
    {
        const QByteArray runtimeEnv = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmpEnv = qgetenv("TMPDIR");
        auto restore = qScopeGuard([&] {
            for (const auto& [var, value] :
                 {std::pair{"XDG_RUNTIME_DIR", runtimeEnv}, std::pair{"TMPDIR", tmpEnv}}) {
                if (value.isEmpty())
                    qunsetenv(var);
                else
                    qputenv(var, value);
            }
        });
        QTemporaryDir tmp;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        const QString own = tmp.filePath(u"tamarex-%1"_s.arg(::geteuid()));
        for (const QString& blocker : {tmp.filePath(u"runtime-"_s + user), own}) {
            QFile f(blocker);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        storePref(false);

        StderrCapture err;
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, u"http://a.test/"_s));
        const QString said = err.text();
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->BrowserCount(), qint16(1));
        QVERIFY(!Handoff::serverOf(*frame)->isListening());
        QCOMPARE(said, u"tamarex: kein Ordner, den nur dieser Benutzer erreicht (%1 ist kein Ordner); dieses "
                       u"Programm nimmt keine Übergaben anderer Starts an.\n"_s.arg(own));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                 2);

        // A further start can hand nothing over either, and must not run a second
        // instance on the same files: it says why and ends, leaving the first alone.
        AppGlobals further(fx->platform);
        further.loadResources();
        further.setAppPath(fx->app.AppPath);
        further.createWebView = fx->app.createWebView;
        const QString taken = AppInit::FolderTakenText.arg(QDir::toNativeSeparators(fx->app.AppPath));
        StderrCapture furtherErr;
        std::unique_ptr<MDIForm1> second(AppInit::Main(further, u"http://b.test/"_s));
        QVERIFY(!second);
        QVERIFY(further.HandoffFailed); // the program ends with a failure status
        QVERIFY(!further.AppPref);
        QVERIFY(furtherErr.text().endsWith(u"tamarex: "_s + QString(taken).replace(u'\n', u' ') + u'\n'));
        QCOMPARE(fx->platform.boxes.size(), 1);
        QCOMPARE(fx->platform.boxes[0].title, u"Meldung"_s);
        QCOMPARE(fx->platform.boxes[0].text, taken);
        QCOMPARE(fx->platform.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(frame->BrowserCount(), qint16(1));

        // The folder is held for the first instance's life, not longer.
        QVERIFY(frame->close());
        frame.reset();
        AppGlobals later(fx->platform);
        later.loadResources();
        later.setAppPath(fx->app.AppPath);
        later.createWebView = fx->app.createWebView;
        std::unique_ptr<MDIForm1> third(AppInit::Main(later, u"http://c.test/"_s));
        QVERIFY(third);
        QCOMPARE(third->BrowserCount(), qint16(1));
    }

    void unwritableFolderStartsWithDefaults()
    {
        // A program folder that can never be created: its parent is a file.
        QFile blocker(QDir(fx->app.AppPath).filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fx->app.setAppPath(QDir(blocker.fileName()).filePath(u"bin"_s));

        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QCOMPARE(fx->app.AppPref->HistoryRows(), qint16(50));
        QCOMPARE(frame->BrowserCount(), qint16(1));
        QVERIFY(frame->close());
        // The session that cannot be written is told once, at start; the preferences at
        // the end.
        QStringList told;
        for (const auto& box : fx->platform.boxes) {
            QCOMPARE(box.title, u"Meldung"_s);
            told << box.text.section(u'\n', 0, 0);
        }
        QCOMPARE(told, QStringList({u"Die Sitzung konnte nicht gespeichert werden."_s,
                                    u"Die Einstellungen konnten nicht gespeichert werden."_s}));
    }

    // A portable copy keeps its files beside the executable; an installed program (also
    // run as root, where every folder is writable) never does.
    void programFolder_data()
    {
        QTest::addColumn<QString>("exe"); // below the temporary root
        QTest::addColumn<bool>("portable");
        QTest::newRow("writable, own folder") << u"home/tamarex"_s << true;
        QTest::newRow("an install root itself") << u"usr"_s << false;
        QTest::newRow("its bin") << u"usr/bin"_s << false;
        QTest::newRow("deeper, /usr/local/bin") << u"usr/local/bin"_s << false;
        QTest::newRow("opt") << u"opt/tamarex/bin"_s << false;
        QTest::newRow("a link into an install root") << u"link/bin"_s << false;
        QTest::newRow("a name that only begins like one") << u"usr2/bin"_s << true;
        QTest::newRow("not writable") << u"readonly"_s << false;
    }
    void programFolder()
    {
        QFETCH(QString, exe);
        QFETCH(bool, portable);
        QTemporaryDir root;
        const QDir r(root.path());
        for (const QString& d : {u"home/tamarex"_s, u"usr/bin"_s, u"usr/local/bin"_s, u"opt/tamarex/bin"_s,
                                 u"usr2/bin"_s, u"readonly"_s, u"data"_s})
            QVERIFY(r.mkpath(d));
        QVERIFY(QFile::link(r.filePath(u"usr"_s), r.filePath(u"link"_s)));
        QVERIFY(QFile::setPermissions(r.filePath(u"readonly"_s), QFile::ReadOwner | QFile::ExeOwner));
        const auto writable = qScopeGuard([&r] {
            (void)QFile::setPermissions(r.filePath(u"readonly"_s),
                                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (::geteuid() == 0 && exe == u"readonly"_s)
            QSKIP("root writes into every folder");
        const QString data = r.filePath(u"data"_s);
        const QStringList roots{r.filePath(u"usr"_s), r.filePath(u"opt"_s)};
        const QString chosen = AppGlobals::chooseAppPath(r.filePath(exe), data, roots);
        QCOMPARE(chosen, portable ? QFileInfo(r.filePath(exe)).canonicalFilePath() : data);
    }
    void installRootsHoldTheSystemPlaces()
    {
        const QStringList roots = AppGlobals::installRoots();
        for (const QString& place : {u"/usr"_s, u"/opt"_s})
            QVERIFY2(roots.contains(place), qPrintable(roots.join(u' ')));
        // So every installed program, on merged and on split systems, uses the data folder.
        for (const QString& bin : {u"/usr/bin"_s, u"/usr/local/bin"_s, u"/bin"_s, u"/opt/x/bin"_s})
            QCOMPARE(AppGlobals::chooseAppPath(bin, u"/data"_s), u"/data"_s);
    }

    // The data folder is the user's alone, made so also when an older start left it open.
    void dataFolderIsPrivate_data()
    {
        QTest::addColumn<int>("before"); // -1: missing
        QTest::newRow("new") << -1;
        QTest::newRow("open to everyone") << 0755;
        QTest::newRow("group") << 0750;
        QTest::newRow("already private") << 0700;
    }
    void dataFolderIsPrivate()
    {
        QFETCH(int, before);
        const mode_t savedMask = ::umask(022);
        const auto restoreMask = qScopeGuard([savedMask] { ::umask(savedMask); });
        QTemporaryDir root;
        const QString path = QDir(root.path()).filePath(u"share/Tamarex"_s);
        if (before >= 0) {
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        }
        QString why;
        QVERIFY2(AppGlobals::makeDataFolder(path, &why), qPrintable(why));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
    }

    // What a start and an end leave in the program folder is private: preferences,
    // session, licence, and the archive's files.
    void startLeavesPrivateFiles()
    {
        const mode_t savedMask = ::umask(022);
        const auto restoreMask = qScopeGuard([savedMask] { ::umask(savedMask); });
        QVERIFY(fx->app.ensureLizenz());
        std::unique_ptr<MDIForm1> frame(AppInit::Main(fx->app, QString()));
        QVERIFY(frame);
        QVERIFY(frame->close());
        const QStringList files = QDir(fx->app.AppPath).entryList(QDir::Files);
        for (const QString& name : {u"Pref.mbp"_s, u"Sitzung.json"_s, u"Lizenz.txt"_s})
            QVERIFY2(files.contains(name), qPrintable(files.join(u' ')));
        for (const QString& name : files) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(QDir(fx->app.AppPath).filePath(name)).constData(), &st), 0);
            QCOMPARE(std::pair(name, int(st.st_mode & 0777)), std::pair(name, 0600));
        }
    }

    // A relative path on the command line names a file in the caller's folder; anything
    // that names none stays the text it was.
    void commandLineResolvesFiles_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program
        QTest::addColumn<QString>("expected");      // "@/" stands for the working folder
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("file") << QStringList{u"x.html"_s} << u"@/x.html"_s;
        QTest::newRow("./file") << QStringList{u"./x.html"_s} << u"@/x.html"_s;
        QTest::newRow("in a subfolder, indirect") << QStringList{u"sub/../sub/y.html"_s} << u"@/sub/y.html"_s;
        QTest::newRow("a folder") << QStringList{u"sub"_s} << u"@/sub"_s;
        QTest::newRow("a name with spaces, in words")
            << QStringList{u"mit"_s, u"Leer.html"_s} << u"@/mit Leer.html"_s;
        QTest::newRow("no such file") << QStringList{u"fehlt.html"_s} << u"fehlt.html"_s;
        QTest::newRow("a host name") << QStringList{u"example.org"_s} << u"example.org"_s;
        QTest::newRow("web address") << QStringList{u"http://x.html/"_s} << u"http://x.html/"_s;
        QTest::newRow("absolute path, missing")
            << QStringList{u"/nirgends/x.html"_s} << u"/nirgends/x.html"_s;
        QTest::newRow("words") << QStringList{u"Reisen"_s, u"nach"_s, u"Wien"_s} << u"Reisen nach Wien"_s;
    }
    void commandLineResolvesFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        QTemporaryDir cwd;
        const QDir d(cwd.path());
        QVERIFY(d.mkpath(u"sub"_s));
        for (const QString& name : {u"x.html"_s, u"sub/y.html"_s, u"mit Leer.html"_s}) {
            QFile f(d.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        expected.replace(u"@/"_s, cwd.path() + u'/');
        QCOMPARE(AppInit::commandLine(QStringList{u"tamarex"_s} + arguments, cwd.path()), expected);
    }
};

QTEST_MAIN(tst_appinit)
#include "tst_appinit.moc"
