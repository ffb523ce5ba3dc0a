// Opening the archive window on 100 folders of 1,000 bookmarks (load and tree build)
// against building the same tree items from prepared strings in one bulk insert; and
// one MouseMove over a bookmark against one hit test. Prints the ratios.

#include "app/appglobals.h"
#include "app/mdiform1.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "core/codepage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStyle>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Folders = 100;
constexpr int PerFolder = 1000;

void put(QByteArray& out, qint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((quint64(v) >> (8 * i)) & 0xFF));
}
void field(QByteArray& out, const QString& text, int width)
{
    const QByteArray b = codepage::encode(text).left(width);
    out.append(b);
    out.append(QByteArray(width - b.size(), ' '));
}

void writeArchive(const QString& dir)
{
    QByteArray index;
    for (int f = 1; f <= Folders; ++f) {
        put(index, f, 4);
        put(index, f, 4);
        field(index, u"Ordner %1"_s.arg(f), 200);
        field(index, u"%1.bkm"_s.arg(f), 128);
        QByteArray folder;
        for (int b = 1; b <= PerFolder; ++b) {
            put(folder, b, 2);
            field(folder, u"Seite %1 von Ordner %2"_s.arg(b).arg(f), 200);
            field(folder, u"http://host%1.example/pfad/seite%2.html"_s.arg(f).arg(b), 200);
            field(folder, u"Beschreibung %1"_s.arg(b), 320);
        }
        QFile ff(QDir(dir).filePath(u"%1.bkm"_s.arg(f)));
        ff.open(QIODevice::WriteOnly);
        ff.write(folder);
    }
    QFile fi(QDir(dir).filePath(u"Book.bkm"_s));
    fi.open(QIODevice::WriteOnly);
    fi.write(index);
}

// Hands the memory a round released back to the system, so that each round starts from
// the same heap and none runs on chunks that happen to suit it or not.
void releaseHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir tmp;
    writeArchive(tmp.path());

    AppGlobals app;
    app.setAppPath(tmp.path());
    MDIForm1 frame(app);

    // Floor: the same items from strings prepared beforehand, inserted at once.
    struct Row { QString key, text; };
    QList<Row> folders;
    QList<QList<Row>> bookmarks;
    for (int f = 1; f <= Folders; ++f) {
        folders << Row{u"%1@"_s.arg(f), u"Ordner %1"_s.arg(f)};
        QList<Row> rows;
        for (int b = 1; b <= PerFolder; ++b)
            rows << Row{u"%1@%2"_s.arg(f).arg(b), u"Seite %1 von Ordner %2"_s.arg(b).arg(f)};
        bookmarks << rows;
    }
    const QIcon dir = qapp.style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon url = qapp.style()->standardIcon(QStyle::SP_FileLinkIcon);
    // Product (opening the window: Book load, every folder file, the tree) and floor
    // take turns, each releasing what it built once its clock has stopped, so that
    // neither runs on memory the other has just given back or still holds.
    QList<double> product, floor;
    for (int run = 0; run < 5; ++run) {
        {
            QTreeWidget tree;
            tree.setUniformRowHeights(true);
            QElapsedTimer t;
            t.start();
            auto* root = new QTreeWidgetItem(QStringList{u"Archiv"_s});
            for (int f = 0; f < Folders; ++f) {
                auto* fi = new QTreeWidgetItem(QStringList{folders[f].text});
                fi->setData(0, Qt::UserRole, folders[f].key);
                fi->setData(0, Qt::UserRole + 1, u"Dir"_s);
                fi->setIcon(0, dir);
                QList<QTreeWidgetItem*> children;
                children.reserve(PerFolder);
                for (const Row& r : bookmarks[f]) {
                    auto* bi = new QTreeWidgetItem(QStringList{r.text});
                    bi->setData(0, Qt::UserRole, r.key);
                    bi->setData(0, Qt::UserRole + 1, u"Url"_s);
                    bi->setIcon(0, url);
                    children << bi;
                }
                fi->addChildren(children);
                root->addChild(fi);
            }
            tree.addTopLevelItem(root);
            root->setExpanded(true);
            floor << t.nsecsElapsed() / 1e6;
        }
        releaseHeap();
        QElapsedTimer t;
        t.start();
        auto* w = new frmBook(frame);
        product << t.nsecsElapsed() / 1e6;
        delete w;
        releaseHeap();
    }
    const double p = median(product), f = median(floor);
    std::printf("open archive window (100 x 1,000): %.1f ms, floor (bulk QTreeWidget build) %.1f ms, ratio %.2f\n",
                p, f, p / f);

    // MouseMove over the last bookmark of the last folder: the longest walks.
    frmBook* w = new frmBook(frame);
    w->resize(400, 600);
    w->show();
    ArchiveTree* tree = w->TreeView1();
    QTreeWidgetItem* last = tree->nodeByKey(u"%1@%2"_s.arg(Folders).arg(PerFolder));
    last->parent()->setExpanded(true);
    tree->scrollToItem(last);
    qapp.processEvents();
    const QPoint pos = tree->visualItemRect(last).center();
    constexpr int N = 20000;
    volatile qintptr sink = 0;
    QList<double> moves, hits;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < N; ++i)
            w->TreeView1_MouseMove(0, 0, pos.x(), pos.y());
        moves << t.nsecsElapsed() / double(N);
        t.restart();
        for (int i = 0; i < N; ++i)
            sink = sink + qintptr(tree->hitTest(pos));
        hits << t.nsecsElapsed() / double(N);
    }
    const double m = median(moves), h = median(hits);
    std::printf("MouseMove over a bookmark (folder of 1,000): %.0f ns, floor (one hit test) %.0f ns, ratio %.2f\n", m, h,
                m / h);
    std::printf("status text: %s\n", qPrintable(w->statusPanel()->text()));
    delete w;
    return 0;
}
