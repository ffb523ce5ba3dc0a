// Loading and saving a large archive against floors that do only the raw file work:
// 100 folders of 1,000 bookmarks each (about 72 MB of folder files), generated here.
//   load: LoadAllThema and every folder's LoadBookmarks  vs  reading the same files
//         into memory;
//   save: SaveAllThema with every folder changed  vs  writing the same bytes with the
//         same flush, sync and rename steps.
// Prints the best of several rounds of each, their ratio, and the median of the
// rounds' own ratios.

#include "archive/book.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFolders = 100;
constexpr int kBookmarks = 1000;
constexpr int kRounds = 7;

QString words(QRandomGenerator& rng, int minLen, int maxLen)
{
    static const QStringList pool = {u"Archiv"_s,        u"Übersicht"_s, u"Straße"_s,  u"news"_s,
                                     u"Dokumentation"_s, u"Wetter"_s,    u"Zeitung"_s, u"Bücher"_s,
                                     u"Software"_s,      u"Reise"_s};
    const int len = minLen + int(rng.bounded(maxLen - minLen + 1));
    QString s;
    while (s.size() < len)
        s += pool[int(rng.bounded(pool.size()))] + u' ';
    return s.left(len).trimmed();
}

void generate(Book& book, QRandomGenerator& rng)
{
    auto folders = std::make_shared<ThemaCollection>();
    for (int f = 1; f <= kFolders; ++f) {
        auto t = std::make_shared<Thema>();
        t->setNr(f);
        t->setSequenz(f);
        t->setFileName(QString::number(f) + u".bkm"_s);
        t->setDirName(words(rng, 5, 40));
        auto marks = std::make_shared<BookmarkCollection>();
        for (int b = 1; b <= kBookmarks; ++b) {
            auto m = std::make_shared<Bookmark>();
            m->setNr(qint16(b));
            m->setTitel(words(rng, 10, 120));
            m->setUrl(u"https://www.example.org/"_s + words(rng, 5, 100).replace(u' ', u'/'));
            m->setInfo(rng.bounded(3) ? words(rng, 0, 320) : QString());
            marks->Add(m);
        }
        t->setColBookmark(marks);
        folders->Add(t);
    }
    book.setColThema(folders);
}

using Round = std::function<std::shared_ptr<void>()>;

// Best of several rounds, product and floor taking turns so that a busy machine slows
// both alike. What a round leaves behind (the loaded archive, the buffers read) is
// released after its clock stops, on both sides: releasing memory is not loading. The
// released memory then goes back to the system, so that every round starts from the
// same heap and none runs on memory that the other side happened to leave warm.
struct Result
{
    double product = 1e100; // best round
    double floor = 1e100;
    double paired = 0; // median of the rounds' own ratios
};

Result race(const Round& product, const Round& floor)
{
    Result r;
    std::vector<double> ratios;
    const auto time = [](const Round& run) {
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<void> kept = run();
        const double ms = timer.nsecsElapsed() / 1e6;
        kept.reset();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        return ms;
    };
    // The one that goes first changes every round, so that neither always finds the
    // disk's write-back or the page cache as the other left it.
    for (int i = 0; i < kRounds; ++i) {
        double p = 0;
        double f = 0;
        if (i % 2 == 0) {
            f = time(floor);
            p = time(product);
        } else {
            p = time(product);
            f = time(floor);
        }
        r.product = std::min(r.product, p);
        r.floor = std::min(r.floor, f);
        ratios.push_back(p / f);
    }
    std::sort(ratios.begin(), ratios.end());
    r.paired = ratios[ratios.size() / 2];
    return r;
}

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_archive_files: %s\n", qPrintable(what));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(u"no temporary folder"_s);
    QRandomGenerator rng(4711);

    Book book(dir.path());
    generate(book, rng);
    if (const FileResult r = book.SaveAllThema(); !r)
        fail(r.error);

    QStringList names{u"Book.bkm"_s};
    for (int f = 1; f <= kFolders; ++f)
        names << QString::number(f) + u".bkm"_s;
    QList<QByteArray> contents;
    qint64 total = 0;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            fail(name);
        contents << file.readAll();
        total += contents.last().size();
    }

    // Load.
    qint64 sink = 0;
    const Round loadFloorRound = [&] {
        auto held = std::make_shared<QList<QByteArray>>();
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                fail(name);
            held->append(file.readAll());
        }
        sink += held->size();
        return held;
    };
    const Round loadRound = [&] {
        auto loaded = std::make_shared<Book>(dir.path());
        const LoadResult r = loaded->LoadAllThema();
        if (!r.result || !r.found)
            fail(u"load"_s);
        for (const auto& t : *loaded->colThema()) {
            if (const FileResult fr = t->LoadBookmarks(dir.path()); !fr)
                fail(fr.error);
            sink += t->colBookmark()->Count();
        }
        return loaded;
    };
    const Result load = race(loadRound, loadFloorRound);

    // Save, every folder changed.
    const Round saveFloorRound = [&] {
        for (qsizetype i = 0; i < names.size(); ++i) {
            QSaveFile file(dir.filePath(names[i]));
            file.setDirectWriteFallback(false);
            if (!file.open(QIODevice::WriteOnly) || file.write(contents[i]) != contents[i].size() ||
                !file.flush() || !file.commit())
                fail(names[i]);
        }
        return std::shared_ptr<void>();
    };
    const Round saveRound = [&] {
        for (const auto& t : *book.colThema())
            t->setIsEdit(true);
        book.setIsEdit(true);
        if (const FileResult r = book.SaveAllThema(); !r)
            fail(r.error);
        return std::shared_ptr<void>();
    };
    const Result save = race(saveRound, saveFloorRound);

    std::printf("archive: %d folders x %d bookmarks, %.1f MB in %lld files (best of %d)\n", kFolders,
                kBookmarks, total / 1e6, qlonglong(names.size()), kRounds);
    std::printf("load  %8.1f ms   floor %8.1f ms   ratio %.2f, paired %.2f (goal <= 2.0)\n", load.product,
                load.floor, load.product / load.floor, load.paired);
    std::printf("save  %8.1f ms   floor %8.1f ms   ratio %.2f, paired %.2f (goal <= 1.3)\n", save.product,
                save.floor, save.product / save.floor, save.paired);
    return sink > 0 ? 0 : 1;
}
