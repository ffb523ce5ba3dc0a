// Opening the archive window on 100 folders of 1,000 bookmarks against a floor that
// does the same work in the plainest way: a window with the same menus, a tree and a
// status bar; Book.bkm and every folder file read with QFile and their fixed records
// decoded (numbers, trimmed Windows-1252 texts), the folder files' bytes kept for the
// addresses and descriptions; and the same tree items (text, key, tag, icon, flags)
// inserted in one bulk per folder. And one MouseMove over a bookmark against one hit
// test. Prints the ratios.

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
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Folders = bench::ArchiveFolders;
constexpr int PerFolder = bench::ArchivePerFolder;

using bench::writeArchive;

// Hands the memory a round released back to the system, so that each round starts from
// the same heap and none runs on chunks that happen to suit it or not.
void releaseHeap()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

using bench::median;

// ---------------------------------------------------------------- the floor

qint32 le32(const char* p)
{
    return qint32(quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
                  quint32(quint8(p[3])) << 24);
}
qint16 le16(const char* p)
{
    return qint16(quint16(quint8(p[0])) | quint16(quint8(p[1])) << 8);
}

// A text field without the spaces around it, decoded byte by byte from Windows-1252.
QString text(const char* rec, qsizetype offset, qsizetype width)
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = char16_t(i);
        const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
        std::copy(high, high + 32, t.begin() + 0x80);
        return t;
    }();
    const char* b = rec + offset;
    const char* e = b + width;
    while (e > b && e[-1] == ' ')
        --e;
    while (b < e && *b == ' ')
        ++b;
    QString out(e - b, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (; b < e; ++b)
        *d++ = table[quint8(*b)];
    return out;
}

// A tree item holding only what differs from item to item, its text and numbers: the
// key and tag are formed when asked for, the icon is shared by the items of a kind.
class FloorNode : public QTreeWidgetItem
{
public:
    FloorNode(QString text, qint32 folder, qint32 mark, const QString& tag, const QIcon& icon)
        : m_text(std::move(text)), m_folder(folder), m_mark(mark), m_tag(tag), m_icon(icon)
    {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled |
                 (mark < 0 ? Qt::ItemIsEditable : Qt::NoItemFlags));
    }
    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return m_text;
            case Qt::DecorationRole:
                return m_icon;
            case Qt::UserRole:
                return QString::number(m_folder) + u'@' + (m_mark < 0 ? QString() : QString::number(m_mark));
            case Qt::UserRole + 1:
                return m_tag;
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_text;
    qint32 m_folder;
    qint32 m_mark; // -1 for a folder
    const QString& m_tag;
    const QIcon& m_icon;
};

// The archive window of the floor: the same menus, tree and status bar, the folders and
// bookmarks read from their files. The folder files' bytes stay, for the addresses and
// descriptions the window shows and opens later.
struct FloorWindow
{
    QMainWindow window;
    QList<QByteArray> files;
};

void addExports(QMenu* menu)
{
    menu->addAction(u"in eine &Text Datei"_s);
    menu->addSeparator();
    menu->addAction(u"in eine &HTML Datei"_s);
    menu->addSeparator();
    menu->addAction(u"in eine &Netscape Bookmark Datei"_s);
}

