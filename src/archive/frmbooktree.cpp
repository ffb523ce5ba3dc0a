// The archive window's answers to its tree: mouse buttons, the address of the bookmark
// under the pointer or selected, folder clicks, the folder pictures and the keys.

#include "archive/archivetree.h"
#include "archive/frmbook.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;
using namespace archivenode;

void frmBook::TreeView1_MouseDown(int button, int, int, int)
{
    m_lastButton = qint16(button);
    if (button == 2)
        ShowContextMenu();
}

void frmBook::TreeView1_MouseMove(int, int, int x, int y)
{
    const QTreeWidgetItem* node = m_tree->hitTest(QPoint(x, y));
    m_panel1->setText(m_hover.addressOf(node));
}

void frmBook::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    switch (kindOf(node)) {
    case NodeKind::Folder:
        m_panel1->setText(QString());
        if (m_lastButton != 1) {
            const QSignalBlocker block(mn_Modify);
            mn_Modify->exec(QCursor::pos());
        } else {
            const bool open = node->isExpanded();
            m_tree->setImage(node, open ? tagOf(NodeKind::Folder) : u"OpenDir"_s);
            node->setExpanded(!open);
        }
        break;
    case NodeKind::Bookmark:
        m_panel1->setText(m_hover.addressOf(node));
        break;
    case NodeKind::Root:
    case NodeKind::None:
        break;
    }
}

void frmBook::TreeView1_Expand(QTreeWidgetItem* node)
{
    if (kindOf(node) == NodeKind::Folder)
        m_tree->setImage(node, u"OpenDir"_s);
}

void frmBook::TreeView1_Collapse(QTreeWidgetItem* node)
{
    if (kindOf(node) == NodeKind::Folder)
        m_tree->setImage(node, tagOf(NodeKind::Folder));
}

void frmBook::TreeView1_KeyPress(int keyAscii)
{
    if (keyAscii == 13) {
        OpenBookmark(); // as a double-click does
        return;
    }
    if (keyAscii != 27)
        return;
    // During a search the first Esc ends it, so that one taken from the field to the
    // tree does not close the window.
    if (m_searching)
        m_search->clear();
    else
        close();
}

void frmBook::TreeView1_KeyDown(int key, Qt::KeyboardModifiers)
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    switch (key) {
    case Qt::Key_Delete:
        // What the menu's "Löschen" of the node's kind does, under the same rules.
        if (kindOf(node) == NodeKind::Bookmark) {
            updateBookmarkMenu();
            mn_Loeschen->trigger();
        } else if (kindOf(node) == NodeKind::Folder) {
            updateFolderMenu();
            mn_DelOrdner->trigger();
        }
        break;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        if (node) {
            m_tree->scrollToItem(node);
            const QRect r = m_tree->visualItemRect(node);
            ShowContextMenuAt(m_tree->viewport()->mapToGlobal(QPoint(r.left() + r.height(), r.bottom())));
        }
        break;
    default:
        break;
    }
}

void frmBook::TreeView1_SelectionChanged()
{
    const QTreeWidgetItem* node = m_tree->selectedNode();
    m_panel1->setText(kindOf(node) == NodeKind::Bookmark ? m_hover.addressOf(node) : QString());
}
