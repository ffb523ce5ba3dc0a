// The archive window's search: the field above the tree, and the tree showing only
// what its text finds. Searching only hides and expands nodes; every node stays in
// the tree, so the commands work on the filtered tree as on the whole one, and the
// nodes they do not touch keep what they stand for.
//
// While a search runs the tree shows the folders whose name holds the text, closed,
// and the folders holding bookmarks that hold it, open, with only those bookmarks;
// beside the field stands how many folders and bookmarks it found, or "Nichts
// gefunden". A folder found by its name shows all its bookmarks once the user opens
// it. An empty field or Esc (in the field, or in the tree while searching) brings the
// tree back as it was: the same folders open, the same node selected and at the top.
// A node the user selected during the search stays selected and in view instead, its
// folder opened.

#include "archive/archivetree.h"
#include "archive/frmbook.h"

#include <QBitArray>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace archivenode;

QWidget* frmBook::buildSearch()
{
    auto* client = new QWidget(this);
    client->setObjectName(u"Client"_s);
    auto* label = new QLabel(u"S&uchen:"_s, client);
    label->setObjectName(u"lblSuchen"_s);
    m_search = new QLineEdit(client);
    m_search->setObjectName(u"txtSuchen"_s);
    m_search->setAccessibleName(u"Suchen"_s);
    m_search->setClearButtonEnabled(true);
    label->setBuddy(m_search);
    // What the search found, read by a screen reader as the text itself.
    m_hits = new QLabel(client);
    m_hits->setObjectName(u"lblTreffer"_s);
    m_hits->setAccessibleDescription(u"Treffer"_s);
    m_hits->setTextFormat(Qt::PlainText);
    // Room for the longest of its texts from the start, so that neither the field nor
    // the window jumps while the user types; the field keeps room for a word.
    const QFontMetrics fm = m_hits->fontMetrics();
    m_hits->setMinimumWidth(
        qMax(fm.horizontalAdvance(u"Nichts gefunden"_s), fm.horizontalAdvance(u"000000 Treffer"_s)) +
        2 * m_hits->margin() + 1);
    m_search->setMinimumWidth(10 * m_search->fontMetrics().averageCharWidth());

    auto* row = new QHBoxLayout;
    const int gap = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    row->setContentsMargins(gap, gap, gap, gap);
    row->addWidget(label);
    row->addWidget(m_search, 1);
    row->addWidget(m_hits);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row);
    column->addWidget(m_tree, 1);
    setTabOrder(m_search, m_tree);

    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &frmBook::applySearch);
    return client;
}

void frmBook::mn_Suchen_Click()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

bool frmBook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::FocusIn) {
        // The texts are read while the user starts to type, not at the first key.
        m_filter.prepare(*m_book);
        return false;
    }
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        // Clearing ends the search; with nothing to clear the tree takes the keyboard.
        if (m_search->text().isEmpty())
            m_tree->setFocus(Qt::OtherFocusReason);
        else
            m_search->clear();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down: {
        // On to the tree, at the first bookmark found (else the first folder) when
        // nothing shown is selected.
        QTreeWidgetItem* sel = m_tree->selectedNode();
        if (!sel || m_tree->visualItemRect(sel).isEmpty()) {
            QTreeWidgetItem* first = nullptr;
            const QTreeWidgetItem* root = m_tree->topLevelItem(0);
            for (int i = 0; root && i < root->childCount() && !first; ++i) {
                QTreeWidgetItem* dir = root->child(i);
                if (dir->isHidden())
                    continue;
                if (dir->isExpanded()) {
                    for (int j = 0; j < dir->childCount() && !first; ++j) {
                        if (!dir->child(j)->isHidden())
                            first = dir->child(j);
                    }
                }
                if (!first)
                    first = dir;
            }
            if (first) {
                m_tree->setSelectedNode(first);
                m_tree->scrollToItem(first);
            }
        }
        m_tree->setFocus(Qt::OtherFocusReason);
        return true;
    }
    default:
        return false;
    }
}

void frmBook::resetTree()
{
    // Through the selection model's signals, so that the items' own selected marks
    // are cleared too; the view's reset alone leaves them set.
    m_tree->clearSelection();
    m_tree->reset();
}

