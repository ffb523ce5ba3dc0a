// Drops onto the archive window's tree, which become bookmarks, and opening bookmarks
// in browser windows.

#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archive/urltitle.h"
#include "core/dropdata.h"
#include "frame/frame.h"
#include "history/historylist.h"

#include <QDir>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace archivenode;

void frmBook::TreeView1_OLEDragOver(const QMimeData*, const QPoint& pos)
{
    QTreeWidgetItem* node = m_tree->hitTest(pos);
    m_tree->setDropHighlight(node);
    m_tree->setSelectedNode(node);
}

void frmBook::TreeView1_OLEDragDrop(const QMimeData* data, const QPoint&)
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node) {
        m_tree->setDropHighlight(nullptr);
        return;
    }
    if (node->text(0) != rootText()) {
        const DropContent drop = readDrop(data);
        QString url;
        if (drop.hasText)
            url = drop.text;
        if (!drop.files.isEmpty())
            url = QDir::toNativeSeparators(drop.files.first());
        if (!url.isEmpty()) {
            if (url.startsWith(u"file:///"_s)) {
                const QString local = QUrl(url).toLocalFile();
                if (!local.isEmpty())
                    url = QDir::toNativeSeparators(local);
            }
            AddBkmToArchive(GetUrlTitle(url), url, QString());
        }
    }
    m_tree->setDropHighlight(nullptr);
}

QString frmBook::GetUrlTitle(const QString& address) const
{
    return ::GetUrlTitle(address, m_frame.colHistory());
}

void frmBook::OpenBookmark()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (kindOf(node) != NodeKind::Bookmark)
        return;
    if (const auto b = bookmarkOf(node))
        m_frame.VisitUrl(b->Url());
}

void frmBook::OpenAll()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (kindOf(node) != NodeKind::Folder)
        return;
    const auto thema = folderOf(node);
    const auto col = thema ? thema->colBookmark() : nullptr;
    if (!col)
        return;
    QStringList urls;
    // During a search a folder that shows only some of its bookmarks opens those.
    const bool some = m_searching && node->isExpanded();
    if (some) {
        for (int i = 0; i < node->childCount(); ++i) {
            const QTreeWidgetItem* n = node->child(i);
            if (!n->isHidden()) {
                if (const auto b = bookmarkOf(n))
                    urls << b->Url();
            }
        }
    } else {
        for (const auto& b : *col)
            urls << b->Url();
    }
    for (const QString& u : urls)
        m_frame.VisitUrl(u);
}
