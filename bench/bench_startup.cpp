// Start-up: from exec until the frame's caption shows the first page's title, for the
// program and for the floor, each started as a user's session would start it (a
// runtime folder in memory and a session bus of its own) and ended as the user ends it
// (the window closed), so that each writes its files. Four series: cold (a fresh home and, for the
// program, a fresh program folder with no Pref.mbp: no profile, no preferences) and
// warm (the home and program folder of the series' earlier starts), each with a page
// from a local web server and with a local file. Program and floor take turns, the
// one that starts first changing every round. Prints medians, their ratio, and the
// median of the rounds' own ratios (BENCH_VERBOSE=1 shows every start).

#include "benchutil.h"

namespace {

struct Series
{
    const char* name;
    bool cold;
    bool http;
    QList<double> ms[2];
    QList<double> ratios;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const char* me = "bench_startup";
    const int rounds =
        qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 10;
    bench::XWatcher x;
    if (!x.ok())
        bench::fail(me, QStringLiteral("no X display"));
    QTemporaryDir work;
    const QString root = work.path();
    const bench::RuntimeRoot runtime;
    const QByteArray title = bench::kTitle;
    bench::HttpServer server({"127.0.0.1"});
    if (!server.ok())
        bench::fail(me, QStringLiteral("the web server cannot listen"));
    server.setPage("/p0.html", bench::page(title));
    const QString pageFile = QDir(root).filePath(QStringLiteral("p0.html"));
    bench::writeFile(pageFile, bench::page(title));
    const QString pageUrl = server.url(0, "/p0.html");

    const QString bin = QCoreApplication::applicationDirPath();
    const QString built = QDir(bin).filePath(QStringLiteral("tamarex"));
    const QString floor = QDir(bin).filePath(QStringLiteral("floor_browser"));
    const char* names[2] = {"tamarex", "floor"};
    const QByteArray suffix = " - [" + title + "]";

    QList<Series> series{{"cold, http page", true, true, {}, {}},
                         {"cold, local file", true, false, {}, {}},
                         {"warm, http page", false, true, {}, {}},
                         {"warm, local file", false, false, {}, {}}};
    QSize frame[2];
    int trials = 0;

    // One start of program `s` (0 the product, 1 the floor) in series `se`.
    auto trial = [&](int s, int se) -> double {
        const Series& sr = series[se];
        const QString tag = QStringLiteral("%1-%2").arg(s).arg(se);
        const QString state = sr.cold ? QStringLiteral("%1/cold-%2").arg(root).arg(++trials)
                                      : root + QStringLiteral("/warm-") + tag;
        QString program = floor;
        QString programDir = state + QStringLiteral("/program");
        if (s == 0)
            program = QFile::exists(programDir + QStringLiteral("/tamarex"))
                          ? programDir + QStringLiteral("/tamarex")
                          : bench::installCopy(built, programDir);
        bench::Session session(QStringLiteral("%1/run-%2").arg(runtime.path()).arg(++trials),
                               state + QStringLiteral("/home"));
        if (!session.ok())
            bench::fail(me, QStringLiteral("no session bus (dbus-daemon)"));
        QProcess p;
        session.prepare(p);
        QElapsedTimer t;
        t.start();
        p.start(program, {sr.http ? pageUrl : pageFile});
        const xcb_window_t w = x.waitForCaptionEnding(suffix, &p);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!w)
            bench::fail(me,
                        QStringLiteral("%1 never showed the page title (%2)")
                            .arg(QLatin1String(names[s]), QLatin1String(sr.name)),
                        &p);
        if (frame[s].isEmpty())
            frame[s] = x.size(w);
        if (!bench::closeAndWait(x, w, p))
            bench::fail(me, QStringLiteral("%1 did not end normally when its window was closed")
                                .arg(QLatin1String(names[s])));
        if (s == 0 && !QFile::exists(programDir + QStringLiteral("/Pref.mbp")))
            bench::fail(me, QStringLiteral("tamarex wrote no Pref.mbp when it was closed"));
        if (sr.cold)
            QDir(state).removeRecursively();
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  %-7s %-16s %6.0f ms\n", names[s], sr.name, ms);
        return ms;
    };

    // The warm series start from what a first start left behind; that start, like
    // the cold series' first, also fills the disk caches. None of these is counted.
    for (int se = 0; se < series.size(); ++se) {
        for (int s = 0; s < 2; ++s)
            (void)trial(s, se);
    }
    for (int r = 0; r < rounds; ++r) {
        for (int se = 0; se < series.size(); ++se) {
            double ms[2];
            for (int k = 0; k < 2; ++k) {
                const int s = (r + k) % 2;
                ms[s] = trial(s, se);
            }
            series[se].ms[0] << ms[0];
            series[se].ms[1] << ms[1];
            series[se].ratios << ms[0] / ms[1];
        }
    }

    std::printf("start-up to the page title in the frame caption, %d rounds; frame %dx%d (tamarex), %dx%d "
                "(floor)%s\n",
                rounds, frame[0].width(), frame[0].height(), frame[1].width(), frame[1].height(),
                frame[0] == frame[1] ? "" : "  FRAME SIZES DIFFER");
    std::printf("%-18s %10s %10s %7s %7s\n", "series (medians)", "tamarex", "floor", "ratio", "paired");
    for (const Series& sr : series) {
        const double mp = bench::median(sr.ms[0]);
        const double mf = bench::median(sr.ms[1]);
        std::printf("%-18s %7.0f ms %7.0f ms %7.2f %7.2f  (goal <= 1.05)\n", sr.name, mp, mf, mp / mf,
                    bench::median(sr.ratios));
    }
    return 0;
}
