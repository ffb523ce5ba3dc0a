// One keystroke in the archive window's search field on 100 folders of 1,000
// bookmarks, from the key to the tree showing what the text finds, against a floor
// that only asks QString::contains (ignoring case) of every folder name, title,
// address and description for the same text. Each keystroke of typing two words is
// measured on its own; product and floor take turns, round by round. Also Ctrl+F
// after opening (the texts read and folded) and Esc bringing the tree back.
// Prints medians and ratios.

#include "app/mdiform1.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archivefiles.h"
#include "core/codepage.h"
#include "frame/appglobals.h"
#include "median.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Folders = bench::ArchiveFolders;
constexpr int PerFolder = bench::ArchivePerFolder;
constexpr int Rounds = 5;

using bench::writeArchive;

using bench::median;

// The floor: every text asked.
int floorSearch(const Book& book, const QString& text)
{
    int found = 0;
    for (const auto& t : *book.colThema()) {
        found += t->DirName().contains(text, Qt::CaseInsensitive);
        for (const auto& b : *t->colBookmark())
            found += b->Titel().contains(text, Qt::CaseInsensitive) ||
                     b->Url().contains(text, Qt::CaseInsensitive) ||
                     b->Info().contains(text, Qt::CaseInsensitive);
    }
    return found;
}

// The key, then the events it leaves (the tree's layout, the painting) until the
// tree shows the first node found.
double keystroke(frmBook& w, QChar c)
{
    QElapsedTimer t;
    t.start();
    QTest::keyClick(w.windowHandle(), c.toLatin1());
    QCoreApplication::processEvents();
    ArchiveTree* tree = w.TreeView1();
    (void)tree->visualItemRect(tree->itemAt(QPoint(1, 1)));
    return t.nsecsElapsed() / 1e6;
}

double escape(frmBook& w)
{
    QElapsedTimer t;
    t.start();
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir tmp;
    writeArchive(tmp.path());

    Platform platform;
    AppGlobals app(platform);
    app.setAppPath(tmp.path());
    MDIForm1 frame(app);

    auto* w = new frmBook(frame);
    w->resize(400, 600);
    w->show();
    w->activateWindow();
    (void)QTest::qWaitForWindowExposed(w);
    QCoreApplication::processEvents();
    if (w->TreeView1()->topLevelItem(0)->childCount() != Folders)
        return std::fprintf(stderr, "bench_archivesearch: the archive did not load\n"), 1;
    // Ctrl+F: the field takes the keyboard, and the texts are read and folded.
    QElapsedTimer opening;
    opening.start();
    QTest::keyClick(w->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    const double prepare = opening.nsecsElapsed() / 1e6;
    if (QApplication::focusWidget() != w->txtSuchen())
        return std::fprintf(stderr, "bench_archivesearch: Ctrl+F did not reach the search field\n"), 1;
    const double first = keystroke(*w, u'x');
    escape(*w);

    // Two words typed, each key on its own: "seite 5" (at first nearly everything is
    // found, every folder opens) and "host42/" (one folder).
    const QString words[] = {u"seite 5"_s, u"host42/"_s};
    QList<QString> texts;
    for (const QString& word : words) {
        for (int i = 1; i <= word.size(); ++i)
            texts << word.left(i);
    }
    QList<QList<double>> product(texts.size()), floor(texts.size()), paired(texts.size());
    QList<double> restore;
    volatile int sink = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            if ((round + k) % 2 == 0) {
                int at = 0;
                for (const QString& word : words) {
                    for (const QChar c : word) {
                        product[at].append(keystroke(*w, c));
                        ++at;
                    }
                    restore << escape(*w);
                }
            } else {
                for (int at = 0; at < texts.size(); ++at) {
                    QElapsedTimer t;
                    t.start();
                    sink = sink + floorSearch(w->book(), texts[at]);
                    floor[at].append(t.nsecsElapsed() / 1e6);
                }
            }
        }
        for (int at = 0; at < texts.size(); ++at)
            paired[at].append(product[at].last() / floor[at].last());
    }

    QList<double> allProduct, allFloor, allPaired;
    std::printf("search keystroke on 100 x 1,000 bookmarks, %d rounds (medians)\n", Rounds);
    for (int at = 0; at < texts.size(); ++at) {
        const double p = median(product[at]), f = median(floor[at]);
        std::printf("  \"%s\": %.2f ms, floor (QString::contains) %.2f ms, ratio %.2f, paired %.2f\n",
                    qPrintable(texts[at]), p, f, p / f, median(paired[at]));
        allProduct << product[at];
        allFloor << floor[at];
        allPaired << paired[at];
    }
    const double p = median(allProduct), f = median(allFloor);
    std::printf("every keystroke: %.2f ms (slowest %.2f ms), floor %.2f ms, ratio %.2f, paired %.2f "
                "(goal <= 3 and under 16 ms)\n",
                p, *std::max_element(allProduct.begin(), allProduct.end()), f, p / f, median(allPaired));
    std::printf("Ctrl+F after opening (texts read and folded): %.1f ms, then the first keystroke %.2f ms\n",
                prepare, first);
    std::printf("Esc, the tree back as it was: %.2f ms\n", median(restore));
    delete w;
    return 0;
}
