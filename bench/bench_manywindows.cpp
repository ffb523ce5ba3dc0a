// Many windows: 200 pages, each in a browser window of its own, opened the way a user
// opens them: the first on the command line, every further one by starting the program
// again with its address, which hands it to the running program. The floor opens the
// same pages in bare web views in one MDI frame, its further addresses handed over by
// its own second starts in the least way there is. Measured per run:
//   loaded: from the first start until every page has reported that it has loaded;
//   closed: from "Alle schließen" (real keys: Alt+F, S) until the frame's caption shows
//           no window any more, for the floor from its "!close" line on standard input.
// Program and floor take turns; medians of the runs and their ratios (BENCH_PAGES and
// BENCH_RUNS change the count and the rounds, BENCH_VERBOSE=1 shows every run). Then
// the product alone opens 60 windows and closes them all, three times over, and the
// memory of its process tree is shown after each time: it should stay where it is.

#include "benchutil.h"
#include "core/version.h"

namespace {

bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const char* me = "bench_manywindows";
    const int runs =
        qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
    const int pages =
        qEnvironmentVariableIntValue("BENCH_PAGES") > 0 ? qEnvironmentVariableIntValue("BENCH_PAGES") : 200;
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    bench::XWatcher x;
    if (!x.ok())
        bench::fail(me, QStringLiteral("no X display"));
    if (!xdotool({QStringLiteral("version")}))
        bench::fail(me, QStringLiteral("xdotool is missing"));
    QTemporaryDir work;
    const QString root = work.path();
    const bench::RuntimeRoot runtime;

    bench::HttpServer server({"127.0.0.1"});
    if (!server.ok())
        bench::fail(me, QStringLiteral("the web server cannot listen on 127.0.0.1"));
    auto titleOf = [](int i) { return QByteArray(bench::kTitle) + ' ' + QByteArray::number(i + 1); };
    auto pathOf = [](int i) { return "/p" + QByteArray::number(i + 1) + ".html"; };
    for (int i = 0; i < pages; ++i)
        server.setPage(pathOf(i),
                       bench::page(titleOf(i), "<script>addEventListener('load', () => "
                                               "fetch('/loaded', {cache: 'no-store'}));</script>"));

    const QString bin = QCoreApplication::applicationDirPath();
    const QString built = QDir(bin).filePath(QStringLiteral("tamarex"));
    const QString floor = QDir(bin).filePath(QStringLiteral("floor_browser"));
    const char* names[2] = {"tamarex", "floor"};
    const QByteArray bare[2] = {"Tamarex " TAMAREX_VERSION, "Floor"};
    int trials = 0;

