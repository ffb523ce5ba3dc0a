// The archive window's menus: building "&Archiv" and "&Modifizieren", the enabling
// rules for the selected node, and "&Modifizieren" as the tree's pop-up menu.

#include "archive/archivetree.h"
#include "archive/exportcommands.h"
#include "archive/frmbook.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::Literals::StringLiterals;

// Builds the window's two menus, connects their items to the commands and keeps the items enabled
// or disabled to suit the selected node. buildMenus has to run first, because it fills the action
// members that the rule methods and the pop-up use. The rules run just before a menu appears,
// through aboutToShow, and read the selection afresh. The pop-up is not a second menu but
// "&Modifizieren" itself: ShowContextMenuAt hides what does not suit the node, calls the rules
// directly, and shows everything again afterwards for the menu bar.
void frmBook::buildMenus()
{
    // The object name is kept apart from the caption, so an item can be looked up by name whatever
    // its text or the place of its "&" mnemonic.
    auto action = [this](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    auto submenu = [](QMenu* menu, const QString& name, const QString& text) {
        QMenu* m = menu->addMenu(text);
        m->setObjectName(name);
        // A submenu consists of two objects, the QMenu and the action that stands for it in the
        // parent menu. Both get the name, so a lookup finds either by its type.
        m->menuAction()->setObjectName(name);
        return m;
    };
    auto separator = [](QMenu* menu, const QString& name) {
        QAction* s = menu->addSeparator();
        s->setObjectName(name);
        return s;
    };

    mn_Archive = menuBar()->addMenu(u"&Archiv"_s);
    mn_Archive->setObjectName(u"mn_Archive"_s);
    mn_Laden = action(mn_Archive, u"mn_Laden"_s, u"&Laden"_s);
    mn_Speichern = action(mn_Archive, u"mn_Speichern"_s, u"&Speichern"_s);
    separator(mn_Archive, u"mn_tz1"_s);
    mn_export = submenu(mn_Archive, u"mn_export"_s, u"&Exportieren"_s);
    mn_ExpTxt = action(mn_export, u"mn_ExpTxt"_s, u"in eine &Text Datei"_s);
    separator(mn_export, u"mn_tz2"_s);
    mn_ExpHtml = action(mn_export, u"mn_ExpHtml"_s, u"in eine &HTML Datei"_s);
    separator(mn_export, u"mn_tz3"_s);
    mn_ExpNetscapeHtml = action(mn_export, u"mn_ExpNetscapeHtml"_s, u"in eine &Netscape Bookmark Datei"_s);
    mn_Importieren = action(mn_Archive, u"mn_Importieren"_s, u"&Importieren..."_s);
    separator(mn_Archive, u"mn_tzSuche"_s);
    mn_Suchen = action(mn_Archive, u"mn_Suchen"_s, u"S&uchen..."_s);
    // The platform's standard key for searching, Ctrl+F on Windows. It works without the menu
    // being open.
    mn_Suchen->setShortcut(QKeySequence::Find);
    mn_Pruefen = action(mn_Archive, u"mn_Pruefen"_s, u"Adressen &prüfen..."_s);
    separator(mn_Archive, u"mn_tz4"_s);
    mn_Schliessen = action(mn_Archive, u"mn_Schließen"_s, u"Schlie&ßen"_s);

    mn_Modify = menuBar()->addMenu(u"&Modifizieren"_s);
    mn_Modify->setObjectName(u"mn_Modify"_s);
    mn_Ordner = submenu(mn_Modify, u"mn_Ordner"_s, u"&Ordner"_s);
    mn_AddOrdner = action(mn_Ordner, u"mn_AddOrdner"_s, u"&Hinzufügen"_s);
    mn_DelOrdner = action(mn_Ordner, u"mn_DelOrdner"_s, u"&Löschen"_s);
    mn_AttrOrdner = action(mn_Ordner, u"mn_AttrOrdner"_s, u"&Umbenennen"_s);
    separator(mn_Ordner, u"mn_tz6"_s);
    mn_exportdetail = submenu(mn_Ordner, u"mn_exportdetail"_s, u"&Exportieren"_s);
    mn_expdetText = action(mn_exportdetail, u"mn_expdetText"_s, u"in eine &Text Datei"_s);
    separator(mn_exportdetail, u"mn_tz7"_s);
    mn_expdetHtml = action(mn_exportdetail, u"mn_expdetHtml"_s, u"in eine &HTML Datei"_s);
    separator(mn_exportdetail, u"mn_tz8"_s);
    mn_expdetNetscapeHtml =
        action(mn_exportdetail, u"mn_expdetNetscapeHtml"_s, u"in eine &Netscape Bookmark Datei"_s);
    mn_OrdnerPruefen = action(mn_Ordner, u"mn_OrdnerPruefen"_s, u"Ordner &prüfen..."_s);
    // This separator is kept in a member, because ShowContextMenuAt shows and hides it together
    // with the submenus on either side.
    mn_tz5 = separator(mn_Modify, u"mn_tz5"_s);
    mn_Bookmark = submenu(mn_Modify, u"mn_Bookmark"_s, u"&Bookmark"_s);
    mn_OpenAllBkm = action(mn_Bookmark, u"mn_OpenAllBkm"_s, u"&Alle öffnen"_s);
    mn_OpenBkm = action(mn_Bookmark, u"mn_OpenBkm"_s, u"Ö&ffnen"_s);
    separator(mn_Bookmark, u"mn_tz9"_s);
    mn_Hinzufuegen = action(mn_Bookmark, u"mn_Hinzufügen"_s, u"&Hinzufügen"_s);
    mn_Loeschen = action(mn_Bookmark, u"mn_Loeschen"_s, u"&Löschen"_s);
    mn_Eigenschaften = action(mn_Bookmark, u"mn_Eigenschaften"_s, u"&Eigenschaften"_s);

    connect(mn_Laden, &QAction::triggered, this, &frmBook::mn_Laden_Click);
    connect(mn_Speichern, &QAction::triggered, this, &frmBook::mn_Speichern_Click);
    connect(mn_Schliessen, &QAction::triggered, this, &frmBook::mn_Schliessen_Click);
    connect(mn_Pruefen, &QAction::triggered, this, &frmBook::mn_Pruefen_Click);
    connect(mn_OrdnerPruefen, &QAction::triggered, this, &frmBook::mn_OrdnerPruefen_Click);
    connect(mn_Importieren, &QAction::triggered, this, &frmBook::mn_Importieren_Click);
    connect(mn_Suchen, &QAction::triggered, this, &frmBook::mn_Suchen_Click);
    connect(mn_AddOrdner, &QAction::triggered, this, &frmBook::mn_AddOrdner_Click);
    connect(mn_DelOrdner, &QAction::triggered, this, &frmBook::mn_DelOrdner_Click);
    connect(mn_AttrOrdner, &QAction::triggered, this, &frmBook::mn_AttrOrdner_Click);
    connect(mn_OpenAllBkm, &QAction::triggered, this, &frmBook::mn_OpenAllBkm_Click);
    connect(mn_OpenBkm, &QAction::triggered, this, &frmBook::mn_OpenBkm_Click);
    connect(mn_Hinzufuegen, &QAction::triggered, this, &frmBook::mn_Hinzufuegen_Click);
    connect(mn_Loeschen, &QAction::triggered, this, &frmBook::mn_Loeschen_Click);
    connect(mn_Eigenschaften, &QAction::triggered, this, &frmBook::mn_Eigenschaften_Click);
    using Fmt = ExportCommands::Format;
    // The format is copied into each lambda, since this array is gone by the time an item is
    // clicked. m_book, in contrast, is read at the click, so the export works on the Book as it is
    // then.
    const std::pair<QAction*, Fmt> archiveExports[] = {
        {mn_ExpTxt, Fmt::Text}, {mn_ExpHtml, Fmt::Html}, {mn_ExpNetscapeHtml, Fmt::Netscape}};
    for (const auto& [item, format] : archiveExports)
        connect(item, &QAction::triggered, this,
                [this, fmt = format] { m_export->exportArchive(fmt, *m_book); });
    const std::pair<QAction*, Fmt> folderExports[] = {
        {mn_expdetText, Fmt::Text}, {mn_expdetHtml, Fmt::Html}, {mn_expdetNetscapeHtml, Fmt::Netscape}};
    for (const auto& [item, format] : folderExports)
        connect(item, &QAction::triggered, this, [this, fmt = format] {
            // The folder is taken from the selection before the dialog opens.
            m_export->exportFolder(fmt, folderOf(m_tree->selectedNode()));
        });

    // Opening the parent menu refreshes both submenus, and each submenu refreshes itself again
    // when it opens. The repetition does no harm, because the rules only set states from the
    // current selection.
    connect(mn_Modify, &QMenu::aboutToShow, this, [this] {
        updateFolderMenu();
        updateBookmarkMenu();
    });
    connect(mn_Ordner, &QMenu::aboutToShow, this, &frmBook::updateFolderMenu);
    // Checking addresses needs at least one bookmark in the archive. Folders holding 0, 0 and 2
    // bookmarks enable the item; no folder list, or only empty folders, disables it. A folder
    // without a bookmark list counts as empty.
    connect(mn_Archive, &QMenu::aboutToShow, this, [this] {
        bool any = false;
        if (const auto col = m_book->colThema()) {
            for (const auto& t : *col)
                any = any || (t->colBookmark() && t->colBookmark()->Count() > 0);
        }
        mn_Pruefen->setEnabled(any);
    });
    connect(mn_Bookmark, &QMenu::aboutToShow, this, &frmBook::updateBookmarkMenu);
}

// ---------------------------------------------------------------- enabling and the pop-up

void frmBook::updateFolderMenu()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    // This runs before the null test below, so it relies on kindOf giving something other than
    // Folder for a null node; only then does && keep childCount from being called on it.
    mn_OrdnerPruefen->setEnabled(kindOf(node) == NodeKind::Folder && node->childCount() > 0);
    if (!node) {
        // Without a selection AddDirToArchive falls back on the first node, so adding is switched
        // off here only when the tree has no node at all.
        if (m_tree->nodeCount() == 0)
            mn_AddOrdner->setEnabled(false);
        mn_DelOrdner->setEnabled(false);
        mn_AttrOrdner->setEnabled(false);
        return;
    }
    switch (kindOf(node)) {
    case NodeKind::Root:
        mn_AddOrdner->setEnabled(true);
        mn_DelOrdner->setEnabled(false);
        mn_AttrOrdner->setEnabled(false);
        mn_exportdetail->menuAction()->setEnabled(false);
        break;
    case NodeKind::Folder:
        mn_AddOrdner->setEnabled(true);
        mn_DelOrdner->setEnabled(true);
        mn_AttrOrdner->setEnabled(true);
        // Disabling the submenu's action greys out the whole "&Exportieren" entry with its three
        // formats. An empty folder has nothing to export.
        mn_exportdetail->menuAction()->setEnabled(node->childCount() > 0);
        break;
    case NodeKind::Bookmark:
        // Matches AddDirToArchive, which places no folder after a bookmark.
        mn_AddOrdner->setEnabled(false);
        mn_DelOrdner->setEnabled(false);
        mn_AttrOrdner->setEnabled(false);
        mn_exportdetail->menuAction()->setEnabled(false);
        break;
    case NodeKind::None:
        break;
    }
}

