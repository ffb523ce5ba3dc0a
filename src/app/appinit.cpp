#include "app/appinit.h"

#include "app/appglobals.h"
#include "app/mdiform1.h"
#include "core/twips.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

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
    (void)app.ensureLizenz();
    if (app.AppTitle.isEmpty())
        app.loadResources();

    // Until the hand-off search runs, the own frame must not be found by it.
    frame->setWindowTitle(u"---"_s);

    app.SecondInstance = false;
    app.AppPref = std::make_unique<Prefer>(app.AppPath, app.LizenzPath);
    const FileResult loaded = app.AppPref->LoadPref();
    if (!loaded) {
        std::fprintf(stderr, "tamarex: %s\n", qPrintable(loaded.error));
        app.AppPref.reset();
        return nullptr;
    }
    frame->setWindowIcon(app.AppIcon);
    frame->BrowserCount = 0;
    frame->StatusVisible = app.AppPref->StatusBar() >= 1;
    frame->resize(twips::toPixels(app.AppPref->MdiWidth(), frame->dpi()),
                  twips::toPixels(app.AppPref->MdiHeight(), frame->dpi()));

    frame->setWindowTitle(app.AppTitle);
    frame->mn_Tamarex->setText(u"&Info über "_s + app.AppTitle);
    if (app.AppPref->MdiState() == 2)
        frame->setWindowState(Qt::WindowMaximized);
    if (!cmdLine.isEmpty() || app.AppPref->StartBrowser()) {
        frame->NextUrl = cmdLine;
        frame->NewBrowser();
        frame->NextUrl.clear();
        if (QMdiSubWindow* active = frame->mdiArea()->activeSubWindow())
            active->showMaximized();
        else if (!frame->mdiArea()->subWindowList().isEmpty())
            frame->mdiArea()->subWindowList().last()->showMaximized();
    }
    frame->Form_Activate();
    frame->show();
    return frame.release();
}
