#include "app/appinit.h"

#include "app/handoff.h"
#include "app/mdiform1.h"
#include "core/filestore.h"
#include "core/twips.h"
#include "frame/appglobals.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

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

QString AppInit::commandLine(const QStringList& arguments)
{
    return arguments.mid(1).join(u' ');
}

MDIForm1* AppInit::Main(AppGlobals& app, const QString& cmdLine)
{
    auto frame = std::make_unique<MDIForm1>(app);
    frame->LockFrame(false);

    if (app.AppPath.isEmpty())
        app.setAppPath(AppGlobals::defaultAppPath());
    (void)app.ensureLizenz(); // without it only the first start page is missing
    if (app.AppTitle.isEmpty())
        app.loadResources();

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

    QStringList captions;
    QString title;
    if (hooked == HandoffServer::StartResult::PeerRunning) {
        app.SecondInstance = true;
        Handoff::Failure failure = Handoff::Failure::None;
        const std::optional<QStringList> reported =
            Handoff::queryCaptions(server, Handoff::AnswerTimeoutMs, &failure);
        if (!reported)
            return handOffFailed(failure);
        captions = *reported;
        title = HandoffProtocol::FindAppWindow(app.AppTitle, captions);
    } else {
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
        // Holding the name, this process can reach no frame but its own "---". If the
        // name could not be taken, someone may have started meanwhile: ask again.
        if (hooked != HandoffServer::StartResult::Listening && !server.isEmpty())
            captions = Handoff::queryCaptions(server).value_or(QStringList());
    }
    if (HandoffProtocol::findWindowExact(title, captions)) {
        Handoff::Failure failure = Handoff::Failure::None;
        const bool handed = Handoff::handOff(app, server, cmdLine, &failure);
        frame->close();
        if (!handed)
            return handOffFailed(failure);
        return nullptr;
    }
    // A second start whose running instance shows no frame yet (it is starting
    // itself) cannot hand its address to anyone, and says so.
    if (app.SecondInstance) {
        frame->close();
        return handOffFailed(Handoff::Failure::NoFrame);
    }
    // The running instance: the engine starts now, behind the rest of start-up.
    const bool firstWindow = !cmdLine.isEmpty() || app.AppPref->StartBrowser();
    if (firstWindow && app.warmUpWebView)
        app.warmUpWebView();

    frame->setAppTitle(app.AppTitle);
    if (app.AppPref->MdiState() == 2)
        frame->setWindowState(Qt::WindowMaximized);
    if (firstWindow) {
        frame->NewBrowser(cmdLine); // empty: the home address
        if (QMdiSubWindow* active = frame->mdiArea()->activeSubWindow())
            active->showMaximized();
        else if (!frame->mdiArea()->subWindowList().isEmpty())
            frame->mdiArea()->subWindowList().last()->showMaximized();
    }
    frame->Form_Activate();
    frame->show();
    return frame.release();
}
