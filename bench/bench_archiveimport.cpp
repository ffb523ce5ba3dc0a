// Import of a bookmark file of 100 folders with 1,000 bookmarks each into an empty
// archive, against a floor that only parses the same bytes with libxml2's HTML parser,
// with the same options, into a document and frees it: the ratio shows what deciding
// the code page, checking the file, walking the document and building the folders and
// bookmarks cost on top of the parser. Product and floor rounds alternate.
//
// Two races: "heap settled" ends each side's clock with one request that makes the
// allocator sort the small blocks that side freed (both free the parsed document), so
// that neither leaves that work to whatever runs next; "heap left as is" does not, and
// there the product pays for it inside its clock (its next folder asks for a larger
// block) while the floor's clock has stopped.

#include "archive/bookmarkimport.h"
#include "median.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFolders = 100;
constexpr int kMarks = 1000;
constexpr int kRuns = 7;

// As a browser writes it: indented, dates on every entry, a description on every
// third bookmark, text with umlauts and character references.
QByteArray buildFile()
{
    QByteArray out;
    out.reserve(24 << 20);
    out += "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<!-- This is an automatically generated file.\n"
           "     It will be read and overwritten.\n"
           "     DO NOT EDIT! -->\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>Bookmarks</TITLE>\n"
           "<H1>Lesezeichen</H1>\n\n"
           "<DL><p>\n";
    for (int f = 0; f < kFolders; ++f) {
        out += "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\">Ordner " +
               QByteArray::number(f) +
               " \xE2\x80\x93 B\xC3\xBC"
               "cher &amp; Zeitschriften</H3>\n    <DL><p>\n";
        for (int m = 0; m < kMarks; ++m) {
            out += "        <DT><A HREF=\"https://www.example" + QByteArray::number(f) +
                   ".de/pfad/seite.html?id=" + QByteArray::number(m) +
                   "&amp;x=y\" ADD_DATE=\"1700000002\" LAST_MODIFIED=\"1700000003\">Seite " +
                   QByteArray::number(m) +
                   " \xC3\xBC"
                   "ber Gr\xC3\xB6\xC3\x9F"
                   "en &lt;" +
                   QByteArray::number(f) + "&gt;</A>\n";
            if (m % 3 == 0)
                out += "        <DD>Beschreibung der Seite " + QByteArray::number(m) +
                       "\nzweite Zeile mit \xE2\x82\xAC\n";
        }
        out += "    </DL><p>\n";
    }
    out += "</DL>\n";
    return out;
}

using bench::median;

// Both sides free the parsed document, a million small blocks. The allocator sorts
// freed small blocks only when a larger block is next asked for: in the product that is
// its own next folder, in the floor whatever runs after its clock. One such request at
// the end of each side makes both pay for what they freed, and nothing more.
void settleHeap()
{
    void* volatile block = std::malloc(64 * 1024);
    std::free(block);
}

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

// Product and floor take turns, the one that goes first changing every round; `after`
// runs once the product's clock has stopped (freeing the archive it built, which is its
// result, not part of the import).
Race race(const std::function<void()>& product, const std::function<void()>& after,
          const std::function<void()>& floor, bool settle)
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
            if (settle)
                settleHeap();
            ms[s] = t.nsecsElapsed() / 1e6;
            if (s == 0)
                after();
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

} // namespace

int main()
{
    QTemporaryDir dir;
    const QByteArray file = buildFile();
    xmlInitParser();

    std::unique_ptr<Book> book;
    bookmarkimport::Applied applied;
    bool floorRead = false;
    const auto product = [&] {
        book = std::make_unique<Book>(dir.path());
        applied = bookmarkimport::apply(*book, bookmarkimport::parse(file, u"bookmarks.html"_s));
    };
    const auto floor = [&] {
        htmlDocPtr doc = htmlReadMemory(file.constData(), int(file.size()), nullptr, "UTF-8",
                                        HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                            HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOBLANKS);
        floorRead = doc && xmlDocGetRootElement(doc);
        xmlFreeDoc(doc);
    };

    std::printf(
        "bookmark file import, %d folders x %d bookmarks (%.1f MB), medians of %d interleaved rounds\n",
        kFolders, kMarks, file.size() / 1e6, kRuns);
    bool complete = true;
    for (const bool settle : {true, false}) {
        const Race r = race(
            product, [&] { book.reset(); }, floor, settle);
        const bool all = applied && applied.folders == kFolders && applied.bookmarks == kFolders * kMarks &&
                         applied.notes.isEmpty() && floorRead;
        complete = complete && all;
        std::printf("%-26s product %7.1f ms  floor %7.1f ms  ratio %5.2f  paired %5.2f  %s\n",
                    settle ? "import, heap settled" : "import, heap left as is", r.product, r.floor,
                    r.product / r.floor, r.paired, all ? "all imported" : "INCOMPLETE");
    }
    return complete ? 0 : 1;
}
