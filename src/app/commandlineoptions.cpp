/*
 * Sorts a command line into "start the program" or a finished answer of exit status and two texts.
 * parse() classifies the first argument, the list form of answer() turns that class into texts
 * without printing, and the argv form converts the arguments, prints and hands back the status for
 * the process.
 */
#include "app/commandlineoptions.h"

#include "core/version.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace CommandLineOptions {

Parsed parse(const QStringList& arguments)
{
    // The size test must come first, since at(1) needs two entries. The empty braces give Parsed's
    // defaults, so a bare program name and an address both mean Request::Start.
    if (arguments.size() < 2 || !arguments.at(1).startsWith(u"--"_s))
        return {};
    const QString& first = arguments.at(1);
    if (first == u"--help"_s)
        return {Request::Help, first};
    if (first == u"--version"_s)
        return {Request::Version, first};
    // Options are compared whole and case-sensitively: "--Help" and "--version=1" both end up
    // here.
    return {Request::UnknownOption, first};
}

QString usageText()
{
    return u"Aufruf: tamarex [ADRESSE]\n"
           u"        tamarex --help | --version\n"
           u"\n"
           u"Öffnet ADRESSE, die ganze Befehlszeile (Webadresse oder Datei), in einem neuen\n"
           u"Browserfenster; läuft Tamarex schon, öffnet das laufende Programm sie.\n"
           u"\n"
           u"  --help     diese Hilfe zeigen\n"
           u"  --version  die Version zeigen\n"
           u"\n"
           u"Einstellungen (Pref.mbp), Archiv (Book.bkm, <n>.bkm) und Lizenz.txt liegen im\n"
           u"Programmordner: im Ordner des Programms, wenn er beschreibbar ist, sonst in\n"
           u"~/.local/share/Tamarex. Mehr in „man tamarex“.\n"_s;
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

} // namespace CommandLineOptions
