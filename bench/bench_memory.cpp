// Memory: proportional set size of the whole process tree (the program and the
// engine's helper processes) with 1 and with 10 browser windows on local pages,
// against the floor with 1 and 10 views; medians of alternating runs and ratios.

#include "benchutil.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
    const int settleMs = 6000; // the engine's helpers settle, the other windows load
    bench::XWatcher x;
    if (!x.ok()) {
        std::fprintf(stderr, "bench_memory: no X display\n");
        return 1;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    const QByteArray suffix = QByteArray(" - [") + bench::kTitle + "]";

    for (int windows : {1, 10}) {
        QTemporaryDir work;
        bench::writePages(work.path(), windows == 10);
        const QString product = bench::installCopy(QDir(bin).filePath(QStringLiteral("tamarex")), work.path());
        const QString floor = QDir(bin).filePath(QStringLiteral("floor_browser"));
        const QString pageFile = QDir(work.path()).filePath(QStringLiteral("p0.html"));
        QList<double> pss[2];
        QList<double> uss[2];
        for (int i = 0; i < runs; ++i) {
            for (int s = 0; s < 2; ++s) {
                QProcess p;
                bench::prepareEnvironment(p, work.path() + (s == 0 ? QStringLiteral("/home-p") : QStringLiteral("/home-f")));
                p.start(s == 0 ? product : floor, {pageFile});
                // With ten windows none is maximised, so the frame caption is the
                // program's name alone; the settle time covers the pages.
                const bool many = windows > 1;
                const QByteArray expect = many ? (s == 0 ? QByteArray("Tamarex 5.3.5") : QByteArray("Floor")) : suffix;
                if (bench::timeToCaption(x, p, expect, 30000, many) < 0) {
                    std::fprintf(stderr, "bench_memory: %s never showed the page title\n", s == 0 ? "tamarex" : "floor");
                    bench::stop(p);
                    return 1;
                }
                QThread::msleep(settleMs);
                pss[s] << double(bench::treePss(p.processId()));
                uss[s] << double(bench::treePss(p.processId(), true));
                bench::stop(p);
            }
        }
        const double mp = bench::median(pss[0]) / 1024.0;
        const double mf = bench::median(pss[1]) / 1024.0;
        std::printf("memory (PSS of process tree), %2d window(s): tamarex %.1f MB, floor %.1f MB, ratio %.2f%s\n", windows,
                    mp, mf, mp / mf, windows == 10 ? " (goal <= 1.10)" : "");
        const double up = bench::median(uss[0]) / 1024.0;
        const double uf = bench::median(uss[1]) / 1024.0;
        std::printf("memory (private pages only),   %2d window(s): tamarex %.1f MB, floor %.1f MB, ratio %.2f\n", windows, up,
                    uf, up / uf);
    }
    return 0;
}