void frmBook::applySearch()
{
    const QString text = m_search->text();
    if (text.isEmpty()) {
        endSearch();
        return;
    }
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!root)
        return;
    if (!m_searching) {
        m_before = {};
        m_before.rootExpanded = root->isExpanded();
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->isExpanded())
                m_before.expanded.insert(ArchiveTree::key(root->child(i)));
        }
        m_before.selected = ArchiveTree::key(m_tree->selectedNode());
        m_before.top = ArchiveTree::key(m_tree->itemAt(QPoint(1, 1)));
        m_searching = true;
    }
    const ArchiveMatch match = m_filter.find(*m_book, text);
    const auto folders = m_book->colThema();
    int hits = 0;
    for (const ArchiveMatch::Folder& f : match.folders)
        hits += f.hits + (f.name ? 1 : 0);
    m_hits->setText(hits > 0 ? u"%1 Treffer"_s.arg(hits) : u"Nichts gefunden"_s);

    // What the tree shows is changed where it differs from what the last keystroke
    // left, as long as no edit has come between; else from everything shown and
    // closed, which the view's reset gives at once.
    bool fresh =
        !m_appliedValid || m_appliedRevision != m_book->revision() || m_applied.size() != root->childCount();
    for (int i = 0; !fresh && i < root->childCount(); ++i)
        fresh = m_applied[i].children.size() != root->child(i)->childCount();
    QString selected = ArchiveTree::key(m_tree->selectedNode());
    if (fresh) {
        resetTree();
        m_applied.clear();
        m_applied.reserve(root->childCount());
        for (int i = 0; i < root->childCount(); ++i)
            m_applied.append({false, QBitArray(root->child(i)->childCount())});
    }
    root->setExpanded(true);
    bool deferred = false;
    const QString& closed = tagOf(NodeKind::Folder);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* dir = root->child(i);
        AppliedFolder& applied = m_applied[i];
        const int pos = folderPosition(dir);
        const ArchiveMatch::Folder* found =
            pos > 0 && pos <= match.folders.size() ? &match.folders[pos - 1] : nullptr;
        const bool shown = found && found->shown();
        if (applied.hidden == shown) {
            dir->setHidden(!shown);
            applied.hidden = !shown;
        }
        if (!shown)
            continue; // what it holds stays as it is until it shows again
        const int count = dir->childCount();
        QBitArray hide(count);
        if (found->hits > 0) {
            if (count == found->bookmarks.size()) {
                hide = ~found->bookmarks;
            } else {
                // The nodes stand in the order of colBookmark; a folder whose nodes do
                // not is matched up by the bookmarks' numbers.
                const auto col = folders->Item(pos)->colBookmark();
                for (int j = 0; j < count; ++j) {
                    qint32 L = 0;
                    qint16 R = 0;
                    const int at =
                        GetLAndR_Indx(dir->child(j), L, R) && col ? GetBookmarkIdx(col.get(), R) - 1 : -1;
                    hide.setBit(j, at < 0 || at >= found->bookmarks.size() || !found->bookmarks.testBit(at));
                }
            }
        }
        m_tree->setChildrenHidden(dir, hide ^ applied.children, hide);
        applied.children = hide;
        const bool expand = found->hits > 0;
        if (dir->isExpanded() != expand) {
            if (!std::exchange(deferred, true))
                m_tree->deferLayout();
            // The picture follows by itself when the folder opens.
            dir->setExpanded(expand);
            if (!expand && ArchiveTree::image(dir) != closed)
                m_tree->setImage(dir, closed);
        }
    }
    m_appliedValid = true;
    m_appliedRevision = m_book->revision();
    // A node the search hides is never left selected: a command would act on it unseen.
    QTreeWidgetItem* n = m_tree->nodeByKey(selected);
    if (n && !m_tree->visualItemRect(n).isNull()) {
        if (fresh)
            m_tree->setSelectedNode(n);
        m_tree->scrollToItem(n);
    } else if (m_tree->selectedNode()) {
        m_tree->setSelectedNode(nullptr);
    }
}

void frmBook::endSearch()
{
    m_hits->clear();
    if (!m_searching)
        return;
    m_searching = false;
    m_appliedValid = false;
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem* chosen = m_tree->selectedNode();
    if (chosen && ArchiveTree::key(chosen) == m_before.selected)
        chosen = nullptr; // the selection of before: all comes back as it was

    resetTree();
    m_tree->deferLayout();
    root->setExpanded(m_before.rootExpanded);
    const QString& closed = tagOf(NodeKind::Folder);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* dir = root->child(i);
        const bool expand = m_before.expanded.contains(ArchiveTree::key(dir));
        dir->setExpanded(expand);
        if (!expand && ArchiveTree::image(dir) != closed)
            m_tree->setImage(dir, closed);
    }
    if (chosen) {
        if (QTreeWidgetItem* dir = chosen->parent(); dir && dir != root)
            dir->setExpanded(true);
        m_tree->setSelectedNode(chosen);
        m_tree->scrollToItem(chosen);
        return;
    }
    {
        // Selecting scrolls to the node, which would open a folder closed over it.
        const bool scrolls = m_tree->hasAutoScroll();
        m_tree->setAutoScroll(false);
        m_tree->setSelectedNode(m_tree->nodeByKey(m_before.selected));
        m_tree->setAutoScroll(scrolls);
    }
    if (QTreeWidgetItem* top = m_tree->nodeByKey(m_before.top))
        m_tree->scrollToItem(top, QAbstractItemView::PositionAtTop);
}
