// Tamarex: start-up of the program. Everything else lives in the libraries.

#include "app/appinit.h"
#include "app/commandlineoptions.h"
#include "app/mdiform1.h"
#include "app/systemend.h"
#include "browser/webengineview.h"
#include "core/version.h"
#include "frame/appglobals.h"
#include "platform/platform.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// While the toolkit starts, its messages wait here: a start that fails (no display to
// connect to, no window system plugin that starts) ends with one line of ours and a
// failure status, one that works passes them on.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> g_held;
QtMessageHandler g_previousHandler = nullptr;

void whileToolkitStarts(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        g_held.append({type, QByteArray(context.category), text});
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QString where = display.isEmpty() && wayland.isEmpty()
                              ? u"weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt"_s
                              : u"DISPLAY=„%1“, WAYLAND_DISPLAY=„%2“"_s.arg(QString::fromLocal8Bit(display),
                                                                            QString::fromLocal8Bit(wayland));
    std::fprintf(stderr, "tamarex: keine grafische Sitzung erreichbar (%s); Tamarex braucht eine Anzeige.\n",
                 where.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

int main(int argc, char* argv[])
{
    // --help and --version answer before anything starts: no display, engine or file.
    if (const std::optional<int> status = CommandLineOptions::answer(argc, argv))
        return *status;
    QCoreApplication::setApplicationName(QStringLiteral("Tamarex"));
    {
        // While an instance runs, a second start only hands its address over: before
        // the toolkit and the engine start, which would cost it most of its time.
        // Read as the first instance reads them: without the toolkit's own options.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        arguments =
            CommandLineOptions::withoutToolkitOptions(arguments, CommandLineOptions::toolkitPlatform());
        Platform platform;
        AppGlobals early(platform);
        if (const std::optional<int> status = AppInit::QuickHandOff(early, AppInit::commandLine(arguments)))
            return *status;
    }
    WebEngineView::prepareProcess();
    // Without a display the toolkit would end the process with an abort and a core dump.
    g_previousHandler = qInstallMessageHandler(&whileToolkitStarts);
    QApplication a(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage& m : std::as_const(g_held)) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        if (g_previousHandler)
            g_previousHandler(m.type, context, m.text);
    }
    g_held.clear();
    QApplication::setApplicationName(QStringLiteral("Tamarex"));
    QApplication::setApplicationVersion(QStringLiteral(TAMAREX_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tamarex.tamarex")); // packaging/*.desktop

    // German texts for the standard buttons of message boxes and file dialogs.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);
    // And for the engine's own entries of the page's context menu.
    QTranslator engineGerman;
    if (WebEngineView::loadGermanTexts(engineGerman))
        QApplication::installTranslator(&engineGerman);

    Platform platform;
    AppGlobals app(platform);
    app.loadResources();
    app.createWebView = [](QWidget* parent) -> WebView* { return new WebEngineView(parent); };
    app.warmUpWebView = &WebEngineView::warmUp;

    // Asked to end by the system (a signal, the session manager's logout, the display
    // going away): see systemend.h. Asked during start-up, it ends start-up.
    SystemEnd systemEnd(app);

    // The frame goes before the globals and the application object.
    std::unique_ptr<MDIForm1> frame(AppInit::Main(app, AppInit::commandLine(QApplication::arguments())));
    // Ended during start-up, a second start, or a start-up or hand-off that failed.
    if (!frame)
        return app.EndAsked || (app.SecondInstance && !app.HandoffFailed) ? 0 : 1;
    if (app.EndAsked) {
        frame->endBySystem();
        return 0;
    }
    systemEnd.setFrame(frame.get());
    return QApplication::exec();
}
