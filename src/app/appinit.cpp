#include "app/appinit.h"

#include "app/handoff.h"
#include "app/mdiform1.h"
#include "app/sessionkeeper.h"
#include "browser/frmbrowser.h"
#include "core/filestore.h"
#include "core/folderlock.h"
#include "core/twips.h"
#include "frame/appglobals.h"
#include "platform/platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QThread>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {
// Start-up has no window to show a message in yet: one line on stderr.
void say(const QString& text)
{
    std::fprintf(stderr, "tamarex: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
} // namespace

const QString AppInit::FolderTakenText =
    u"Das Programm läuft bereits mit dem Programmordner %1, ist aber nicht zu erreichen.\n"
    u"Ein zweites Programm auf denselben Dateien würde sie überschreiben; dieser Start wird beendet."_s;

namespace {
// The frame's top left corner where the whole frame shows on the screen that holds it.
QPoint onScreen(const QWidget& frame, const QPoint& at)
{
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = frame.screen();
    if (!screen)
        return at;
    const QRect room = screen->availableGeometry();
    return QPoint(qBound(room.left(), at.x(), qMax(room.left(), room.right() + 1 - frame.width())),
                  qBound(room.top(), at.y(), qMax(room.top(), room.bottom() + 1 - frame.height())));
}
} // namespace

const QString AppInit::CrashQuestion = u"Das Programm wurde beim letzten Mal nicht ordnungsgemäß beendet.\n"
                                       u"Sollen die Fenster der letzten Sitzung wieder geöffnet werden?"_s;

QString AppInit::commandLine(const QStringList& arguments)
{
    return commandLine(arguments, QDir::currentPath());
}

QString AppInit::commandLine(const QStringList& arguments, const QString& workingFolder)
{
    const QString text = arguments.mid(1).join(u' ');
    if (text.isEmpty() || QDir::isAbsolutePath(text))
        return text;
    const QFileInfo file(QDir(workingFolder), text);
    return file.exists() ? QDir::cleanPath(file.absoluteFilePath()) : text;
}

namespace {
// The second start's part: find the running frame by its caption and hand the address
// (or the wish to come to the front) to it. Says so when that goes nowhere.
// `patient`: an instance is known to run on these files, so one that does not listen
// yet is starting and asked again for a while, as one that shows no frame yet is.
void handOver(AppGlobals& app, const QString& server, const QString& cmdLine, bool clipboard = true,
              bool patient = false)
{
    app.SecondInstance = true;
    const auto failed = [&](Handoff::Failure failure) {
        say(Handoff::failureText(failure, server, cmdLine));
        app.HandoffFailed = true;
    };
    Handoff::Failure failure = Handoff::Failure::None;
    // A running instance that shows no frame yet is starting itself, moments from
    // taking it: it is asked again for a while.
    const QDeadlineTimer starting(Handoff::AnswerTimeoutMs);
    int pause = 10;
    for (;;) {
        const std::optional<QStringList> captions =
            Handoff::queryCaptions(server, Handoff::AnswerTimeoutMs, &failure);
        if (!captions && !(patient && !server.isEmpty() && failure == Handoff::Failure::NoPeer))
            return failed(failure);
        if (captions) {
            const QString title = HandoffProtocol::FindAppWindow(app.AppTitle, *captions);
            if (HandoffProtocol::findWindowExact(title, *captions))
                break;
            failure = Handoff::Failure::NoFrame;
        }
        if (starting.remainingTime() <= pause)
            return failed(failure);
        QThread::msleep(pause);
        pause = qMin(pause * 2, 250);
    }
    const bool handed = clipboard ? Handoff::handOff(app, server, cmdLine, &failure)
                                  : Handoff::sendLaunch(server, Handoff::launcherTokens(cmdLine),
                                                        Handoff::AnswerTimeoutMs, &failure);
    if (!handed)
        failed(failure);
}
} // namespace

namespace {
// Another instance runs on this program folder and took no hand-off: this start ends,
// and says why where the user sees it.
void refuseSecondInstance(AppGlobals& app)
{
    const QString text = AppInit::FolderTakenText.arg(QDir::toNativeSeparators(app.AppPath));
    say(QString(text).replace(u'\n', u' '));
    // No frame of this start exists to lock: the box goes straight through the platform.
    (void)app.platform.messageBox(nullptr, QMessageBox::Warning, u"Meldung"_s, text, QMessageBox::Ok,
                                  QMessageBox::Ok);
}
} // namespace

std::optional<int> AppInit::QuickHandOff(AppGlobals& app, const QString& cmdLine)
{
    if (app.AppTitle.isEmpty())
        app.AppTitle = AppGlobals::programTitle();
    if (app.AppPath.isEmpty())
        app.setAppPath(AppGlobals::defaultAppPath());
    const QString server = Handoff::serverName(app);
    if (!Handoff::peerRunning(server))
        return std::nullopt;
    handOver(app, server, cmdLine, false);
    return app.HandoffFailed ? 1 : 0;
}

MDIForm1* AppInit::Main(AppGlobals& app, const QString& cmdLine)
{
    if (app.AppPath.isEmpty())
        app.setAppPath(AppGlobals::defaultAppPath());
    (void)app.ensureLizenz(); // without it only the first start page is missing
    if (app.AppTitle.isEmpty())
        app.loadResources();

    // A second start while an instance runs builds no frame of its own: it only hands
    // over. (One that starts meanwhile is still found below, once the name is probed
    // under its lock.)
    const QString probed = Handoff::serverName(app);
    if (Handoff::peerRunning(probed)) {
        handOver(app, probed, cmdLine);
        return nullptr;
    }
    // The program folder's lock decides who runs on its files. Held by another process,
    // that one is the running instance, however busy or unreachable: it is handed the
    // address, and no second full instance starts beside it (even when someone else
    // holds the hand-off's name, or a crowd of starts keeps it from answering a probe).
    auto folderLock = std::make_unique<FolderLock>(app.AppPath);
    QString lockFailure;
    if (folderLock->acquire(&lockFailure) == FolderLock::Result::Taken) {
        handOver(app, probed, cmdLine, true, true);
        if (app.HandoffFailed)
            refuseSecondInstance(app);
        return nullptr;
    }
    if (!lockFailure.isEmpty())
        say(lockFailure); // a folder nobody can lock keeps nobody out

    auto frame = std::make_unique<MDIForm1>(app);
    folderLock.release()->setParent(frame.get()); // held as long as the frame lives
    frame->LockFrame(false);

    // Until the hand-off search runs, the own frame must not be found by it.
    frame->setWindowTitle(u"---"_s);
    // The socket name depends on AppTitle and AppPath, so the receiver starts here.
    QString noFolder;
    const HandoffServer::StartResult hooked = Handoff::HookFrame(*frame, &noFolder);
    const QString server = Handoff::serverOf(*frame)->name();
    if (server.isEmpty())
        say(u"kein Ordner, den nur dieser Benutzer erreicht (%1); dieses Programm nimmt keine Übergaben "
            u"anderer Starts an."_s.arg(noFolder));
    // A second start that reaches nobody says so and ends with a failure status.
    const auto handOffFailed = [&](Handoff::Failure failure) {
        say(Handoff::failureText(failure, server, cmdLine));
        app.HandoffFailed = true;
        return nullptr;
    };

    if (hooked == HandoffServer::StartResult::PeerRunning) {
        handOver(app, server, cmdLine);
        frame->close();
        return nullptr;
    }
    QStringList captions;
    QString title;
    app.SecondInstance = false;
    // Saves killed with an earlier run leave their temporaries; only ours go.
    (void)filestore::removeStaleTemporaries(app.AppPath);
    app.AppPref = std::make_unique<Prefer>(app.AppPath, app.LizenzPath);
    const FileResult loaded = app.AppPref->LoadPref();
    if (!loaded) {
        // Nobody may hand off to a frame that never shows: the name goes at once.
        Handoff::UnhookFrame(*frame);
        say(loaded.error);
        app.AppPref.reset();
        return nullptr;
    }
    title = app.AppTitle;
    frame->setWindowIcon(app.AppIcon);
    frame->setStatusVisible(app.AppPref->StatusBar() >= 1);
    frame->resize(twips::toPixels(app.AppPref->MdiWidth(), frame->dpi()),
                  twips::toPixels(app.AppPref->MdiHeight(), frame->dpi()));
    if (const QScreen* screen = frame->screen())
        frame->resize(frame->size().boundedTo(screen->availableGeometry().size()));
    // Holding the name, this process can reach no frame but its own "---". If the
    // name could not be taken, someone may have started meanwhile: ask again.
    if (hooked != HandoffServer::StartResult::Listening && !server.isEmpty())
        captions = Handoff::queryCaptions(server).value_or(QStringList());
    if (HandoffProtocol::findWindowExact(title, captions)) {
        Handoff::Failure failure = Handoff::Failure::None;
        const bool handed = Handoff::handOff(app, server, cmdLine, &failure);
        frame->close();
        if (!handed)
            return handOffFailed(failure);
        return nullptr;
    }
    // From here this frame is the one a second start finds: one that comes while the
    // crash question is open is kept and opens once it is answered.
    frame->setAppTitle(app.AppTitle);
    // The running instance: the last session's windows come back when the user wants
    // them, after a crash without asking when the settings say so, else when the user
    // says so; those it does not bring back stay at hand ("Letzte Sitzung
    // wiederherstellen").
    app.AppSession = std::make_unique<SessionStore>(app.AppPath);
    SessionStore& session = *app.AppSession;
    const SessionStore::LoadResult read = session.load();
    if (read.status == SessionStore::LoadStatus::Damaged ||
        read.status == SessionStore::LoadStatus::Unreadable)
        say(read.error);
    const QList<SessionWindow> lastWindows = session.windows();
    bool restore = session.RestoreLastSession() && !lastWindows.isEmpty();
    if (session.lastSessionRunning() && !lastWindows.isEmpty() && !restore)
        restore = frame->message(nullptr, QMessageBox::Question, CrashQuestion,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
    // Ended by the system while the question was open: the session file stays as it is,
    // so the next start asks again.
    if (app.EndAsked) {
        Handoff::UnhookFrame(*frame);
        return nullptr;
    }
    if (!restore)
        frame->sessionKeeper().keepLastSession(lastWindows, session.activeWindow());
    // The start window, unless the session's windows take its place; an address on the
    // command line opens in any case.
    const bool firstWindow = !cmdLine.isEmpty() || (!restore && app.AppPref->StartBrowser());
    // The engine starts now, behind the rest of start-up.
    if ((firstWindow || restore) && app.warmUpWebView)
        app.warmUpWebView();

    if (const std::optional<QPoint> at = session.framePosition())
        frame->move(onScreen(
            *frame, QPoint(twips::toPixels(at->x(), frame->dpi()), twips::toPixels(at->y(), frame->dpi()))));
    if (app.AppPref->MdiState() == 2)
        frame->setWindowState(Qt::WindowMaximized);
    // Tabs or windows, as the frame was left.
    frame->setTabbedView(session.TabbedView());
    if (restore)
        frame->sessionKeeper().restore(lastWindows, session.activeWindow());
    if (firstWindow) {
        frame->NewBrowser(cmdLine); // empty: the home address
        // Beside the session's windows it opens as they are, the current one; alone it
        // fills the frame.
        if (restore && !frame->colBrowser().isEmpty())
            frame->mdiArea()->setActiveSubWindow(frame->colBrowser().last().second.data());
        else if (QMdiSubWindow* active = frame->mdiArea()->activeSubWindow())
            active->showMaximized();
        else if (!frame->mdiArea()->subWindowList().isEmpty())
            frame->mdiArea()->subWindowList().last()->showMaximized();
    }
    // Only now the file says "running", with the windows just opened: a crash before
    // this point leaves the last session to be asked about again.
    const FileResult begun = frame->sessionKeeper().begin();
    if (!begun)
        frame->message(nullptr, QMessageBox::Warning,
                       u"Die Sitzung konnte nicht gespeichert werden.\n%1"_s.arg(begun.error));
    frame->Form_Activate();
    frame->show();
    return frame.release();
}
