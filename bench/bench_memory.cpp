// Memory: proportional set size of the whole process tree (the program and the
// engine's helper processes) with 1 and with 10 browser windows on local pages,
// against the floor with 1 and 10 views; medians of alternating runs and ratios.

#include "benchutil.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
    const int settleMs = 5000; // the other nine windows load after the first caption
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
        for (int i = 0; i < runs; ++i) {
            for (int s = 0; s < 2; ++s) {
                QProcess p;
                bench::prepareEnvironment(p, work.path() + (s == 0 ? QStringLiteral("/home-p") : QStringLiteral("/home-f")));
                p.start(s == 0 ? product : floor, {pageFile});
                if (bench::timeToCaption(x, p, suffix) < 0) {
                    std::fprintf(stderr, "bench_memory: %s never showed the page title\n", s == 0 ? "tamarex" : "floor");
                    bench::stop(p);
                    return 1;
                }
                QThread::msleep(settleMs);
                pss[s] << double(bench::treePss(p.processId()));
                bench::stop(p);
            }
        }
        const double mp = bench::median(pss[0]) / 1024.0;
        const double mf = bench::median(pss[1]) / 1024.0;
        std::printf("memory (PSS of process tree), %2d window(s): tamarex %.1f MB, floor %.1f MB, ratio %.2f%s\n", windows,
                    mp, mf, mp / mf, windows == 10 ? " (goal <= 1.10)" : "");
    }
    return 0;
}
