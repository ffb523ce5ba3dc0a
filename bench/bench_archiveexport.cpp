// Export of an archive of 100 folders with 1,000 bookmarks each, in each format,
// against a floor that writes the same bytes from strings prepared in advance (fields
// already escaped and encoded): the ratio shows what building the text costs on top
// of assembling and writing the bytes. Product and floor rounds alternate.

#include "archive/archiveexport.h"
#include "core/codepage.h"
#include "core/filestore.h"
#include "median.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace archiveexport;

namespace {

constexpr int kFolders = 100;
constexpr int kMarks = 1000;
constexpr int kRuns = 7;

std::shared_ptr<ThemaCollection> buildArchive()
{
    auto all = std::make_shared<ThemaCollection>();
    for (int f = 0; f < kFolders; ++f) {
        auto t = std::make_shared<Thema>();
        t->setDirName(u"Ordner %1 – Bücher & Zeitschriften"_s.arg(f));
        auto c = std::make_shared<BookmarkCollection>();
        for (int m = 0; m < kMarks; ++m) {
            auto b = std::make_shared<Bookmark>();
            b->setTitel(u"Seite %1 über Größen <%2>"_s.arg(m).arg(f));
            b->setUrl(u"http://www.example%1.de/pfad/seite.html?id=%2&x='y'"_s.arg(f).arg(m));
            if (m % 3 == 0)
                b->setInfo(u"Beschreibung der Seite %1\r\nzweite Zeile mit €"_s.arg(m));
            c->Add(b);
        }
        t->setColBookmark(c);
        all->Add(t);
    }
    return all;
}

// Every field escaped (where the format escapes) and encoded once, before timing.
struct Prepared
{
    struct Mark
    {
        QByteArray titel, url, info; // info: already converted for Netscape
        bool hasInfo = false;
    };
    struct Folder
    {
        QByteArray name;
        std::vector<Mark> marks;
    };
    std::vector<Folder> folders;
    QByteArray quotedSeconds, date, time;
};

Prepared prepare(const ThemaCollection& all, bool escape, bool utf8, bool netscapeInfo, const Stamp& s)
{
    auto enc = [utf8](const QString& t) { return utf8 ? t.toUtf8() : codepage::encode(t); };
    auto field = [&](const QString& t) { return enc(escape ? escapeHtml(t) : t); };
    Prepared p;
    p.quotedSeconds = '"' + QByteArray::number(s.seconds) + '"';
    p.date = enc(s.date);
    p.time = enc(s.time);
    for (const auto& t : all) {
        Prepared::Folder f{field(t->DirName()), {}};
        for (const auto& b : *t->colBookmark())
            f.marks.push_back({field(b->Titel()), field(b->Url()),
                               netscapeInfo ? enc(netscapeDescription(b->Info())) : field(b->Info()),
                               !b->Info().isEmpty()});
        p.folders.push_back(std::move(f));
    }
    return p;
}

// Appends the pieces in order, without temporaries.
void add(QByteArray& out, std::initializer_list<QByteArrayView> pieces)
{
    for (QByteArrayView v : pieces)
        out.append(v);
}

QByteArray floorText(const Prepared& p)
{
    QByteArray out;
    out.reserve(32 << 20);
    for (const auto& f : p.folders) {
        add(out, {"Thema: ", f.name, "\r\n\r\n"});
        bool first = true;
        for (const auto& m : f.marks) {
            if (!first)
                out += "\r\n";
            first = false;
            add(out, {"Url-Titel: ", m.titel, "\r\nUrl: ", m.url, "\r\nBeschreibung: ", m.info, "\r\n"});
        }
        out += "\r\n\r\n";
    }
    return out;
}

QByteArray floorHtml(const Prepared& p)
{
    QByteArray out;
    out.reserve(32 << 20);
    out += "<HTML><TITLE></TITLE><BODY>\r\n";
    for (const auto& f : p.folders) {
        add(out, {"<H1>", f.name, "</H1>\r\n"});
        for (const auto& m : f.marks) {
            add(out, {"<A HREF='", m.url, "'>", m.titel, "</A><BR>"});
            if (m.hasInfo)
                add(out, {m.info, "<BR>"});
            out += "\r\n";
        }
    }
    out += "</BODY></HTML>\r\n";
    return out;
}

QByteArray floorNetscape(const Prepared& p)
{
    QByteArray out;
    out.reserve(48 << 20);
    out += "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
           "<!--This is an automatically generated file.It will be read and overwritten. Do Not Edit! -->\r\n"
           "<Title>Bookmarks</Title>\r\n";
    add(out, {"<H1>Bookmarks (", p.date, ", ", p.time, ")</H1>\r\n<DL><p>\r\n"});
    const QByteArray& q = p.quotedSeconds;
    for (const auto& f : p.folders) {
        add(out, {"<DT><H3 FOLDED ADD_DATE=", q, ">", f.name, "</H3>\r\n<DL><p>\r\n"});
        for (const auto& m : f.marks) {
            add(out, {"<DT><A HREF=\"", m.url, "\" ADD_DATE=", q, " LAST_VISIT=", q, " LAST_MODIFIED=", q,
                      ">", m.titel, "</A>"});
            if (m.hasInfo)
                add(out, {"\r\n<DD>", m.info, "</DD>"});
            out += "\r\n";
        }
        out += "</DL><P>\r\n";
    }
    out += "</DL>\r\n";
    return out;
}

using bench::median;

// Hands the memory a round released back to the system, so that every round starts from
// the same heap and none runs on pages the other side happened to leave in place.
void releaseHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

struct Race
{
    double product, floor, paired;
};

// Product and floor take turns, the one that goes first changing every round, so that a
// busy machine slows both alike, each releasing its memory after its clock has stopped;
// medians of each and of the rounds' own ratios.
Race race(const std::function<void()>& product, const std::function<void()>& floor)
{
    std::vector<double> times[2], ratios;
    const std::function<void()>* run[2] = {&product, &floor};
    for (int i = 0; i < kRuns; ++i) {
        double ms[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int s = (i + k) % 2;
            QElapsedTimer t;
            t.start();
            (*run[s])();
            ms[s] = t.nsecsElapsed() / 1e6;
            releaseHeap();
        }
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  round %d: product %.1f ms, floor %.1f ms\n", i, ms[0], ms[1]);
        times[0].push_back(ms[0]);
        times[1].push_back(ms[1]);
        ratios.push_back(ms[0] / ms[1]);
    }
    return {median(times[0]), median(times[1]), median(ratios)};
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const auto all = buildArchive();
    const Stamp stamp = stampAt(QDateTime::currentDateTime(), QLocale::system());
    const QString productPath = dir.filePath(u"product"_s);
    const QString floorPath = dir.filePath(u"floor"_s);

    struct Case
    {
        const char* name;
        std::function<QByteArray()> product;
        Prepared prepared;
        std::function<QByteArray(const Prepared&)> floor;
    };
    std::vector<Case> cases;
    cases.push_back({"text", [&] { return archiveText(all.get()); },
                     prepare(*all, false, false, false, stamp), floorText});
    cases.push_back({"html", [&] { return archiveHtml(all.get()); }, prepare(*all, true, false, false, stamp),
                     floorHtml});
    cases.push_back({"netscape", [&] { return archiveNetscape(all.get(), stamp); },
                     prepare(*all, true, true, true, stamp), floorNetscape});

    std::printf("archive export, %d folders x %d bookmarks, medians of %d interleaved rounds\n", kFolders,
                kMarks, kRuns);
    int status = 0;
    for (const Case& c : cases) {
        const Race r = race([&] { (void)filestore::replace(productPath, c.product()); },
                            [&] { (void)filestore::replace(floorPath, c.floor(c.prepared)); });
        const bool same = readAll(productPath) == readAll(floorPath);
        std::printf("%-9s product %8.1f ms  floor %8.1f ms  ratio %5.2f  paired %5.2f  %s\n", c.name,
                    r.product, r.floor, r.product / r.floor, r.paired, same ? "same bytes" : "BYTES DIFFER");
        if (!same)
            status = 1;
    }
    return status;
}
