// Session restore with the real program: it opens three windows (one from its command
// line, two handed over by further starts), is killed with SIGKILL, and the next start
// asks in its own message box, answered with real keys, and brings the three back. Ended
// by the system instead, it stores its session and the archive's changes and exits:
// after a signal, also with a box open; after a logout through a session manager of
// the test's own, asking first where the manager allows it. A signal at the start-up
// question ends it at once; a display that goes away keeps the session for next time.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "browser/webview.h"
#include "frame/appglobals.h"
#include "platform/platform.h"
#include "sessionmanager.h"
#include "settings/sessionstore.h"
#include "support/xdotool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <csignal>
#include <sys/types.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWait = 30000;

} // namespace

class tst_sessionrestore_e2e : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString program;
    QStringList pages; // file addresses, in the order the windows open
    QStringList titles{u"Eins"_s, u"Zwei"_s, u"Drei"_s};
    QString firstBefore;     // where the first window began, before it went on to pages[0]
    QString handedMeanwhile; // handed over while the crash question is open

    TestSessionManager sessionManager;
    QString sessionManagerAddress;

    // The program as the user starts it; its engine data stays in the folder. Under no
    // session manager unless one is given.
    QProcess* start(const QStringList& args, const QHash<QString, QString>& extra = {})
    {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        env.remove(u"SESSION_MANAGER"_s);
        env.insert(u"ICEAUTHORITY"_s, dir.filePath(u"iceauthority"_s)); // none: local sockets only
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(program, args);
        return p;
    }
    // The shown X window of process `pid` whose caption matches `name`, as xdotool finds
    // it (its search also reports windows of the process that do not match).
    static QString windowOf(qint64 pid, const QString& name, const QString& display = QString(),
                            bool wait = true)
    {
        const auto run = [&](const QStringList& args) {
            QProcess p;
            if (!display.isEmpty()) {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(u"DISPLAY"_s, display);
                p.setProcessEnvironment(env);
            }
            p.start(u"xdotool"_s, args);
            return p.waitForFinished(kWait) && p.exitCode() == 0
                       ? QString::fromUtf8(p.readAllStandardOutput())
                       : QString();
        };
        const QRegularExpression wanted(name);
        QStringList search{u"search"_s,          u"--onlyvisible"_s, u"--pid"_s,
                           QString::number(pid), u"--name"_s,        name};
        if (wait)
            search.insert(1, u"--sync"_s);
        const QStringList found = run(search).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : found) {
            if (wanted.match(run({u"getwindowname"_s, id}).trimmed()).hasMatch())
                return id;
        }
        return {};
    }
    std::optional<SessionData> session() const
    {
        QFile f(dir.filePath(u"Sitzung.json"_s));
        return f.open(QIODevice::ReadOnly) ? SessionData::fromJson(f.readAll()) : std::nullopt;
    }
    // Real keys on `display` (empty: the test's own).
    static bool keys(const QStringList& args, const QString& display = QString())
    {
        if (display.isEmpty())
            return xdotool(args);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        p.setProcessEnvironment(env);
        p.start(u"xdotool"_s, args);
        return p.waitForFinished(kWait) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // In the running program's archive window, opened from its frame, a new folder
    // `name` made with real keys; the archive is not saved.
    bool addFolder(qint64 pid, const QString& name, const QString& display = QString())
    {
        // The frame shows "---" until start-up is done.
        QString frame;
        for (QDeadlineTimer shown(kWait); frame.isEmpty() && !shown.hasExpired(); QTest::qWait(100))
            frame = windowOf(pid, u"^Tamarex"_s, display);
        const auto failed = [](const char* step) {
            qWarning("addFolder: %s", step);
            return false;
        };
        if (frame.isEmpty())
            return failed("no frame");
        // "E&xtras", "&Bookmark Archiv"; keys a frame still busy with its first page
        // may not take, so they go again until the window is there.
        QString archive;
        for (QDeadlineTimer shown(kWait); archive.isEmpty() && !shown.hasExpired(); QTest::qWait(500)) {
            if (!keys({u"windowfocus"_s, u"--sync"_s, frame}, display) ||
                !keys({u"key"_s, u"--delay"_s, u"80"_s, u"alt+x"_s, u"b"_s}, display))
                return failed("keys to the frame");
            archive = windowOf(pid, u"^Bookmark Archiv$"_s, display, false);
        }
        if (archive.isEmpty() || !keys({u"windowfocus"_s, u"--sync"_s, archive}, display))
            return failed("no archive window");
        // The tree has the focus; Home selects the root, where the new folder goes.
        // "&Modifizieren", "&Ordner", "&Hinzufügen": the new folder's name is being edited.
        if (!keys({u"key"_s, u"Home"_s}, display) ||
            !keys({u"key"_s, u"--delay"_s, u"120"_s, u"alt+m"_s, u"o"_s, u"h"_s}, display))
            return failed("keys to the archive window");
        const qsizetype windows = sessionAddresses().size();
        if (!keys({u"key"_s, u"ctrl+a"_s}, display) ||
            !keys({u"type"_s, u"--delay"_s, u"30"_s, name}, display) ||
            !keys({u"key"_s, u"Return"_s}, display))
            return failed("typing the name");
        // The program takes its input in order: once a key typed after these has opened
        // a browser window (the session tells), the folder has its name. Then the
        // archive window has the keyboard again.
        if (!keys({u"windowfocus"_s, u"--sync"_s, frame}, display) || !keys({u"key"_s, u"F12"_s}, display))
            return failed("keys to the frame after the name");
        for (QDeadlineTimer opened(kWait); sessionAddresses().size() == windows; QTest::qWait(50)) {
            if (opened.hasExpired())
                return failed("no window after the name");
        }
        if (!keys({u"windowfocus"_s, u"--sync"_s, archive}, display))
            return failed("archive window again");
        return true;
    }
    QByteArray archiveIndex() const
    {
        QFile index(dir.filePath(u"Book.bkm"_s));
        return index.open(QIODevice::ReadOnly) ? index.readAll() : QByteArray();
    }
    QStringList sessionAddresses() const
    {
        QStringList out;
        for (const SessionWindow& w : session().value_or(SessionData()).windows)
            out << w.address;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(),
                 "xdotool missing: run scripts/install-deps");
        QString why;
        sessionManagerAddress = sessionManager.listen(&why);
        QVERIFY2(!sessionManagerAddress.isEmpty(), qPrintable(why));
        for (const QString& id : sessionManagerAddress.split(u','))
            QVERIFY2(id.startsWith(u"local/"_s) || id.startsWith(u"unix/"_s),
                     qPrintable(id)); // no network port
        program = dir.filePath(u"tamarex"_s);
        QVERIFY(QFile::copy(QStringLiteral(TAMAREX_BINARY), program));
        QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& title : titles) {
            const QString path = dir.filePath(title.toLower() + u".html"_s);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html><head><meta charset=\"utf-8\"><title>" + title.toUtf8() + "</title></head><body>" +
                    title.toUtf8() + "</body></html>");
            pages << QUrl::fromLocalFile(path).toString();
        }
        // The first window starts here and goes on to "Eins": its back list has this page.
        const QString before = dir.filePath(u"vorher.html"_s);
        QFile f(before);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>Vorher</title></head><body onload=\"setTimeout(function() "
                "{ location.href = 'eins.html'; }, 50)\">Vorher</body></html>");
        firstBefore = QUrl::fromLocalFile(before).toString();
        const QString fourth = dir.filePath(u"vier.html"_s);
        QFile v(fourth);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("<html><head><title>Vier</title></head><body>Vier</body></html>");
        handedMeanwhile = QUrl::fromLocalFile(fourth).toString();
    }

    // Each test starts with no session, so none of them meets the start-up question
    // unless it wants to, and with no program left running by a test that failed.
    void init() { QFile::remove(dir.filePath(u"Sitzung.json"_s)); }
    void cleanup()
    {
        for (QProcess* p : findChildren<QProcess*>()) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWait);
            }
            delete p;
        }
    }

    void killedSessionComesBack()
    {
        // Three windows in the running program: the first from its command line, the
        // others handed over by second starts.
        QProcess* running = start({firstBefore});
        QVERIFY(running->waitForStarted(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(sessionAddresses(), pages.mid(0, 1), kWait);
        for (const QString& page : pages.mid(1)) {
            QProcess* second = start({page});
            QVERIFY(second->waitForFinished(kWait));
            QCOMPARE(second->exitCode(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(sessionAddresses(), pages, kWait);
        QVERIFY(session()->running);

        running->kill(); // SIGKILL: nothing of the program runs any more
        QVERIFY(running->waitForFinished(kWait));
        QCOMPARE(running->exitStatus(), QProcess::CrashExit);
        QVERIFY(session()->running);

        // The next start, here with the real engine and the real message box.
        Platform platform;
        AppGlobals app(platform);
        app.loadResources();
        app.setAppPath(dir.path());
        app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
        QString asked;
        QStringList buttons;
        bool answered = false;
        // While the question is open, a further start hands over an address: it is
        // told it will open, and it does once the question is answered.
        QProcess* meanwhile = nullptr;
        QTimer watch;
        QDeadlineTimer giveUp(kWait);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (giveUp.hasExpired()) {
                if (box)
                    box->reject(); // the test fails below instead of hanging here
                watch.stop();
                return;
            }
            if (!box || !box->isVisible() || answered)
                return;
            if (!meanwhile)
                meanwhile = start({handedMeanwhile});
            if (meanwhile->state() != QProcess::NotRunning)
                return;
            asked = box->windowTitle() + u'|' + box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            answered = xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(box->winId())}) &&
                       xdotool({u"key"_s, u"alt+j"_s});
        });
        watch.start(50);
        std::unique_ptr<MDIForm1> frame(AppInit::Main(app, QString()));
        watch.stop();
        QVERIFY(frame);
        QVERIFY(answered);
        QCOMPARE(asked, u"Meldung|"_s + AppInit::CrashQuestion);
        buttons.sort();
        QCOMPARE(buttons, QStringList({u"&Ja"_s, u"&Nein"_s}));

        QStringList reopened;
        for (const auto& [key, w] : frame->colBrowser())
            reopened << w->StartUrl();
        QCOMPARE(reopened, pages);
        for (int i = 0; i < 3; ++i) {
            WebView* web = frame->colBrowser()[i].second->brwWebBrowser();
            QTRY_COMPARE_WITH_TIMEOUT(web->LocationURL(), pages[i], kWait);
            QTRY_COMPARE_WITH_TIMEOUT(web->DocumentTitle(), titles[i], kWait);
        }
        // The first window's back list came back with it.
        const QWebEngineHistory* history =
            static_cast<WebEngineView*>(frame->colBrowser()[0].second->brwWebBrowser())->page()->history();
        QVERIFY(history->canGoBack());
        QCOMPARE(history->backItem().url().toString(), firstBefore);
        QCOMPARE(history->currentItem().url().toString(), pages[0]);

        QVERIFY(meanwhile);
        QCOMPARE(meanwhile->exitStatus(), QProcess::NormalExit);
        QCOMPARE(meanwhile->exitCode(), 0);
        QTRY_COMPARE(frame->colBrowser().size(), 4);
        QCOMPARE(frame->colBrowser().last().second->StartUrl(), handedMeanwhile);

        QVERIFY(frame->close());
        const std::optional<SessionData> ended = session();
        QVERIFY(ended);
        QVERIFY(!ended->running);
        QCOMPARE(sessionAddresses(), pages + QStringList{handedMeanwhile});
    }

    // Geometry no screen has, restored with the real engine in one start: every window
    // comes out within the screen and shows its page, and so does the frame.
    void hostileGeometryIsHeld()
    {
        struct Row
        {
            const char* name;
            QRect twips;
        };
        const QList<Row> rows = {
            {"huge", QRect(0, 0, 1'000'000, 1'000'000)},
            {"beyond every limit", QRect(9'000'000, 9'000'000, 9'000'000, 9'000'000)},
            {"negative", QRect(-5'000'000, -5'000'000, 6000, 4500)},
            {"zero", QRect(0, 0, 0, 0)},
            {"off the screen", QRect(200'000, 150'000, 6000, 4500)},
        };
        SessionData hostile;
        hostile.restoreLastSession = true;
        hostile.framePosition = QPoint(-1'000'000, 2'000'000);
        for (const Row& r : rows) {
            const QString path = dir.filePath(u"feind-%1.html"_s.arg(hostile.windows.size()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("<html><head><title>") + r.name + "</title></head><body>x</body></html>");
            hostile.windows << SessionWindow{QUrl::fromLocalFile(path).toString(), SessionWindow::Normal,
                                             r.twips};
        }
        hostile.active = 0;
        {
            // The file holds them as they are: only reading holds them to the limits.
            QFile f(dir.filePath(u"Sitzung.json"_s));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(hostile.toJson());
        }

        Platform platform;
        AppGlobals app(platform);
        app.loadResources();
        app.setAppPath(dir.path());
        app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
        std::unique_ptr<MDIForm1> frame(AppInit::Main(app, QString()));
        QVERIFY(frame);
        QCOMPARE(frame->colBrowser().size(), rows.size());
        const QRect room = frame->screen()->availableGeometry();
        QVERIFY2(room.contains(frame->geometry()),
                 qPrintable(u"frame at %1,%2"_s.arg(frame->x()).arg(frame->y())));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            frmBrowser* w = frame->colBrowser()[i].second;
            QTRY_VERIFY2_WITH_TIMEOUT(w->brwWebBrowser()->DocumentTitle() == QLatin1StringView(rows[i].name),
                                      rows[i].name, kWait);
            const QRect g = w->geometry();
            QVERIFY2(g.x() >= 0 && g.y() >= 0 && g.right() < room.width() && g.bottom() < room.height(),
                     rows[i].name);
        }
        QVERIFY(frame->close());
        QVERIFY(QFile::remove(dir.filePath(u"Sitzung.json"_s))); // the later tests start afresh
    }

    // A logout or shutdown ends the program with a signal: that is no crash, and the
    // next start must not ask about one.
    void endedBySystemIsNoCrash_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void endedBySystemIsNoCrash()
    {
        QFETCH(int, signal);
        QProcess* running = start({pages[1]});
        QVERIFY(running->waitForStarted(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->running && sessionAddresses().contains(pages[1]),
                                 kWait);
        QVERIFY(::kill(pid_t(running->processId()), signal) == 0);
        QVERIFY(running->waitForFinished(kWait));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);
        QVERIFY(!session()->running);
        QVERIFY(sessionAddresses().contains(pages[1]));
    }

    // A logout while the archive window holds a folder the user has just made: the
    // folder is in the archive files afterwards, and no question waited for an answer,
    // also not the archive's own closing question when it is open.
    void endedBySystemKeepsArchiveChanges_data()
    {
        QTest::addColumn<bool>("questionOpen");
        QTest::newRow("nothing asked") << false;
        QTest::newRow("closing question open") << true;
    }
    void endedBySystemKeepsArchiveChanges()
    {
        QFETCH(bool, questionOpen);
        QProcess* running = start({pages[0]});
        QVERIFY(running->waitForStarted(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->running && sessionAddresses().contains(pages[0]),
                                 kWait);
        const QString folder = questionOpen ? u"Frage offen"_s : u"Vor dem Abmelden"_s;
        QVERIFY(addFolder(running->processId(), folder));
        if (questionOpen) {
            // "&Archiv", its last item "Schlie&ßen": "Änderungen am Archiv speichern ?"
            QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"120"_s, u"alt+a"_s, u"Up"_s, u"Return"_s}));
            QVERIFY(!windowOf(running->processId(), u"^Meldung$"_s).isEmpty());
        }

        QVERIFY(::kill(pid_t(running->processId()), SIGTERM) == 0);
        QVERIFY(running->waitForFinished(kWait));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);
        QVERIFY2(archiveIndex().contains(folder.toLatin1()),
                 qPrintable(u"Book.bkm holds no folder \"%1\""_s.arg(folder)));
    }

    // A signal or a logout while start-up asks about a crashed session ends the
    // program at once, and the session file stays, so the next start asks again.
    void endedAtTheStartupQuestion_data()
    {
        QTest::addColumn<bool>("logout"); // else SIGTERM
        QTest::newRow("SIGTERM") << false;
        QTest::newRow("logout") << true;
    }
    void endedAtTheStartupQuestion()
    {
        QFETCH(bool, logout);
        SessionData crashed;
        crashed.running = true;
        crashed.windows = {SessionWindow{pages[2], SessionWindow::Normal, QRect(0, 0, 6000, 4500)}};
        crashed.active = 0;
        QFile file(dir.filePath(u"Sitzung.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(crashed.toJson()) > 0);
        file.close();
        sessionManager.registered = false;
        QProcess* running = start({}, {{u"SESSION_MANAGER"_s, sessionManagerAddress}});
        QVERIFY(running->waitForStarted(kWait));
        // The manager answers here, in the test's event loop; until then the program waits.
        QTRY_VERIFY_WITH_TIMEOUT(sessionManager.registered, kWait);
        QVERIFY(!windowOf(running->processId(), u"^Meldung$"_s).isEmpty());
        if (logout) {
            sessionManager.saveYourself(true);
            QTRY_VERIFY_WITH_TIMEOUT(sessionManager.saveYourselfDone, kWait);
            sessionManager.die();
        } else {
            QVERIFY(::kill(pid_t(running->processId()), SIGTERM) == 0);
        }
        QVERIFY(running->waitForFinished(kWait));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), crashed.toJson());
    }

    // A logout through the session manager. Allowed to ask, the program asks the
    // archive's question; "Abbrechen" cancels the logout, and the next logout's "Ja"
    // saves. Not allowed, it saves unasked. Then the manager's "die" ends it.
    void logoutThroughSessionManager_data()
    {
        QTest::addColumn<bool>("mayAsk");
        QTest::newRow("may ask") << true;
        QTest::newRow("may not ask") << false;
    }
    void logoutThroughSessionManager()
    {
        QFETCH(bool, mayAsk);
        sessionManager.registered = false;
        QProcess* running = start({pages[1]}, {{u"SESSION_MANAGER"_s, sessionManagerAddress}});
        QVERIFY(running->waitForStarted(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(sessionManager.registered, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->running && sessionAddresses().contains(pages[1]),
                                 kWait);
        const QString folder = mayAsk ? u"Gefragt"_s : u"Ungefragt"_s;
        QVERIFY(addFolder(running->processId(), folder));

        if (mayAsk) {
            sessionManager.saveYourself(true);
            QTRY_VERIFY_WITH_TIMEOUT(sessionManager.interactRequested, kWait);
            QString box = windowOf(running->processId(), u"^Meldung$"_s);
            QVERIFY(!box.isEmpty());
            QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, box}));
            QVERIFY(xdotool({u"key"_s, u"Escape"_s})); // "Abbrechen", which has no mnemonic
            QTRY_VERIFY_WITH_TIMEOUT(sessionManager.saveYourselfDone, kWait);
            QVERIFY(sessionManager.interactDone);
            QVERIFY(sessionManager.cancelShutdown);
            QVERIFY(!sessionManager.saveSucceeded);
            sessionManager.shutdownCancelled();
            QVERIFY(!archiveIndex().contains(folder.toLatin1()));
            QCOMPARE(running->state(), QProcess::Running);

            sessionManager.saveYourself(true);
            QTRY_VERIFY_WITH_TIMEOUT(sessionManager.interactRequested, kWait);
            box = windowOf(running->processId(), u"^Meldung$"_s);
            QVERIFY(!box.isEmpty());
            QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, box}));
            QVERIFY(xdotool({u"key"_s, u"alt+j"_s})); // "&Ja"
        } else {
            sessionManager.saveYourself(false);
        }
        QTRY_VERIFY_WITH_TIMEOUT(sessionManager.saveYourselfDone, kWait);
        QVERIFY(sessionManager.saveSucceeded);
        QCOMPARE(sessionManager.interactRequested, mayAsk);
        QVERIFY(!sessionManager.cancelShutdown);
        // Stored before the manager ends it, the session still running.
        QVERIFY(archiveIndex().contains(folder.toLatin1()));
        QVERIFY(session()->running);

        sessionManager.die();
        QVERIFY(running->waitForFinished(kWait));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);
        QVERIFY(!session()->running);
        QVERIFY(sessionAddresses().contains(pages[1]));
    }

    // The X server goes away under the program: the archive's changes and the
    // preferences are stored, and the session stays running, so the next start offers
    // its windows back.
    void displayGoesAway()
    {
        QProcess xvfb;
        xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x900x24"_s,
                               u"-nolisten"_s, u"tcp"_s});
        QVERIFY(xvfb.waitForStarted(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine(), kWait);
        const QString display = u":"_s + QString::fromLatin1(xvfb.readLine().trimmed());
        const auto stopXvfb = qScopeGuard([&] {
            xvfb.kill();
            xvfb.waitForFinished(kWait);
        });
        QProcess* running = start({pages[2]}, {{u"DISPLAY"_s, display}});
        QVERIFY(running->waitForStarted(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->running && sessionAddresses().contains(pages[2]),
                                 kWait);
        QVERIFY(addFolder(running->processId(), u"Ohne Anzeige"_s, display));
        const QDateTime prefBefore = QFileInfo(dir.filePath(u"Pref.mbp"_s)).lastModified();

        xvfb.terminate();
        QVERIFY(xvfb.waitForFinished(kWait));
        QVERIFY(running->waitForFinished(kWait));
        QVERIFY(archiveIndex().contains("Ohne Anzeige"));
        QVERIFY(QFileInfo(dir.filePath(u"Pref.mbp"_s)).lastModified() > prefBefore);
        QVERIFY(session()->running);
        QVERIFY(sessionAddresses().contains(pages[2]));
    }
};

int main(int argc, char** argv)
{
    WebEngineView::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tamarex"_s);
    // The program's own German buttons: "&Ja" and "&Nein".
    QTranslator qtGerman;
    if (!qtGerman.load(QLocale(QLocale::German, QLocale::Germany), u"qtbase"_s, u"_"_s,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qFatal("no German translation of the standard buttons: run scripts/install-deps");
    QApplication::installTranslator(&qtGerman);
    tst_sessionrestore_e2e tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_sessionrestore_e2e.moc"
