// Memory: proportional set size of the whole process tree (the program and the
// engine's helper processes) with one page and with ten, against the floor. The ten
// pages come from ten loopback addresses (127.0.0.2 … 127.0.0.11), so each is a site
// of its own and gets a renderer of its own. They are opened the way a user opens
// them: the first on the command line, every further one by starting the program again
// with its address, which hands it to the running program (the floor takes further
// addresses on its standard input). Each page reports to the server once it has
// loaded; the next is opened after that, and the memory is read only when every page
// has loaded, the last one's title is in the frame caption and the helpers have settled.
// Program and floor take turns; medians of the runs and their ratios, for the PSS and
// for the part of it that is the programs' own (BENCH_VERBOSE=1 shows every run).

#include "benchutil.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const char* me = "bench_memory";
    const int runs =
        qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5;
    const int settleMs = 4000;
    constexpr int kPages = 10;
    bench::XWatcher x;
    if (!x.ok())
        bench::fail(me, QStringLiteral("no X display"));
    QTemporaryDir work;
    const QString root = work.path();
    const bench::RuntimeRoot runtime;

    QList<QByteArray> addresses;
    for (int i = 0; i < kPages; ++i)
        addresses << "127.0.0." + QByteArray::number(i + 2);
    bench::HttpServer server(addresses);
    if (!server.ok())
        bench::fail(me, QStringLiteral("the web server cannot listen on 127.0.0.2 … 127.0.0.11"));
    auto titleOf = [](int i) { return QByteArray(bench::kTitle) + ' ' + QByteArray::number(i + 1); };
    auto pathOf = [](int i) { return "/p" + QByteArray::number(i + 1) + ".html"; };
    for (int i = 0; i < kPages; ++i)
        server.setPage(pathOf(i),
                       bench::page(titleOf(i), "<script>addEventListener('load', () => "
                                               "fetch('/loaded', {cache: 'no-store'}));</script>"));

    const QString bin = QCoreApplication::applicationDirPath();
    const QString built = QDir(bin).filePath(QStringLiteral("tamarex"));
    const QString floor = QDir(bin).filePath(QStringLiteral("floor_browser"));
    const char* names[2] = {"tamarex", "floor"};
    int trials = 0;

    struct Result
    {
        double pss = 0, own = 0;
        int renderers = 0;
    };
    // Program `s` (0 the product, 1 the floor) with `pages` pages.
    auto trial = [&](int s, int pages) -> Result {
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
        session.prepare(p);
        auto waitLoaded = [&](int i) {
            QElapsedTimer t;
            t.start();
            while (server.loaded(i) < 1) {
                QCoreApplication::processEvents();
                if (p.state() == QProcess::NotRunning || t.elapsed() > 30000)
                    bench::fail(me, QStringLiteral("%1 never loaded page %2").arg(who).arg(i + 1), &p);
                QThread::msleep(5);
            }
        };
        p.start(program, {server.url(0, pathOf(0))});
        waitLoaded(0);
        for (int i = 1; i < pages; ++i) {
            const QString url = server.url(i, pathOf(i));
            if (s == 0) {
                QProcess second;
                session.prepare(second);
                second.start(program, {url});
                if (!second.waitForFinished(30000) || second.exitStatus() != QProcess::NormalExit ||
                    second.exitCode() != 0) {
                    second.kill();
                    second.waitForFinished(5000);
                    bench::fail(
                        me, QStringLiteral("the second start of tamarex did not hand off page %1").arg(i + 1),
                        &p);
                }
            } else {
                p.write(url.toUtf8() + '\n');
                p.waitForBytesWritten(5000);
            }
            waitLoaded(i);
        }
        const xcb_window_t w = x.waitForCaptionEnding(" - [" + titleOf(pages - 1) + "]", &p);
        if (!w)
            bench::fail(me, QStringLiteral("%1 never showed the last page's title").arg(who), &p);
        QThread::msleep(settleMs);
        const QMap<QByteArray, qint64> f = bench::treeRollup(p.processId());
        const Result r{double(f["Pss"]), double(f["Pss_Anon"] + f["Pss_Shmem"]),
                       bench::rendererCount(p.processId())};
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  %-7s %2d page(s): PSS %.1f MB (anonymous %.1f, files %.1f, shared memory %.1f)\n",
                        names[s], pages, f["Pss"] / 1024.0, f["Pss_Anon"] / 1024.0, f["Pss_File"] / 1024.0,
                        f["Pss_Shmem"] / 1024.0);
        if (!bench::closeAndWait(x, w, p))
            bench::fail(me, QStringLiteral("%1 did not end normally when its window was closed").arg(who));
        QDir(state).removeRecursively();
        return r;
    };

    std::printf("memory once every page has loaded, median of %d runs; own = PSS without mapped files (heap, "
                "stacks,\n"
                "shared memory), which does not move with other programs mapping the same libraries\n",
                runs);
    for (int pages : {1, kPages}) {
        QList<double> pss[2];
        QList<double> own[2];
        int renderers[2] = {0, 0};
        for (int r = 0; r < runs; ++r) {
            for (int k = 0; k < 2; ++k) {
                const int s = (r + k) % 2;
                const Result res = trial(s, pages);
                pss[s] << res.pss;
                own[s] << res.own;
                renderers[s] = res.renderers;
            }
        }
        const double mp = bench::median(pss[0]) / 1024.0;
        const double mf = bench::median(pss[1]) / 1024.0;
        std::printf("%2d page(s), PSS of the process tree: tamarex %6.1f MB, floor %6.1f MB, ratio %.2f%s\n",
                    pages, mp, mf, mp / mf, pages > 1 ? " (goal <= 1.10)" : "");
        const double op = bench::median(own[0]) / 1024.0;
        const double of = bench::median(own[1]) / 1024.0;
        std::printf("%2d page(s), own memory of the tree:  tamarex %6.1f MB, floor %6.1f MB, ratio %.2f; "
                    "renderers %d and %d\n",
                    pages, op, of, op / of, renderers[0], renderers[1]);
    }
    return 0;
}
