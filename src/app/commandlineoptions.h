#pragma once
// The two options of the program, answered before anything starts: no display, no
// engine, no file and no hand-off socket. QtCore only.
//
// The whole command line is one address, and an address never begins with "--".
// So the first argument decides: "--help" or "--version" there (or their short forms
// "-h", and "-v" or "-V") prints the usage or the version and ends with status 0,
// whatever follows; any other first argument beginning with "--" is an unknown option
// (message and usage on stderr, status 2); every other command line is the address,
// taken exactly as before. The toolkit's own options keep working in their documented
// one-dash form (-platform, -style, ...).

#include <QString>
#include <QStringList>

#include <optional>

namespace CommandLineOptions {

enum class Request { Start, Help, Version, UnknownOption };

struct Parsed
{
    Request request = Request::Start;
    QString option; // the first argument when it is an option
};

// `arguments` as the program gets them: the program itself first.
Parsed parse(const QStringList& arguments);

QString usageText();
QString versionText();

// What the program prints and returns for an option; nothing when it should start.
struct Answer
{
    int exitStatus = 0;
    QString out;
    QString err;
};
std::optional<Answer> answer(const QStringList& arguments);

// answer() for main's argv, printed to stdout and stderr.
std::optional<int> answer(int argc, char* argv[]);

// The arguments as the toolkit leaves them once it has taken its own options (-reverse,
// -platform offscreen, -style=fusion, ...), so that a second start, which hands off
// before the toolkit starts, reads the same address as the first. Taken in the
// toolkit's order: the core's, the window system's, the platform plugin's (X11 only),
// the GUI's and the widgets'. `platform` is the platform the toolkit would pick without
// a -platform option (toolkitPlatform()).
QStringList withoutToolkitOptions(const QStringList& arguments, const QString& platform);
// QT_QPA_PLATFORM, else the X11 default of this build ("xcb").
QString toolkitPlatform();

} // namespace CommandLineOptions
