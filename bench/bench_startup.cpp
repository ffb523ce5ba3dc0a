// Start-up: from exec until the frame's caption shows the first page's title, for
// the program and for the floor, in alternating runs; medians and their ratio.

#include "benchutil.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 9;
    bench::XWatcher x;
    if (!x.ok()) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 1;
    }
    QTemporaryDir work;
    bench::writePages(work.path(), false);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString product = bench::installCopy(QDir(bin).filePath(QStringLiteral("tamarex")), work.path());
    const QString floor = QDir(bin).filePath(QStringLiteral("floor_browser"));
    const QString pageFile = QDir(work.path()).filePath(QStringLiteral("p0.html"));
    const QByteArray suffix = QByteArray(" - [") + bench::kTitle + "]";

    QList<double> times[2];
    // One warm-up run of each fills the disk caches; it is not counted.
    for (int i = -1; i < runs; ++i) {
        for (int s = 0; s < 2; ++s) {
            QProcess p;
            bench::prepareEnvironment(p, work.path() + (s == 0 ? QStringLiteral("/home-p") : QStringLiteral("/home-f")));
            p.start(s == 0 ? product : floor, {pageFile});
            const qint64 ms = bench::timeToCaption(x, p, suffix);
            bench::stop(p);
            if (ms < 0) {
                std::fprintf(stderr, "bench_startup: %s never showed the page title\n", s == 0 ? "tamarex" : "floor");
                return 1;
            }
            if (i >= 0)
                times[s] << double(ms);
        }
    }
    const double mp = bench::median(times[0]);
    const double mf = bench::median(times[1]);
    std::printf("start-up to page title, median of %d runs: tamarex %.0f ms, floor %.0f ms, ratio %.2f (goal <= 1.10)\n",
                runs, mp, mf, mp / mf);
    return 0;
}
