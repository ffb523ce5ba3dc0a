// The archive window's editing commands: adding, renaming and deleting folders, and
// adding, changing and deleting bookmarks. The Book decides and numbers; these map
// what it did onto the tree, next to the selected node.

#include "archive/archivetree.h"
#include "archive/frmbmproperty.h"
#include "archive/frmbook.h"
#include "frame/frame.h"

using namespace Qt::Literals::StringLiterals;
using namespace archivenode;

// ---------------------------------------------------------------- folders

bool frmBook::IsDirNameFree(const QString& name) const
{
    // The texts are compared with no look at the kind of node, so a bookmark's title counts as
    // taken just as a folder's name does. The comparison is exact: with "Privat" in the tree,
    // "privat" is still free.
    for (QTreeWidgetItem* n : m_tree->nodes()) {
        if (n->text(0) == name)
            return false;
    }
    return true;
}

// The loop tests a candidate before it builds the next. With "Neuer Ordner" and "Neuer Ordner (1)"
// in the tree, n runs to 2 and "Neuer Ordner (2)" is returned.
QString frmBook::GetNewDirName() const
{
    QString candidate = u"Neuer Ordner"_s;
    // Every node holds one name at most, so a free one turns up within nodeCount() + 1 tries.
    for (int n = 1; !IsDirNameFree(candidate); ++n)
        candidate = u"Neuer Ordner ("_s + QString::number(n) + u')';
    return candidate;
}

// Mirrors in the tree the place AddDirToArchive asked of the Book: before the first child when the
// anchor is the root, else right behind the anchor as its sibling. The anchor must be the root or
// a folder; a bookmark as anchor would put the folder among bookmarks. nr has to be the number the
// Book gave, since the key is made from it.
QTreeWidgetItem* frmBook::addFolderNode(QTreeWidgetItem* anchor, const QString& name, qint32 nr)
{
    const QString key = folderKey(nr);
    const QString& dirTag = tagOf(NodeKind::Folder);
    QTreeWidgetItem* node = nullptr;
    if (kindOf(anchor) == NodeKind::Root) {
        node = anchor->childCount() > 0 ? m_tree->addPrevious(anchor->child(0), key, name, dirTag)
                                        : m_tree->addChild(anchor, key, name, dirTag);
    } else {
        node = m_tree->addNext(anchor, key, name, dirTag);
    }
    if (node) {
        ArchiveTree::setTag(node, dirTag);
        m_tree->setLabelEditable(node, true);
    }
    return node;
}

