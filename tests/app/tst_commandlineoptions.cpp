// --help and --version: which command lines are options, and the real program
// answering them without a display, without the engine and without touching a file.

#include "app/commandlineoptions.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using CommandLineOptions::Request;

// Tests the command-line handling at three levels: the parsing and text functions called directly,
// the built program run as a child process, and the toolkit-option filter measured against a real
// QApplication. Table-driven tests come in pairs, a _data function that streams rows and a slot
// that fetches them by column name, so the two must change together. The test binary has a second
// role: toolkitOptions starts it again with an environment variable set, and main then prints the
// arguments left over instead of running tests. The tests that run the program give it empty
// folders as home and runtime places, so nothing of the user's is touched.
Q_DECLARE_METATYPE(CommandLineOptions::Request)

namespace {
// Everything below `folder`, sockets and hidden files included.
QStringList entries(const QString& folder)
{
    QStringList found;
    // QDir::System is the filter that lists sockets, and QDir::Hidden the one for dot files.
    // Without them a start could leave either behind and the comparison in program() would still
    // pass.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so two listings of the same folder can only be compared once
    // sorted. Names are all that is listed; a file rewritten in place would not show.
    found.sort();
    return found;
}
} // namespace

// QTest runs the private slots in the order declared here. A slot whose name ends in _data is not
// a test itself but is called first to fill the rows for its partner.
class tst_commandlineoptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void texts();
    void program_data();
    void program();
    void toolkitOptions_data();
    void toolkitOptions();
    void noDisplay();
};

void tst_commandlineoptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("option");

    QTest::newRow("nothing") << QStringList{} << Request::Start << QString();
    QTest::newRow("address") << QStringList{u"https://example.org/"_s} << Request::Start << QString();
    QTest::newRow("address in words")
        << QStringList{u"Reisen"_s, u"nach"_s, u"Wien"_s} << Request::Start << QString();
    QTest::newRow("help") << QStringList{u"--help"_s} << Request::Help << u"--help"_s;
    QTest::newRow("version") << QStringList{u"--version"_s} << Request::Version << u"--version"_s;
    QTest::newRow("help, then more") << QStringList{u"--help"_s, u"https://example.org/"_s} << Request::Help
                                     << u"--help"_s;
    QTest::newRow("the first option decides")
        << QStringList{u"--version"_s, u"--help"_s} << Request::Version << u"--version"_s;
    // The address "https://example.org/ --help" stays what it always was.
    QTest::newRow("option after an address")
        << QStringList{u"https://example.org/"_s, u"--help"_s} << Request::Start << QString();
    // An empty argument still counts as the first one, so the --help behind it is not looked at.
    QTest::newRow("empty first argument")
        << QStringList{QString(), u"--help"_s} << Request::Start << QString();
    QTest::newRow("short help") << QStringList{u"-h"_s} << Request::Help << u"-h"_s;
    QTest::newRow("short version") << QStringList{u"-v"_s} << Request::Version << u"-v"_s;
    QTest::newRow("short version, capital") << QStringList{u"-V"_s, u"x"_s} << Request::Version << u"-V"_s;
    // One dash makes an option only for the exact words -h, -v and -V in these rows; -hilfe begins
    // like -h and is still an address.
    QTest::newRow("other word with one dash is an address")
        << QStringList{u"-hilfe"_s} << Request::Start << QString();
    QTest::newRow("short help after an address")
        << QStringList{u"https://example.org/"_s, u"-h"_s} << Request::Start << QString();
    // parse() does not skip toolkit options: -platform is a one-dash word and therefore starts the
    // program, whatever follows. Removing such options is the job of withoutToolkitOptions, tested
    // further down.
    QTest::newRow("toolkit option first")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--help"_s} << Request::Start << QString();
    // A first word with two dashes that is not exactly --help or --version is reported as unknown,
    // not opened as an address. The rows below show the match is on the whole word and by case.
    QTest::newRow("unknown") << QStringList{u"--bogus"_s, u"x"_s} << Request::UnknownOption << u"--bogus"_s;
    QTest::newRow("case matters") << QStringList{u"--HELP"_s} << Request::UnknownOption << u"--HELP"_s;
    QTest::newRow("help with a value")
        << QStringList{u"--help=1"_s} << Request::UnknownOption << u"--help=1"_s;
    // The usual meaning of two dashes, an end of options, does not apply here: the x behind them
    // is not taken as an address.
    QTest::newRow("two dashes alone") << QStringList{u"--"_s, u"x"_s} << Request::UnknownOption << u"--"_s;
}

