// The archive window's side of the address check: starting it for the archive or a
// folder, the picture of dead bookmarks, and the edits the check window asks for.

#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archive/frmlinkcheck.h"
#include "frame/frame.h"

#include <QPainter>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;
using namespace archivenode;

// The key under which the constructor puts the struck-through icon into m_images; makeFolderNode
// and markDead pass it to the tree. It is static because callers get a reference.
const QString& frmBook::deadImage()
{
    static const QString key = u"DeadUrl"_s;
    return key;
}

QIcon frmBook::deadIcon(const QIcon& link)
{
    // The bookmark's own picture, struck through in red.
    QPixmap p = link.pixmap(16, 16);
    // A style may supply no picture for the link; painting needs a pixmap that is not null, so the
    // cross then goes onto a transparent one.
    if (p.isNull()) {
        p = QPixmap(16, 16);
        p.fill(Qt::transparent);
    }
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3, 3), QPointF(13, 13));
    painter.drawLine(QPointF(13, 3), QPointF(3, 13));
    // The painter must let go of the pixmap before the icon takes a copy of it.
    painter.end();
    return QIcon(p);
}

frmLinkCheck* frmBook::linkCheckWindow() const
{
    return m_linkCheck;
}

void frmBook::tellLinkCheck() const
{
    // The QPointer turns null by itself once the check window is destroyed, so loading without
    // that window tells nobody.
    if (m_linkCheck)
        m_linkCheck->archiveChanged();
}

void frmBook::mn_Pruefen_Click()
{
    QList<std::shared_ptr<Thema>> folders;
    if (const auto col = m_book->colThema()) {
        for (const auto& t : *col)
            folders << t;
    }
    checkAddresses(folders);
}

void frmBook::mn_OrdnerPruefen_Click()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (kindOf(node) != NodeKind::Folder)
        return;
    if (const auto t = folderOf(node))
        checkAddresses({t});
}

// Flattens the folders into folder and bookmark pairs in archive order. An open check window is
// reused and given the new targets; it is placed beside the archive window only when it is
// created.
void frmBook::checkAddresses(const QList<std::shared_ptr<Thema>>& folders)
{
    QList<frmLinkCheck::Target> targets;
    for (const auto& t : folders) {
        if (const auto col = t->colBookmark()) {
            for (const auto& b : *col)
                targets << frmLinkCheck::Target{t, b};
        }
    }
    if (!m_linkCheck) {
        m_linkCheck = new frmLinkCheck(*this);
        m_linkCheck->move(frameGeometry().topLeft() + QPoint(40, 40));
    }
    m_linkCheck->show();
    m_linkCheck->raise();
    m_linkCheck->activateWindow();
    m_linkCheck->check(targets);
}

namespace {
// Holds the dead marks beside the frame's window, which outlives the archive window.
class DeadMarkStore : public QObject
{
public:
    explicit DeadMarkStore(QObject* parent) : QObject(parent) { setObjectName(u"deadMarks"_s); }
    QHash<QPair<qint32, QString>, QString> marks;
};
} // namespace

// The store is created on first use as a child of the frame's widget. The class has no Q_OBJECT,
// so it is looked up by object name and then cast.
frmBook::DeadMarks& frmBook::deadMarks() const
{
    QWidget* owner = m_frame.widget();
    auto* store =
        dynamic_cast<DeadMarkStore*>(owner->findChild<QObject*>(u"deadMarks"_s, Qt::FindDirectChildrenOnly));
    if (!store)
        store = new DeadMarkStore(owner);
    return store->marks;
}

bool frmBook::isMarkedDead(const Thema& folder, const Bookmark& bookmark) const
{
    return deadMarks().contains({folder.Sequenz(), bookmark.Url()});
}

// The mark is stored even if the tree has no such node now, since makeFolderNode reads it at the
// next load. Marking the same address again replaces the reason.
void frmBook::markDead(const Thema& folder, const Bookmark& bookmark, const QString& reason)
{
    deadMarks().insert({folder.Sequenz(), bookmark.Url()}, reason);
    if (QTreeWidgetItem* n = m_tree->nodeByKey(bookmarkKey(folder.Nr(), bookmark.Nr()))) {
        m_tree->setImage(n, deadImage());
        n->setToolTip(0, reason);
    }
}

// Compares the objects, not their numbers, so a folder object that is no longer in the collection
// gives 0. Positions count from 1: the second of three folders gives 2.
int frmBook::positionOf(const Thema& folder) const
{
    const auto col = m_book->colThema();
    for (int i = 1; col && i <= col->Count(); ++i) {
        if (col->Item(i).get() == &folder)
            return i;
    }
    return 0;
}

bool frmBook::takeAddress(const std::shared_ptr<Thema>& folder, Bookmark& bookmark, const QString& url,
                          QString* refused)
{
    const int pos = positionOf(*folder);
    // Position 0 is tested first, so the number is looked up only in a folder that is still in the
    // archive.
    if (pos == 0 || GetBookmarkIdx(folder->colBookmark().get(), bookmark.Nr()) == 0)
        return false;
    const QString problem = m_book->UpdateBookmark(pos, bookmark, bookmark.Titel(), url, bookmark.Info());
    if (!problem.isEmpty()) {
        if (refused)
            *refused = problem;
        return false;
    }
    // Reached only after the Book took the address; a refusal leaves the node's picture and
    // tooltip alone.
    if (QTreeWidgetItem* n = m_tree->nodeByKey(bookmarkKey(folder->Nr(), bookmark.Nr()))) {
        m_tree->setImage(n, tagOf(NodeKind::Bookmark));
        n->setToolTip(0, QString());
    }
    return true;
}

bool frmBook::removeBookmark(const std::shared_ptr<Thema>& folder, const Bookmark& bookmark)
{
    const int pos = positionOf(*folder);
    if (pos == 0 || GetBookmarkIdx(folder->colBookmark().get(), bookmark.Nr()) == 0)
        return false;
    // Built before the removal, so that nothing is read from the bookmark after the Book has
    // dropped it.
    const QString key = bookmarkKey(folder->Nr(), bookmark.Nr());
    if (!m_book->RemoveBookmark(pos, bookmark.Nr()))
        return false;
    m_tree->removeByKey(key);
    return true;
}