bool frmBook::AddDirToArchive(const QString& name)
{
    // With nothing selected the first node stands in as the anchor; only an empty tree leaves
    // none, and then nothing is added.
    QTreeWidgetItem* anchor = m_tree->selectedNode();
    if (!anchor)
        anchor = m_tree->nodeAt(1);
    if (!anchor)
        return false;
    int after = 0; // the root: the new folder comes first
    switch (kindOf(anchor)) {
    case NodeKind::Root:
        break;
    case NodeKind::Folder:
        // Positions count from 1, so 0 means the folder was not found. It must not reach AddThema,
        // where 0 asks for the first place. With the third folder selected, after is 3 and the new
        // folder becomes the fourth.
        after = folderPosition(anchor);
        if (after == 0)
            return false;
        break;
    case NodeKind::Bookmark:
    case NodeKind::None:
        return false; // folders are not placed after bookmarks
    }
    // The Book goes first, so a refusal leaves the tree untouched. A refusal without an error text
    // is passed on silently as false.
    const EditResult added = m_book->AddThema(name, after);
    if (!added) {
        if (!added.error.isEmpty())
            message(QMessageBox::Warning, added.error, QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    QTreeWidgetItem* node = addFolderNode(anchor, name, added.nr);
    m_tree->setSelectedNode(node);
    // The generated name is only a proposal: the label opens for editing at once, and what the
    // user types ends up in TreeView1_AfterLabelEdit.
    m_tree->StartLabelEdit();
    return true;
}

// Changes the folder and the label of the selected node, not of a node passed in, so the caller
// must have selected the folder's node before.
void frmBook::UpdateDir(Thema& thema, const QString& name)
{
    thema.setDirName(name);
    thema.setIsEdit(true);
    if (QTreeWidgetItem* node = m_tree->selectedNode())
        node->setText(0, name);
}

void frmBook::TreeView1_AfterLabelEdit(LabelEditEnd* edit)
{
    QTreeWidgetItem* node = edit->node;
    if (kindOf(node) != NodeKind::Folder) {
        edit->cancel = true; // only folders are renamed here; bookmarks through their dialog
        return;
    }
    const QString old = node->text(0);
    const FrameLock lock(m_frame); // the whole end of the edit, its messages included
    // The trimmed name is written back into the edit, so that the label and the folder get the
    // same text: " Arbeit " becomes "Arbeit" in both.
    const QString name = edit->newText.trimmed();
    edit->newText = name;
    // An unchanged name passes both branches: nothing is cancelled and nothing is marked as
    // edited. Without this test IsDirNameFree would find the node's own text and report the name
    // as taken.
    if (name != old && !name.isEmpty()) {
        if (!IsDirNameFree(name)) {
            edit->cancel = true;
            message(QMessageBox::Warning,
                    u"Der Ordner mit dem Namen '"_s + name + u"' existiert schon !"_s + QChar(10) +
                        u"Bitte wählen Sie einen anderen Namen."_s,
                    QMessageBox::Ok, QMessageBox::Ok);
            // Editing starts again on the same node, so the user can correct the name straight
            // away.
            m_tree->setSelectedNode(node);
            m_tree->StartLabelEdit();
        } else if (const auto thema = folderOf(node)) {
            // UpdateDir writes to the selected node, so this one has to be selected first.
            m_tree->setSelectedNode(node);
            node->setText(0, name);
            UpdateDir(*thema, name);
            m_book->setIsEdit(true);
        } else {
            // No folder in the Book belongs to the node, so the old label stays rather than
            // showing a name stored nowhere.
            edit->cancel = true;
        }
    } else if (name.isEmpty()) {
        edit->cancel = true;
        message(QMessageBox::Warning, u"Der Ordner muß einen Namen haben !"_s, QMessageBox::Ok,
                QMessageBox::Ok);
        m_tree->setSelectedNode(node);
        m_tree->StartLabelEdit();
    }
}

void frmBook::mn_AddOrdner_Click()
{
    AddDirToArchive(GetNewDirName());
}

void frmBook::mn_AttrOrdner_Click()
{
    if (kindOf(m_tree->selectedNode()) == NodeKind::Folder)
        m_tree->StartLabelEdit();
}

void frmBook::mn_DelOrdner_Click()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (kindOf(node) != NodeKind::Folder)
        return;
    const int pos = folderPosition(node);
    const auto thema = m_book->colThema() ? m_book->colThema()->Item(pos) : nullptr;
    if (!thema)
        return;
    // Only a folder with bookmarks needs a confirmation; an empty one goes without a question.
    if (thema->holdsBookmarks()) {
        if (message(QMessageBox::Question, u"Der Ordner ist nicht leer, trotzdem löschen ?"_s,
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
            return;
    }
    const FileResult r = m_book->DeleteThema(pos);
    // The folder has left the model either way; a failed save only leaves it unwritten.
    m_tree->removeByIndex(m_tree->index(node));
    if (!r)
        message(QMessageBox::Warning, u"Das Archiv konnte nicht gespeichert werden:\n"_s + r.error,
                QMessageBox::Ok, QMessageBox::Ok);
}

// ---------------------------------------------------------------- bookmarks

bool frmBook::AddBkmToArchive(const QString& titel, const QString& url, const QString& info)
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    const NodeKind kind = kindOf(node);
    if (kind != NodeKind::Folder && kind != NodeKind::Bookmark)
        return false; // the root belongs to no folder
    qint32 L = 0;
    qint16 R = 0;
    if (!GetLAndR_Indx(node, L, R))
        return false;
    const auto folders = m_book->colThema();
    const int folder = GetDirIdx(folders.get(), L);
    const auto thema = folders ? folders->Item(folder) : nullptr;
    if (!thema)
        return false;
    int after = 0; // the folder: the new bookmark comes first
    if (kind == NodeKind::Bookmark) {
        // As with folders, 0 means not found and must not be passed on, because it asks for the
        // first place.
        after = GetBookmarkIdx(thema->colBookmark().get(), R);
        if (after == 0)
            return false;
    }
    const EditResult added = m_book->AddBookmark(folder, after, titel, url, info);
    if (!added) {
        if (!added.error.isEmpty())
            message(QMessageBox::Warning, added.error, QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }

    // The key joins the folder's L with the number the Book gave. The title takes no part in it,
    // so two bookmarks may share one.
    const QString key = bookmarkKey(L, added.nr);
    const QString& urlTag = tagOf(NodeKind::Bookmark);
    QTreeWidgetItem* n = nullptr;
    if (kind == NodeKind::Folder)
        n = node->childCount() > 0 ? m_tree->addPrevious(node->child(0), key, titel, urlTag)
                                   : m_tree->addChild(node, key, titel, urlTag);
    else
        n = m_tree->addNext(node, key, titel, urlTag);
    ArchiveTree::setTag(n, urlTag);
    return true;
}

void frmBook::UpdateBookmark(Bookmark& bookmark, const QString& titel, const QString& url,
                             const QString& info)
{
    // An empty string from the Book means success. After a refusal the label keeps its old text,
    // in step with the unchanged bookmark.
    QTreeWidgetItem* node = m_tree->selectedNode();
    // The dialog refuses such an address before; should one still come, the user hears of it.
    if (const QString refused = m_book->UpdateBookmark(folderPosition(node), bookmark, titel, url, info);
        !refused.isEmpty()) {
        message(QMessageBox::Warning, refused, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (node)
        node->setText(0, titel);
}

void frmBook::mn_Loeschen_Click()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (kindOf(node) != NodeKind::Bookmark)
        return;
    qint32 L = 0;
    qint16 R = 0;
    if (!GetLAndR_Indx(node, L, R))
        return;
    // The folder goes in as a position but the bookmark as R itself, unlike AddBookmark, which
    // takes positions for both. The node is removed only once the Book has done so.
    if (m_book->RemoveBookmark(GetDirIdx(m_book->colThema().get(), L), R))
        m_tree->removeByKey(ArchiveTree::key(node));
}

void frmBook::mn_Eigenschaften_Click()
{
    if (kindOf(m_tree->selectedNode()) == NodeKind::Bookmark)
        openBookmarkDialog(false);
}

void frmBook::mn_Hinzufuegen_Click()
{
    // The same kinds that AddBkmToArchive accepts, so the dialog does not open where adding would
    // be refused.
    const NodeKind kind = kindOf(m_tree->selectedNode());
    if (kind == NodeKind::Folder || kind == NodeKind::Bookmark)
        openBookmarkDialog(true);
}

void frmBook::openBookmarkDialog(bool isNew)
{
    const FrameLock lock(m_frame); // for as long as the dialog is open
    frmBMProperty dialog(*this);
    dialog.IsNew = isNew;
    dialog.Form_Load();
    dialog.exec();
}