void frmBook::updateBookmarkMenu()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    const NodeKind kind = kindOf(node);
    const bool folder = kind == NodeKind::Folder;
    const bool bookmark = kind == NodeKind::Bookmark;
    if (node) {
        mn_OpenAllBkm->setEnabled(folder);
        mn_OpenBkm->setEnabled(bookmark);
    }
    // A new bookmark needs a folder to go into or a bookmark to follow, the same test as in
    // mn_Hinzufuegen_Click. The two items below act on an existing bookmark.
    mn_Hinzufuegen->setEnabled(folder || bookmark);
    mn_Loeschen->setEnabled(bookmark);
    mn_Eigenschaften->setEnabled(bookmark);
}

void frmBook::ShowContextMenu()
{
    ShowContextMenuAt(QCursor::pos());
}

void frmBook::ShowContextMenuAt(const QPoint& globalPos)
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node)
        return;
    // Visibility is set on the menu actions, because these are the entries seen in
    // "&Modifizieren"; hiding the QMenu objects would leave the entries in place.
    QAction* ordner = mn_Ordner->menuAction();
    QAction* bookmark = mn_Bookmark->menuAction();
    switch (kindOf(node)) {
    case NodeKind::Bookmark:
        bookmark->setVisible(true);
        ordner->setVisible(false);
        // Only one submenu remains, so the separator has nothing to divide. The root case hides it
        // for the same reason.
        mn_tz5->setVisible(false);
        updateBookmarkMenu();
        break;
    case NodeKind::Folder:
        // A folder is the one kind that gets both submenus: it can be edited itself and can also
        // take new bookmarks.
        ordner->setVisible(true);
        mn_tz5->setVisible(true);
        bookmark->setVisible(true);
        updateFolderMenu();
        updateBookmarkMenu();
        break;
    case NodeKind::Root:
        ordner->setVisible(true);
        mn_tz5->setVisible(false);
        bookmark->setVisible(false);
        updateFolderMenu();
        break;
    case NodeKind::None:
        break;
    }
    // The menu's own opening would run both rule sets again and undo the above.
    const QSignalBlocker block(mn_Modify);
    // exec returns only when the pop-up has closed, so the lines below restore the entries after
    // use. Without them a pop-up over the root would leave "&Bookmark" missing from the menu bar
    // too.
    mn_Modify->exec(globalPos);
    ordner->setVisible(true);
    mn_tz5->setVisible(true);
    bookmark->setVisible(true);
}
