// The archive window's answers to its tree: mouse buttons, the address of the bookmark
// under the pointer, folder clicks, the folder pictures and Esc.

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
    if (keyAscii != 27)
        return;
    // During a search the first Esc ends it, so that one taken from the field to the
    // tree does not close the window.
    if (m_searching)
        m_search->clear();
    else
        close();
}