void tst_commandlineoptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, request);
    QFETCH(QString, option);
    // parse() expects the program name in front, as in a real argument list; without it the first
    // word under test would be skipped as the program.
    const CommandLineOptions::Parsed parsed =
        CommandLineOptions::parse(QStringList{u"tamarex"_s} + arguments);
    QCOMPARE(parsed.request, request);
    QCOMPARE(parsed.option, option);
    // An unknown option counts as answered too: for --bogus there is a value, and only Start
    // yields none, which lets the normal start go on.
    QCOMPARE(CommandLineOptions::answer(QStringList{u"tamarex"_s} + arguments).has_value(),
             request != Request::Start);
}

void tst_commandlineoptions::texts()
{
    // The literals join into one before the u prefix and the _s suffix apply, so
    // TAMAREX_PROJECT_VERSION must expand to a string literal.
    QCOMPARE(CommandLineOptions::versionText(), u"Tamarex " TAMAREX_PROJECT_VERSION "\n"_s);

    const QString usage = CommandLineOptions::usageText();
    for (const QString& part :
         {u"tamarex [ADRESSE]"_s, u"-h, --help"_s, u"-v, -V, --version"_s, u"Pref.mbp"_s, u"Book.bkm"_s,
          u"<n>.bkm"_s, u"Lizenz.txt"_s, u"~/.local/share/Tamarex"_s})
        QVERIFY2(usage.contains(part), qPrintable(part));
    // The closing newline makes the split below end in an empty part, which passes the width
    // check.
    QVERIFY(usage.endsWith(u'\n'));
    // Readable in a terminal of the usual width.
    for (const QString& line : usage.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

void tst_commandlineoptions::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("errStart");

    // The expected text comes from the function itself, so these rows prove only that the program
    // prints it whole and in the right stream; its content is checked in texts().
    const QString usage = CommandLineOptions::usageText();
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << usage << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"Tamarex " TAMAREX_PROJECT_VERSION "\n"_s
                             << QString();
    QTest::newRow("help with an address")
        << QStringList{u"--help"_s, u"https://example.org/"_s} << 0 << usage << QString();
    QTest::newRow("short help") << QStringList{u"-h"_s} << 0 << usage << QString();
    QTest::newRow("short version") << QStringList{u"-V"_s} << 0 << u"Tamarex " TAMAREX_PROJECT_VERSION "\n"_s
                                   << QString();
    // An unknown option leaves standard output empty and exits with 2. Only the start of the error
    // text is given, up to the first words of the usage that follows it.
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 2 << QString()
                                    << u"tamarex: unbekannte Option „--bogus“\n\nAufruf: tamarex"_s;
}

void tst_commandlineoptions::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, out);
    QFETCH(QString, errStart);

    // A program folder of its own (writable, so a start would write Lizenz.txt there),
    // and every place a start could write to or open a socket in, all empty.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"tamarex"_s);
    // The copy makes the temporary folder the program's own folder, so a file written next to the
    // program shows up in the listing.
    QVERIFY(QFile::copy(QStringLiteral(TAMAREX_BINARY), program));
    QVERIFY(QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"XDG_RUNTIME_DIR"_s, u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s,
                                u"XDG_CACHE_HOME"_s, u"TMPDIR"_s, u"HOME"_s}) {
        const QString folder = dir.filePath(name);
        // Owner-only access is what a runtime folder must have; Qt warns on standard error about
        // wider permissions, and the rows with empty errStart allow no output there.
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert(name, folder);
    }
    // No display at all: a start that got as far as the toolkit would fail.
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // Naming xcb overrides an offscreen platform inherited from the test run, with which a start
    // that went past the options could succeed unnoticed.
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);

    // Taken after the copy and the folders exist, so that the comparison at the end sees only what
    // the program itself added or removed.
    const QStringList before = entries(dir.path());

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(program, arguments);
    QVERIFY(p.waitForFinished(30000));
    // A crash would end the process by a signal, and its exit code would then mean nothing; this
    // comes before the code is compared.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // An empty errStart demands an empty error stream. startsWith alone would not do, since every
    // text starts with the empty string.
    QVERIFY2(errStart.isEmpty() ? err.isEmpty() : err.startsWith(errStart), qPrintable(err));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    QCOMPARE(p.exitCode(), exitStatus);
    QCOMPARE(entries(dir.path()), before);
}