    struct Result
    {
        double loaded = 0, closed = 0;
    };
    // Pages [from, to) handed to the running program `program` by second starts.
    auto handOff = [&](const bench::Session& session, const QString& program, QProcess& p, int s, int from,
                       int to) {
        QList<double> took;
        for (int i = from; i < to; ++i) {
            QProcess second;
            session.prepare(second);
            QElapsedTimer t;
            t.start();
            second.start(program, {server.url(0, pathOf(i))});
            if (!second.waitForFinished(60000) || second.exitStatus() != QProcess::NormalExit ||
                second.exitCode() != 0) {
                second.kill();
                second.waitForFinished(5000);
                bench::fail(me,
                            QStringLiteral("the second start of %1 did not hand off page %2")
                                .arg(QLatin1String(names[s]))
                                .arg(i + 1),
                            &p);
            }
            took << double(t.elapsed());
        }
        if (verbose && took.size() >= 20)
            std::printf("  %-7s second starts: median of the first ten %.0f ms, of the last ten %.0f ms\n",
                        names[s], bench::median(took.mid(0, 10)), bench::median(took.mid(took.size() - 10)));
    };
    auto waitLoaded = [&](QProcess& p, int s, int count, const QElapsedTimer& clock) {
        while (server.loaded(0) < count) {
            QCoreApplication::processEvents();
            if (p.state() == QProcess::NotRunning || clock.elapsed() > 600000)
                bench::fail(me,
                            QStringLiteral("%1 loaded only %2 of %3 pages")
                                .arg(QLatin1String(names[s]))
                                .arg(server.loaded(0))
                                .arg(count),
                            &p);
            QThread::msleep(5);
        }
    };
    // "Alle schließen" and the seconds until the caption shows no window any more (and
    // still none a second later).
    auto closeAll = [&](QProcess& p, int s, xcb_window_t frame) -> double {
        QElapsedTimer clock;
        clock.start();
        if (s == 0) {
            const QString id = QString::number(frame);
            if (!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) ||
                !xdotool(
                    {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+f")}) ||
                !xdotool({QStringLiteral("key"), QStringLiteral("s")}))
                bench::fail(me, QStringLiteral("xdotool could not choose \u201EAlle schlie\u00DFen\u201C"),
                            &p);
        } else {
            p.write("!close\n");
            p.waitForBytesWritten(5000);
        }
        qint64 bareSince = -1;
        for (;;) {
            const bool isBare =
                x.waitForCaption([&](const QByteArray& n) { return n == bare[s]; }, &p, 0) == frame;
            const qint64 now = clock.elapsed();
            if (isBare && bareSince < 0)
                bareSince = now;
            else if (!isBare)
                bareSince = -1;
            if (bareSince >= 0 && now - bareSince >= 1000)
                return bareSince / 1000.0;
            if (p.state() == QProcess::NotRunning || now > 600000)
                bench::fail(me, QStringLiteral("%1 did not close its windows").arg(QLatin1String(names[s])),
                            &p);
            QThread::msleep(5);
        }
    };
    // Program `s` (0 the product, 1 the floor) started on page 1; its frame window.
    auto startFirst = [&](const bench::Session& session, const QString& program, QProcess& p,
                          int s) -> xcb_window_t {
        session.prepare(p);
        p.start(program, {server.url(0, pathOf(0))});
        // A user starts the next ones once the frame is there.
        const xcb_window_t frame =
            x.waitForCaption([&](const QByteArray& n) { return n.startsWith(bare[s]); }, &p, 60000);
        if (!frame)
            bench::fail(me, QStringLiteral("%1 never showed its frame").arg(QLatin1String(names[s])), &p);
        return frame;
    };

    auto trial = [&](int s) -> Result {
        const QString state = QStringLiteral("%1/trial-%2").arg(root).arg(++trials);
        bench::Session session(QStringLiteral("%1/run-%2").arg(runtime.path()).arg(trials),
                               state + QStringLiteral("/home"));
        if (!session.ok())
            bench::fail(me, QStringLiteral("no session bus (dbus-daemon)"));
        const QString program =
            s == 0 ? bench::installCopy(built, state + QStringLiteral("/program")) : floor;
        const QString who = QLatin1String(names[s]);
        server.resetLoaded();
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        const xcb_window_t frame = startFirst(session, program, p, s);
        handOff(session, program, p, s, 1, pages);
        waitLoaded(p, s, pages, clock);
        Result r;
        r.loaded = clock.elapsed() / 1000.0;
        // Settled: the last page's title is in the caption.
        if (!x.waitForCaptionEnding(" - [" + titleOf(pages - 1) + "]", &p, 60000))
            bench::fail(me, QStringLiteral("%1 never showed the last page's title").arg(who), &p);
        QThread::msleep(1000);
        r.closed = closeAll(p, s, frame);
        if (verbose)
            std::printf("  %-7s %d pages: loaded after %.2f s, all closed after %.2f s\n", names[s], pages,
                        r.loaded, r.closed);
        if (!bench::closeAndWait(x, frame, p, 60000))
            bench::fail(me, QStringLiteral("%1 did not end normally when its window was closed").arg(who));
        QDir(state).removeRecursively();
        return r;
    };

    QList<double> loaded[2];
    QList<double> closed[2];
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < 2; ++k) {
            const int s = (r + k) % 2;
            const Result res = trial(s);
            loaded[s] << res.loaded;
            closed[s] << res.closed;
        }
    }
    std::printf("%d pages, each in a window of its own, median of %d runs\n", pages, runs);
    const double lp = bench::median(loaded[0]), lf = bench::median(loaded[1]);
    std::printf("all pages loaded: tamarex %6.2f s, floor %6.2f s, ratio %.2f (goal <= 1.30)\n", lp, lf,
                lp / lf);
    const double cp = bench::median(closed[0]), cf = bench::median(closed[1]);
    std::printf("all closed:       tamarex %6.2f s, floor %6.2f s, ratio %.2f (goal <= 1.30)\n", cp, cf,
                cp / cf);

    // Memory over and over: the same windows opened and all closed again, in one run
    // of the product; what its process tree holds after each round (BENCH_MEMORY_ROUNDS,
    // 0 leaves it out, and BENCH_MEMORY_WINDOWS).
    const int memoryRounds = qEnvironmentVariableIsSet("BENCH_MEMORY_ROUNDS")
                                 ? qEnvironmentVariableIntValue("BENCH_MEMORY_ROUNDS")
                                 : 3;
    const int memoryWindows = qBound(1,
                                     qEnvironmentVariableIntValue("BENCH_MEMORY_WINDOWS") > 0
                                         ? qEnvironmentVariableIntValue("BENCH_MEMORY_WINDOWS")
                                         : 60,
                                     pages);
    if (memoryRounds > 0) {
        const QString state = QStringLiteral("%1/memory").arg(root);
        bench::Session session(QStringLiteral("%1/run-memory").arg(runtime.path()),
                               state + QStringLiteral("/home"));
        if (!session.ok())
            bench::fail(me, QStringLiteral("no session bus (dbus-daemon)"));
        const QString program = bench::installCopy(built, state + QStringLiteral("/program"));
        server.resetLoaded();
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        const xcb_window_t frame = startFirst(session, program, p, 0);
        QList<double> held;
        for (int round = 0; round < memoryRounds; ++round) {
            handOff(session, program, p, 0, round == 0 ? 1 : 0, memoryWindows);
            waitLoaded(p, 0, memoryWindows * (round + 1), clock);
            QThread::msleep(1000);
            (void)closeAll(p, 0, frame);
            QThread::msleep(3000); // the engine lets its renderers go
            held << bench::treeRollup(p.processId())["Pss"] / 1024.0;
        }
        std::printf("tamarex, %d windows opened and all closed, %d times: PSS of the process tree after each",
                    memoryWindows, memoryRounds);
        for (double mb : std::as_const(held))
            std::printf(" %.1f MB", mb);
        std::printf("\n");
        if (!bench::closeAndWait(x, frame, p, 60000))
            bench::fail(me, QStringLiteral("tamarex did not end normally when its window was closed"));
    }
    return 0;
}
