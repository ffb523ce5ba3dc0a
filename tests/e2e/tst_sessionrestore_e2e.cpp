// Session restore with the real program: it opens three windows (one from its command
// line, two handed over by further starts), is killed with SIGKILL, and the next start
// asks in its own message box, answered with real keys, and brings the three back. Ended
// by the system instead, it stores its session and the archive's changes and exits.

#include "app/appinit.h"
#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webengineview.h"
#include "browser/webview.h"
#include "frame/appglobals.h"
#include "platform/platform.h"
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
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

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

    // The program as the user starts it; its engine data stays in the folder.
    QProcess* start(const QStringList& args)
    {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, dir.filePath(u"cache"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(program, args);
        return p;
    }
    // The shown X window of process `pid` whose caption matches `name`, as xdotool finds
    // it (its search also reports windows of the process that do not match).
    static QString windowOf(qint64 pid, const QString& name)
    {
        const auto run = [](const QStringList& args) {
            QProcess p;
            p.start(u"xdotool"_s, args);
            return p.waitForFinished(kWait) && p.exitCode() == 0
                       ? QString::fromUtf8(p.readAllStandardOutput())
                       : QString();
        };
        const QRegularExpression wanted(name);
        const QStringList found = run({u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--pid"_s,
                                       QString::number(pid), u"--name"_s, name})
                                      .split(u'\n', Qt::SkipEmptyParts);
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
    }

    void killedSessionComesBack()
    {
        // Three windows in the running program: the first from its command line, the
        // others handed over by second starts.
        QProcess* running = start({pages[0]});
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
        QVERIFY(frame->close());
        const std::optional<SessionData> ended = session();
        QVERIFY(ended);
        QVERIFY(!ended->running);
        QCOMPARE(sessionAddresses(), pages);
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
    // folder is in the archive files afterwards, and no question waited for an answer.
    void endedBySystemKeepsArchiveChanges()
    {
        QProcess* running = start({pages[0]});
        QVERIFY(running->waitForStarted(kWait));
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->running && sessionAddresses().contains(pages[0]),
                                 kWait);
        const QString frame = windowOf(running->processId(), u"^Tamarex"_s);
        QVERIFY(!frame.isEmpty());
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, frame}));
        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"80"_s, u"alt+x"_s, u"b"_s}));
        const QString archive = windowOf(running->processId(), u"^Bookmark Archiv$"_s);
        QVERIFY(!archive.isEmpty());
        QVERIFY(xdotool({u"windowfocus"_s, u"--sync"_s, archive}));
        QTest::qWait(500);
        // The tree has the focus; Home selects the root, where the new folder goes.
        QVERIFY(xdotool({u"key"_s, u"Home"_s}));
        // "&Modifizieren", "&Ordner", "&Hinzufügen": the new folder's name is being edited.
        QVERIFY(xdotool({u"key"_s, u"--delay"_s, u"120"_s, u"alt+m"_s, u"o"_s, u"h"_s}));
        QTest::qWait(1000);
        QVERIFY(xdotool({u"key"_s, u"ctrl+a"_s}));
        QVERIFY(xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"Vor dem Abmelden"_s}));
        QVERIFY(xdotool({u"key"_s, u"Return"_s}));
        QTest::qWait(1000);

        QVERIFY(::kill(pid_t(running->processId()), SIGTERM) == 0);
        QVERIFY(running->waitForFinished(kWait));
        QCOMPARE(running->exitStatus(), QProcess::NormalExit);
        QCOMPARE(running->exitCode(), 0);
        QFile index(dir.filePath(u"Book.bkm"_s));
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray bytes = index.readAll();
        QVERIFY2(bytes.contains("Vor dem Abmelden"), "Book.bkm holds no folder \"Vor dem Abmelden\"");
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
