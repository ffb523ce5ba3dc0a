#include "app/commandlineoptions.h"

#include "core/version.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace CommandLineOptions {

Parsed parse(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return {};
    const QString& first = arguments.at(1);
    // The short forms every program knows; no address is spelled like them.
    if (first == u"-h"_s)
        return {Request::Help, first};
    if (first == u"-v"_s || first == u"-V"_s)
        return {Request::Version, first};
    if (!first.startsWith(u"--"_s))
        return {};
    if (first == u"--help"_s)
        return {Request::Help, first};
    if (first == u"--version"_s)
        return {Request::Version, first};
    return {Request::UnknownOption, first};
}

QString usageText()
{
    return u"Aufruf: tamarex [ADRESSE]\n"
           u"        tamarex -h | --help | -v | -V | --version\n"
           u"\n"
           u"Öffnet ADRESSE, die ganze Befehlszeile (Webadresse oder Datei), in einem neuen\n"
           u"Browserfenster; läuft Tamarex schon, öffnet das laufende Programm sie.\n"
           u"\n"
           u"  -h, --help         diese Hilfe zeigen\n"
           u"  -v, -V, --version  die Version zeigen\n"
           u"\n"
           u"Einstellungen (Pref.mbp), Archiv (Book.bkm, <n>.bkm), Sitzung (Sitzung.json)\n"
           u"und Lizenz.txt liegen in ~/.local/share/Tamarex; nur eine tragbare Kopie\n"
           u"(außerhalb von /usr, /opt und dem Installationsziel) hält sie in ihrem eigenen\n"
           u"Ordner. Mehr in „man tamarex“.\n"_s;
}

QString versionText()
{
    // TAMAREX_VERSION has to be a string literal macro, because it is joined with its neighbours
    // at compile time.
    return QStringLiteral("Tamarex " TAMAREX_VERSION "\n");
}

std::optional<Answer> answer(const QStringList& arguments)
{
    const Parsed parsed = parse(arguments);
    switch (parsed.request) {
    case Request::Start:
        return std::nullopt;
    case Request::Help:
        return Answer{0, usageText(), {}};
    case Request::Version:
        return Answer{0, versionText(), {}};
    case Request::UnknownOption:
        break;
    }
    // For "--foo" the output text stays empty, and the error text is the message naming "--foo", a
    // blank line and the usage.
    return Answer{2, {}, u"tamarex: unbekannte Option „%1“\n\n"_s.arg(parsed.option) + usageText()};
}

std::optional<int> answer(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<Answer> a = answer(arguments);
    if (!a)
        return std::nullopt;
    // The texts hold umlauts and typographic quotes, so they are converted to the locale's
    // encoding, as the arguments were on the way in.
    std::fputs(a->out.toLocal8Bit().constData(), stdout);
    std::fputs(a->err.toLocal8Bit().constData(), stderr);
    // A full disk or a closed pipe must not pass for a shown help.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs(u"tamarex: die Ausgabe ließ sich nicht schreiben\n"_s.toLocal8Bit().constData(), stderr);
        // Replaces the answer's own status: "--help" into a full disk ends with 1, not 0.
        return 1;
    }
    return a->exitStatus;
}

namespace {
// One pass of the toolkit over the arguments: `take` looks at an option (the form with
// two dashes reads as the one with one), with `left` arguments after it, and says how
// many arguments it takes, the option included; 0 keeps it. The program is no option.
template <typename Take> QStringList pass(const QStringList& in, Take take)
{
    QStringList out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QString& a = in.at(i);
        if (i == 0 || !a.startsWith(u'-')) {
            out << a;
            continue;
        }
        const QString option = a.startsWith(u"--"_s) ? a.mid(1) : a;
        const qsizetype taken = take(option, in.size() - 1 - i, i + 1 < in.size() ? in.at(i + 1) : QString());
        if (taken == 0)
            out << a;
        else
            i += taken - 1;
    }
    return out;
}

// An option with a value takes two; without one, a `bare` option still goes alone.
qsizetype withValue(qsizetype left, bool bare)
{
    return left > 0 ? 2 : (bare ? 1 : 0);
}
} // namespace

QStringList withoutToolkitOptions(const QStringList& arguments, const QString& platform)
{
    // The core: the QML debugger's switch.
    QStringList args = pass(arguments, [](const QString& o, qsizetype left, const QString&) -> qsizetype {
        if (o.startsWith(u"-qmljsdebugger="_s))
            return 1;
        return o == u"-qmljsdebugger"_s ? withValue(left, false) : 0;
    });
    // The window system: which platform, and the first window's geometry, title and icon
    // (on X11 also under their old X names). A -platform counts for what follows it.
    QString chosen = platform;
    args = pass(args, [&chosen](const QString& o, qsizetype left, const QString& value) -> qsizetype {
        if (o == u"-platform"_s && left > 0)
            chosen = value;
        const bool x11 = chosen.startsWith(u"xcb"_s);
        if (o == u"-platform"_s || o == u"-platformpluginpath"_s || o == u"-platformtheme"_s ||
            o == u"-qwindowgeometry"_s || o == u"-qwindowtitle"_s || o == u"-qwindowicon"_s ||
            (x11 && (o == u"-geometry"_s || o == u"-title"_s || o == u"-icon"_s)))
            return withValue(left, true);
        return 0;
    });
    // The X11 plugin's own, when it is the one that starts.
    if (chosen.section(u';', 0, 0).section(u':', 0, 0) == u"xcb"_s) {
        args = pass(args, [](const QString& o, qsizetype left, const QString&) -> qsizetype {
            if (o == u"-nograb"_s || o == u"-dograb"_s)
                return 1;
            return o == u"-display"_s || o == u"-name"_s || o == u"-visual"_s ? withValue(left, false) : 0;
        });
    }
    // The GUI: plugins, direction, session, testability, style.
    args = pass(args, [](const QString& o, qsizetype left, const QString&) -> qsizetype {
        if (o == u"-plugin"_s)
            return withValue(left, true);
        if (o == u"-reverse"_s || o == u"-testability"_s || o.startsWith(u"-style="_s))
            return 1;
        return o == u"-session"_s || o == u"-style"_s ? withValue(left, false) : 0;
    });
    // The widgets: the style sheet and the widget count.
    return pass(args, [](const QString& o, qsizetype left, const QString&) -> qsizetype {
        if (o == u"-qdevel"_s || o == u"-qdebug"_s || o == u"-widgetcount"_s ||
            o.startsWith(u"-stylesheet="_s))
            return 1;
        return o == u"-stylesheet"_s ? withValue(left, false) : 0;
    });
}

QString toolkitPlatform()
{
    const QString env = qEnvironmentVariable("QT_QPA_PLATFORM");
    return env.isEmpty() ? u"xcb"_s : env;
}

} // namespace CommandLineOptions
