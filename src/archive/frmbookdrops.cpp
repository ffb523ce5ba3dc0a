// Drops onto the archive window's tree, which become bookmarks, and opening bookmarks
// in browser windows.

#include "archive/archivefiles.h"
#include "archive/archivetree.h"
#include "archive/frmbook.h"
#include "archive/urltitle.h"
#include "core/dropdata.h"
#include "core/storableaddress.h"
#include "frame/frame.h"
#include "history/historylist.h"

#include <QDir>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace archivenode;

// Turns a drop on the tree into a bookmark and opens bookmarks through the frame. Dragging selects
// the node under the pointer, and the drop then goes by that selection instead of its own
// position, as does AddBkmToArchive, which places the new bookmark next to the selected node. Once
// the bookmark is added, the user is told how its title will differ when stored.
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
    // The root is recognised by its label; a drop there adds nothing and only clears the
    // highlight.
    if (node->text(0) != rootText()) {
        const DropContent drop = readDrop(data);
        QString url;
        if (drop.hasText)
            url = drop.text;
        // When a drop carries both text and files, the first file wins and the others are ignored.
        if (!drop.files.isEmpty())
            url = QDir::toNativeSeparators(drop.files.first());
        if (!url.isEmpty()) {
            if (url.startsWith(u"file:///"_s)) {
                const QString local = QUrl(url).toLocalFile();
                if (!local.isEmpty())
                    url = QDir::toNativeSeparators(local);
            }
            const QString titel = GetUrlTitle(url);
            if (AddBkmToArchive(titel, url, QString()))
                tellTitleChanges(titel);
        }
    }
    m_tree->setDropHighlight(nullptr);
}

void frmBook::tellTitleChanges(const QString& titel)
{
    // The title comes from the page, not from the user: what the folder file will make
    // of it is said once the bookmark is there.
    QStringList changes;
    const QString unheld = codepage::unheldCharacters(titel);
    if (!unheld.isEmpty()) {
        QStringList shown;
        // Going through UCS-4 keeps a character that takes two UTF-16 units whole, so it is listed
        // once and not as two halves.
        for (const char32_t c : unheld.toUcs4())
            shown << QString::fromUcs4(&c, 1);
        changes
            << u"Diese Zeichen seines Namens kann das Archiv nicht speichern, sie werden als \u201E?\u201C "
               u"gespeichert: "_s +
                   shown.join(u' ');
    }
    // A title of exactly TitelWidth units still fits and causes no message.
    if (titel.size() > archivefiles::TitelWidth)
        changes << u"Sein Name wird auf %1 Zeichen gekürzt gespeichert."_s.arg(archivefiles::TitelWidth);
    if (changes.isEmpty())
        return;
    message(QMessageBox::Information,
            u"Das Bookmark \u201E"_s + titel.left(archivefiles::TitelWidth) +
                u"\u201C wurde hinzugefügt.\n"_s + changes.join(u'\n') +
                u"\nSie können den Namen unter \u201EBookmark\u201C, \u201EEigenschaften\u201C ändern."_s,
            QMessageBox::Ok, QMessageBox::Ok);
}

QString frmBook::GetUrlTitle(const QString& address) const
{
    // The leading :: is needed: without it the name would find this member, which takes only one
    // argument.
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
    // The addresses are collected before the first visit, so nothing that VisitUrl sets off can
    // disturb the walk over nodes or bookmarks.
    QStringList urls;
    // During a search a folder that shows only some of its bookmarks opens those.
    const bool some = m_searching && node->isExpanded();
    // A closed folder shows none of its bookmarks, so even during a search it opens all of them
    // from the collection.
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
