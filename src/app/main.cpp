// Tamarex: start-up of the program. Everything else lives in the libraries.

#include "app/appinit.h"
#include "app/commandlineoptions.h"
#include "app/mdiform1.h"
#include "browser/webengineview.h"
#include "core/version.h"
#include "frame/appglobals.h"
#include "platform/platform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

int main(int argc, char* argv[])
{
    // --help and --version answer before anything starts: no display, engine or file.
    if (const std::optional<int> status = CommandLineOptions::answer(argc, argv))
        return *status;
    QCoreApplication::setApplicationName(QStringLiteral("Tamarex"));
    {
        // While an instance runs, a second start only hands its address over: before
        // the toolkit and the engine start, which would cost it most of its time.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        Platform platform;
        AppGlobals early(platform);
        if (const std::optional<int> status = AppInit::QuickHandOff(early, AppInit::commandLine(arguments)))
            return *status;
    }
    WebEngineView::prepareProcess();
    QApplication a(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamarex"));
    QApplication::setApplicationVersion(QStringLiteral(TAMAREX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tamarex.tamarex")); // packaging/*.desktop

    // German texts for the standard buttons of message boxes and file dialogs.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);

    Platform platform;
    AppGlobals app(platform);
    app.loadResources();
    app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
    app.warmUpWebView = &WebEngineView::warmUp;

    // Asked to end by the system (a logout, a shutdown): the preferences, the session and
    // the archive's changes are stored as at a normal end, without the questions of
    // closing the frame, so the next start does not take it for a crash. Then the event
    // loop ends at once: quit() would first close every window, and a window that stays
    // open (a save that failed) would keep the program running. Asked during start-up,
    // once it is done.
    MDIForm1* shown = nullptr;
    bool endAsked = false;
    Platform::onTerminationRequest([&] {
        endAsked = true;
        if (shown) {
            shown->endBySystem();
            QCoreApplication::exit(0);
        }
    });

    // The frame goes before the globals and the application object.
    std::unique_ptr<MDIForm1> frame(AppInit::Main(app, AppInit::commandLine(QApplication::arguments())));
    // A second start ends here; a start-up or a hand-off that failed is an error.
    if (!frame)
        return app.SecondInstance && !app.HandoffFailed ? 0 : 1;
    if (endAsked) {
        frame->endBySystem();
        return 0;
    }
    shown = frame.get();
    return QApplication::exec();
}
