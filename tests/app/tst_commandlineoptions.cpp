// --help and --version: which command lines are options, and the real program
// answering them without a display, without the engine and without touching a file.

#include "app/commandlineoptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using CommandLineOptions::Request;

// Checks the command line handling at three depths: what the parser makes of an argument list, the
// wording and width of the texts, and what a real process prints, returns and leaves on disk. The
// parser rows also tie the two entry points together, since an answer must exist exactly when the
// request is not Start. The process rows take their expected help output from the same usage
// function whose wording is tested separately. The metatype declaration lets the data tables store
// a Request in a QVariant.
Q_DECLARE_METATYPE(CommandLineOptions::Request)

namespace {
// Everything below `folder`, sockets and hidden files included.
QStringList entries(const QString& folder)
{
    QStringList found;
    // Without the Hidden and System filters, dot files and sockets would be left out, and a start
    // that created one would go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so two listings of the same folder are comparable only after
    // sorting.
    found.sort();
    return found;
}
} // namespace

class tst_commandlineoptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void texts();
    void program_data();
    void program();
};

void tst_commandlineoptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program
    QTest::addColumn<Request>("request");
    // Empty for Start, otherwise the deciding argument exactly as typed.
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
    // Even an empty first argument decides: the --help behind it is not looked at.
    QTest::newRow("empty first argument")
        << QStringList{QString(), u"--help"_s} << Request::Start << QString();
    QTest::newRow("one dash is an address") << QStringList{u"-h"_s} << Request::Start << QString();
    // The first argument has a single dash, so the request stays Start although --help stands in
    // third place.
    QTest::newRow("toolkit option first")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--help"_s} << Request::Start << QString();
    QTest::newRow("unknown") << QStringList{u"--bogus"_s, u"x"_s} << Request::UnknownOption << u"--bogus"_s;
    QTest::newRow("case matters") << QStringList{u"--HELP"_s} << Request::UnknownOption << u"--HELP"_s;
    // Options match as a whole: --help=1 is not split at the equals sign and comes back complete
    // as the unknown option.
    QTest::newRow("help with a value")
        << QStringList{u"--help=1"_s} << Request::UnknownOption << u"--help=1"_s;
    QTest::newRow("two dashes alone") << QStringList{u"--"_s, u"x"_s} << Request::UnknownOption << u"--"_s;
}

void tst_commandlineoptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Request, request);
    QFETCH(QString, option);
    const CommandLineOptions::Parsed parsed =
        CommandLineOptions::parse(QStringList{u"tamarex"_s} + arguments);
    QCOMPARE(parsed.request, request);
    QCOMPARE(parsed.option, option);
    // An unknown option has an answer too, so only Start may leave this empty.
    QCOMPARE(CommandLineOptions::answer(QStringList{u"tamarex"_s} + arguments).has_value(),
             request != Request::Start);
}

void tst_commandlineoptions::texts()
{
    // The adjacent literals merge into one UTF-16 string, which requires the version macro to
    // expand to a plain string literal.
    QCOMPARE(CommandLineOptions::versionText(), u"Tamarex " TAMAREX_PROJECT_VERSION "\n"_s);

    const QString usage = CommandLineOptions::usageText();
    for (const QString& part : {u"tamarex [ADRESSE]"_s, u"--help"_s, u"--version"_s, u"Pref.mbp"_s,
                                u"Book.bkm"_s, u"<n>.bkm"_s, u"Lizenz.txt"_s, u"~/.local/share/Tamarex"_s})
        QVERIFY2(usage.contains(part), qPrintable(part));
    QVERIFY(usage.endsWith(u'\n'));
    // Readable in a terminal of the usual width.
    for (const QString& line : usage.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

void tst_commandlineoptions::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Compared with the process's exit code, not with QProcess::ExitStatus: 0 for an answered
    // option, 2 for an unknown one.
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("out");
    // Only the beginning of the error output; an empty string means that nothing may be printed
    // there.
    QTest::addColumn<QString>("errStart");

    const QString usage = CommandLineOptions::usageText();
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << usage << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"Tamarex " TAMAREX_PROJECT_VERSION "\n"_s
                             << QString();
    QTest::newRow("help with an address")
        << QStringList{u"--help"_s, u"https://example.org/"_s} << 0 << usage << QString();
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
    QVERIFY(QFile::copy(QStringLiteral(TAMAREX_BINARY), program));
    QVERIFY(QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Starts from the inherited environment, so whatever the program needs to load its libraries
    // stays in place.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"XDG_RUNTIME_DIR"_s, u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s,
                                u"XDG_CACHE_HOME"_s, u"TMPDIR"_s, u"HOME"_s}) {
        const QString folder = dir.filePath(name);
        // Owner-only rights, as the XDG base directory rules demand for the runtime folder.
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert(name, folder);
    }
    // No display at all: a start that got as far as the toolkit would fail.
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // Overrides an inherited setting such as offscreen, with which a toolkit start could succeed
    // even without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);

    // Taken after the setup, so it already holds the program and the six empty folders.
    const QStringList before = entries(dir.path());

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(program, arguments);
    // A program that starts up and keeps running instead of answering fails here after 30 seconds.
    QVERIFY(p.waitForFinished(30000));
    // Comes before the exit code check, because the code means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Checked before the standard output, so that a failing run shows its error text in the test
    // log.
    QVERIFY2(errStart.isEmpty() ? err.isEmpty() : err.startsWith(errStart), qPrintable(err));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    QCOMPARE(p.exitCode(), exitStatus);
    QCOMPARE(entries(dir.path()), before);
}

// A core application is enough here, so the test itself needs no display either.
QTEST_GUILESS_MAIN(tst_commandlineoptions)
#include "tst_commandlineoptions.moc"