std::unique_ptr<FloorWindow> openFloor(const QString& dir, const QIcon& root, const QIcon& folder,
                                       const QIcon& url)
{
    auto w = std::make_unique<FloorWindow>();
    QMenuBar* bar = w->window.menuBar();
    QMenu* archive = bar->addMenu(u"&Archiv"_s);
    archive->addAction(u"&Laden"_s);
    archive->addAction(u"&Speichern"_s);
    archive->addSeparator();
    QMenu* exp = archive->addMenu(u"&Exportieren"_s);
    addExports(exp);
    archive->addSeparator();
    archive->addAction(u"Schlie&ßen"_s);
    QMenu* modify = bar->addMenu(u"&Modifizieren"_s);
    QMenu* folders = modify->addMenu(u"&Ordner"_s);
    for (const QString& t : {u"&Hinzufügen"_s, u"&Löschen"_s, u"&Umbenennen"_s})
        folders->addAction(t);
    folders->addSeparator();
    QMenu* folderExp = folders->addMenu(u"&Exportieren"_s);
    addExports(folderExp);
    modify->addSeparator();
    QMenu* marks = modify->addMenu(u"&Bookmark"_s);
    marks->addAction(u"&Alle öffnen"_s);
    marks->addAction(u"Ö&ffnen"_s);
    marks->addSeparator();
    for (const QString& t : {u"&Hinzufügen"_s, u"&Löschen"_s, u"&Eigenschaften"_s})
        marks->addAction(t);
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    w->window.setCentralWidget(tree);
    w->window.statusBar()->addWidget(new QLabel, 1);
    w->window.resize(192, 210 + bar->sizeHint().height());

    static const QString rootTag = u"Archiv"_s, dirTag = u"Dir"_s, urlTag = u"Url"_s;
    auto* top = new FloorNode(u"Archiv"_s, 0, -1, rootTag, root);
    QFile indexFile(QDir(dir).filePath(u"Book.bkm"_s));
    if (!indexFile.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray index = indexFile.readAll();
    QList<QTreeWidgetItem*> dirs;
    for (qsizetype at = 0; at + 336 <= index.size(); at += 336) {
        const char* rec = index.constData() + at;
        const qint32 nr = le32(rec + 4);
        auto* d = new FloorNode(text(rec, 8, 200), nr, -1, dirTag, folder);
        QFile file(QDir(dir).filePath(text(rec, 208, 128)));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        w->files << file.readAll();
        const QByteArray& bytes = w->files.last();
        QList<QTreeWidgetItem*> children;
        children.reserve(bytes.size() / 722);
        for (qsizetype b = 0; b + 722 <= bytes.size(); b += 722) {
            const char* mark = bytes.constData() + b;
            children << new FloorNode(text(mark, 2, 200), nr, le16(mark), urlTag, url);
        }
        d->addChildren(children);
        dirs << d;
    }
    top->addChildren(dirs);
    tree->addTopLevelItem(top);
    top->setExpanded(true);
    return w;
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

    QStyle* style = qapp.style();
    const QIcon rootIcon = style->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon dirIcon = style->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon urlIcon = style->standardIcon(QStyle::SP_FileLinkIcon);
    // Product and floor take turns, the one that goes first changing every round; each
    // releases what it built once its clock has stopped, so that neither runs on
    // memory the other has just given back or still holds.
    QList<double> product, floor, paired;
    for (int run = 0; run < 7; ++run) {
        double ms[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int s = (run + k) % 2;
            QElapsedTimer t;
            t.start();
            if (s == 0) {
                auto* w = new frmBook(frame);
                ms[0] = t.nsecsElapsed() / 1e6;
                if (w->TreeView1()->topLevelItem(0)->childCount() != Folders)
                    return std::fprintf(stderr, "bench_archivewindow: the archive did not load\n"), 1;
                delete w;
            } else {
                std::unique_ptr<FloorWindow> w = openFloor(tmp.path(), rootIcon, dirIcon, urlIcon);
                ms[1] = t.nsecsElapsed() / 1e6;
                if (!w)
                    return std::fprintf(stderr,
                                        "bench_archivewindow: the floor could not read the archive\n"),
                           1;
            }
            releaseHeap();
        }
        product << ms[0];
        floor << ms[1];
        paired << ms[0] / ms[1];
    }
    const double p = median(product), f = median(floor);
    std::printf(
        "open archive window (100 x 1,000): %.1f ms, floor (read, decode, build) %.1f ms, ratio %.2f, "
        "paired %.2f (goal <= 1.3)\n",
        p, f, p / f, median(paired));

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
    std::printf(
        "MouseMove over a bookmark (folder of 1,000): %.0f ns, floor (one hit test) %.0f ns, ratio %.2f\n", m,
        h, m / h);
    std::printf("status text: %s\n", qPrintable(w->statusPanel()->text()));
    delete w;
    return 0;
}