// The arguments a real application object leaves, on the platform given, against
// what the second start reads without one.
void tst_commandlineoptions::toolkitOptions_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("arguments"); // after the program

    const QString page = u"http://127.0.0.1/ok"_s;
    for (const QString& platform : {u"offscreen"_s, u"xcb"_s}) {
        // addRow formats its name like printf, which keeps the names unique over both platforms,
        // for example "offscreen, -reverse" and "xcb, -reverse".
        const auto row = [&](const char* name, const QStringList& args) {
            QTest::addRow("%s, %s", qPrintable(platform), name) << platform << args;
        };
        row("address alone", {page});
        row("-reverse", {u"-reverse"_s, page});
        row("two dashes", {u"--reverse"_s, page});
        row("style with value", {u"-style"_s, u"fusion"_s, page});
        row("style=", {u"-style=fusion"_s, page});
        row("style at the end, no value", {page, u"-style"_s});
        row("window geometry and title",
            {u"-qwindowgeometry"_s, u"300x200"_s, u"-qwindowtitle"_s, u"T"_s, page});
        row("X names of geometry and title", {u"-geometry"_s, u"300x200"_s, u"-title"_s, u"T"_s, page});
        row("platform theme", {u"-platformtheme"_s, u"none"_s, page});
        // The display name has to be a real one: on xcb the child connects to whatever -display
        // names.
        row("X display and name", {u"-name"_s, u"n"_s, u"-display"_s, qEnvironmentVariable("DISPLAY"), page});
        row("session", {u"-session"_s, u"1234_5"_s, page});
        row("style sheet, widget count", {u"-stylesheet=x.qss"_s, u"-widgetcount"_s, page});
        row("debugger", {u"-qmljsdebugger=port:1"_s, page});
        row("words and a one-dash word", {u"Reisen"_s, u"-nach"_s, u"Wien"_s});
        // A word that follows an option with a value may itself be an option's name. The row pins
        // no outcome of its own, only that the filter reads the two words as QApplication does.
        row("the value of an option that looks like one", {u"-title"_s, u"-reverse"_s, page});
        row("a bare plugin option", {page, u"-plugin"_s});
    }
}

void tst_commandlineoptions::toolkitOptions()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, arguments);
    // On xcb without a display the child's QApplication would abort, which says nothing about the
    // filter.
    if (platform == u"xcb"_s && qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform travels in the environment and not as -platform, so it does not mix with the
    // arguments under test.
    env.insert(u"QT_QPA_PLATFORM"_s, platform);
    env.insert(u"TST_TOOLKIT_ARGUMENTS"_s, u"1"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // The child prints one argument per line in the local encoding, so the parts read back are its
    // arguments; empty ones are lost in the split.
    const QStringList kept =
        QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList sent{QCoreApplication::applicationFilePath()};
    sent << arguments;
    // The program name is left out on both sides. For -reverse and a page, QApplication consumes
    // the first and prints the page, and the filter must return the same single word.
    QCOMPARE(CommandLineOptions::withoutToolkitOptions(sent, platform).mid(1), kept.mid(1));
}

// Started where there is no display: one line of ours and a failure, no abort.
void tst_commandlineoptions::noDisplay()
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {u"XDG_RUNTIME_DIR"_s, u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"HOME"_s}) {
        const QString folder = dir.filePath(name);
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert(name, folder);
    }
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // An inherited offscreen platform needs no display, so this variable has to go along with the
    // two display names.
    env.remove(u"QT_QPA_PLATFORM"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(TAMAREX_BINARY), {u"http://127.0.0.1/"_s});
    QVERIFY(p.waitForFinished(30000));
    // Qt ends a program whose platform plugin cannot start with an abort, which would be a
    // CrashExit here.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // The whole error stream is compared, so an additional toolkit warning fails the test as well.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
             u"tamarex: keine grafische Sitzung erreichbar (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt); "
             u"Tamarex braucht eine Anzeige.\n"_s);
}

// The variable is checked before an application object is made, because a process may hold only
// one and the two roles need different kinds.
int main(int argc, char* argv[])
{
    // Started by toolkitOptions: what a real application object leaves of the arguments.
    if (qEnvironmentVariableIsSet("TST_TOOLKIT_ARGUMENTS")) {
        // The constructor removes the options it knows from argc and argv, so arguments()
        // afterwards holds just the rest.
        QApplication app(argc, argv);
        for (const QString& a : QCoreApplication::arguments())
            std::printf("%s\n", a.toLocal8Bit().constData());
        return 0;
    }
    // The tests themselves open no window, so the core application is enough and they run without
    // a display.
    QCoreApplication app(argc, argv);
    tst_commandlineoptions test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_commandlineoptions.moc"
