// The archive window's import command: a bookmark file chosen in a dialog becomes new
// folders after the last one, in the Book and in the tree. Nothing is written to disk
// until the user saves.

#include "archive/archivetree.h"
#include "archive/bookmarkimport.h"
#include "archive/frmbook.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "frame/waitcursor.h"
#include "platform/platform.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

void frmBook::mn_Importieren_Click()
{
    FileDialogRequest request;
    request.title = u"Bookmark-Datei importieren"_s;
    request.filter = u"Bookmark-Datei (*.htm *.html);;Alle Dateien (*)"_s;
    request.filterIndex = 1;
    request.directory = m_frame.app().AppPath;
    request.fileName = m_importFile;
    const QString chosen = [&] {
        const FrameLock lock(m_frame);
        return m_frame.app().platform.openFileName(this, request);
    }();
    if (chosen.isEmpty())
        return;
    m_importFile = chosen;

    bookmarkimport::Applied applied;
    {
        const WaitCursor wait;
        applied = bookmarkimport::importFile(*m_book, chosen);
        if (applied && applied.firstPosition > 0) {
            // The new folders are the last ones of colThema, so their nodes go last.
            const auto col = m_book->colThema();
            QList<QTreeWidgetItem*> nodes;
            for (int p = applied.firstPosition; p <= col->Count(); ++p) {
                if (QTreeWidgetItem* node = makeFolderNode(*col->Item(p)))
                    nodes << node;
            }
            QTreeWidgetItem* root = m_tree->nodeAt(1);
            if (root && m_tree->appendChildren(root, nodes)) {
                root->setExpanded(true);
                m_tree->setSelectedNode(nodes.value(0));
                if (!nodes.isEmpty())
                    m_tree->scrollToItem(nodes.first());
            } else {
                qDeleteAll(nodes);
            }
        }
    }
    const FrameLock lock(m_frame);
    if (!applied) {
        message(QMessageBox::Warning,
                u"Die Datei '"_s + QDir::toNativeSeparators(chosen) +
                    u"' konnte nicht importiert werden:\n"_s + applied.error +
                    u"\nEs wurde nichts importiert."_s,
                QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    message(QMessageBox::Information, bookmarkimport::summary(chosen, applied), QMessageBox::Ok,
            QMessageBox::Ok);
}
