#pragma once
// The archive window: the one Book of the program while it is open, shown as a tree
// of folders and bookmarks and edited through its menus, its pop-up menu, the
// bookmark dialog and drops. It is a separate window owned by the frame; there is at
// most one. Every change goes to the model and to the tree at corresponding places,
// so the folder nodes stand in the order of colThema and the bookmark nodes in the
// order of their folder's colBookmark.
//
// The editing rules live in the Book; the window resolves the selected node to
// positions in the model, calls the Book and maps the result onto the tree. Node keys
// and kinds are archivenode's.
//
// One class over several files: frmbook.cpp the window, loading, saving and closing;
// frmbookmenus.cpp the menus and their enabling; frmbooktree.cpp the tree's events;
// frmbookediting.cpp folders and bookmarks; frmbookdrops.cpp drops and opening;
// frmbooksearch.cpp the search field and the tree it filters.

#include "archive/archivefilter.h"
#include "archive/archivenode.h"
#include "archive/book.h"
#include "archive/hovermemo.h"

#include <QBitArray>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSet>

#include <memory>

class ExportCommands;

class ArchiveTree;
class Frame;
class frmLinkCheck;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QTreeWidgetItem;
struct LabelEditEnd;

class frmBook : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmBook(Frame& frame);
    ~frmBook() override;

    // Opens the archive window of this frame, or brings the open one to the front.
    static frmBook* showFor(Frame& frame);
    // The frame's open archive window, or null.
    static frmBook* instanceFor(Frame& frame);
    // Closes the frame's archive window, asking about unsaved changes. False when it
    // stays open (a save that failed), so the frame must stay open too.
    static bool closeFor(Frame& frame);
    // The system ends the program: the changes are saved as a Yes to the closing
    // question saves them, also while that question is open and waits for an answer.
    // False when the save failed (and was told).
    static bool saveForSystemEnd(Frame& frame);
    // A logout that may ask: the closing question, with "Abbrechen" beside Yes and No.
    // Yes saves; No closes the window and gives the changes up, as at a normal close.
    // False when the user cancels or the save fails: the logout must not go on.
    static bool askForLogout(Frame& frame);

    Frame& frame() const { return m_frame; }
    Book& book() const { return *m_book; }
    ArchiveTree* TreeView1() const { return m_tree; }
    QLabel* statusPanel() const { return m_panel1; }
    // The search field above the tree, "S&uchen:".
    QLineEdit* txtSuchen() const { return m_search; }
    // A search is shown: the tree holds only what the field's text finds.
    bool isSearching() const { return m_searching; }
    // Beside the field: how many folders and bookmarks the search found.
    QLabel* lblTreffer() const { return m_hits; }

    // Splits a node's key (archivenode::splitKey): L the folder number, R the bookmark
    // number, left as it was when nothing follows the "@". False, nothing assigned,
    // for a key that does not split.
    static bool GetLAndR_Indx(const QTreeWidgetItem* node, qint32& L, qint16& R);
    // The kind of node, from its Tag; None for no node.
    static NodeKind kindOf(const QTreeWidgetItem* node);

    // The folder and bookmark a node stands for; null when the node resolves to none.
    std::shared_ptr<Thema> folderOf(const QTreeWidgetItem* node) const;
    std::shared_ptr<Bookmark> bookmarkOf(const QTreeWidgetItem* node) const;

    // Editing, relative to the selected node. Each returns whether it changed anything.
    bool AddDirToArchive(const QString& name);
    bool AddBkmToArchive(const QString& titel, const QString& url, const QString& info);
    // After a drop: says which characters of the new bookmark's name become "?" in the
    // folder file and whether the name is cut; nothing when it is stored as it is.
    void tellTitleChanges(const QString& titel);
    void UpdateBookmark(Bookmark& bookmark, const QString& titel, const QString& url, const QString& info);
    void UpdateDir(Thema& thema, const QString& name);

    void OpenBookmark();
    void OpenAll();

    // Commands.
    void mn_Laden_Click();
    void mn_Speichern_Click();
    // Reads a bookmark file chosen in a dialog into new folders after the last one.
    void mn_Importieren_Click();
    void mn_Schliessen_Click();
    void mn_AddOrdner_Click();
    void mn_DelOrdner_Click();
    void mn_AttrOrdner_Click();
    void mn_Hinzufuegen_Click();
    void mn_Loeschen_Click();
    void mn_Eigenschaften_Click();
    void mn_OpenBkm_Click() { OpenBookmark(); }
    void mn_OpenAllBkm_Click() { OpenAll(); }
    void mn_Pruefen_Click();
    void mn_OrdnerPruefen_Click();

    // The address check (frmLinkCheck): the open check window, or null.
    frmLinkCheck* linkCheckWindow() const;
    // Shows `bookmark` of `folder` with the picture of a dead address and `reason` as its
    // tooltip, across loads and reopening the archive window, until the program ends.
    void markDead(const Thema& folder, const Bookmark& bookmark, const QString& reason);
    bool isMarkedDead(const Thema& folder, const Bookmark& bookmark) const;
    // Ordinary edits of the archive, for bookmarks the check window names: the new
    // address in place of the old one, and deleting. False when the bookmark is no
    // longer in the archive, or when the archive cannot store the address whole (the
    // reason then in `refused`).
    bool takeAddress(const std::shared_ptr<Thema>& folder, Bookmark& bookmark, const QString& url,
                     QString* refused = nullptr);
    bool removeBookmark(const std::shared_ptr<Thema>& folder, const Bookmark& bookmark);
    // Ctrl+F: the search field takes the keyboard, its text selected.
    void mn_Suchen_Click();

    // Enabling rules for the selected node.
    void updateFolderMenu();
    void updateBookmarkMenu();
    // The pop-up for the selected node, at the pointer; from the keyboard, at the node.
    void ShowContextMenu();
    void ShowContextMenuAt(const QPoint& globalPos);

    QString GetNewDirName() const;
    bool IsDirNameFree(const QString& name) const;
    bool IsArchiveEdit() const;
    QString GetUrlTitle(const QString& address) const;

    // Tree events, public so the control's reports can be replayed.
    void TreeView1_MouseDown(int button, int shift, int x, int y);
    void TreeView1_MouseMove(int button, int shift, int x, int y);
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_Expand(QTreeWidgetItem* node);
    void TreeView1_Collapse(QTreeWidgetItem* node);
    void TreeView1_KeyPress(int keyAscii);
    void TreeView1_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Keyboard users see the selected bookmark's address as the pointer shows it.
    void TreeView1_SelectionChanged();
    void TreeView1_AfterLabelEdit(LabelEditEnd* edit);
    void TreeView1_OLEDragOver(const QMimeData* data, const QPoint& pos);
    void TreeView1_OLEDragDrop(const QMimeData* data, const QPoint& pos);

    QMenu* mn_Archive = nullptr;
    QAction* mn_Laden = nullptr;
    QAction* mn_Speichern = nullptr;
    QMenu* mn_export = nullptr;
    QAction* mn_ExpTxt = nullptr;
    QAction* mn_ExpHtml = nullptr;
    QAction* mn_ExpNetscapeHtml = nullptr;
    QAction* mn_Importieren = nullptr;
    QAction* mn_Pruefen = nullptr;
    QAction* mn_Suchen = nullptr;
    QAction* mn_Schliessen = nullptr;
    QMenu* mn_Modify = nullptr;
    QMenu* mn_Ordner = nullptr;
    QAction* mn_AddOrdner = nullptr;
    QAction* mn_DelOrdner = nullptr;
    QAction* mn_AttrOrdner = nullptr;
    QMenu* mn_exportdetail = nullptr;
    QAction* mn_expdetText = nullptr;
    QAction* mn_expdetHtml = nullptr;
    QAction* mn_expdetNetscapeHtml = nullptr;
    QAction* mn_OrdnerPruefen = nullptr;
    QAction* mn_tz5 = nullptr;
    QMenu* mn_Bookmark = nullptr;
    QAction* mn_OpenAllBkm = nullptr;
    QAction* mn_OpenBkm = nullptr;
    QAction* mn_Hinzufuegen = nullptr;
    QAction* mn_Loeschen = nullptr;
    QAction* mn_Eigenschaften = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void Form_Load();
    // Builds the tree from the files; mn_Laden_Click around it keeps a search going.
    void loadArchive();
    // The search field and the client area holding it above the tree.
    QWidget* buildSearch();
    // Shows what the field's text finds, or, for an empty text, the tree as it was.
    void applySearch();
    void endSearch();
    // Every node shown, closed and unselected.
    void resetTree();
    // False when saving failed; the user has been told.
    bool SaveArchive();
    // Keeps the window's size for its next opening, if the user changed it.
    void saveSize();
    // The frame's message box with this window as its parent.
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton);
    QTreeWidgetItem* addFolderNode(QTreeWidgetItem* anchor, const QString& name, qint32 nr);
    // A detached node for a folder with its bookmarks, for appendChildren(); null when
    // its key is taken.
    QTreeWidgetItem* makeFolderNode(const Thema& thema) const;
    // The bookmark dialog, modal, with the frame locked: a new bookmark or the selected one.
    void openBookmarkDialog(bool isNew);
    // The 1-based position in colThema of the folder a node names; 0 for none.
    int folderPosition(const QTreeWidgetItem* node) const;

    Frame& m_frame;
    std::unique_ptr<Book> m_book;
    std::unique_ptr<ExportCommands> m_export;
    ArchiveTree* m_tree = nullptr;
    QLabel* m_panel1 = nullptr;
    QHash<QString, QIcon> m_images; // ImageList1
    qint16 m_lastButton = 0;
    HoverMemo m_hover; // for MouseMove
    bool m_unloaded = false;
    QSize m_openedSize; // as the window opened: a size the user gave differs
    // The address check: its window, and the bookmarks it found dead (by folder key and
    // address, which survive a load renumbering the bookmarks) with the reason. Those are
    // kept with the frame, so a reopened archive window shows them still.
    void checkAddresses(const QList<std::shared_ptr<Thema>>& folders);
    static const QString& deadImage();
    static QIcon deadIcon(const QIcon& link);
    int positionOf(const Thema& folder) const;
    void tellLinkCheck() const;
    QPointer<frmLinkCheck> m_linkCheck;
    using DeadMarks = QHash<QPair<qint32, QString>, QString>;
    DeadMarks& deadMarks() const;
    QString m_importFile; // the last file imported, where the next dialog starts

    // The search: the field, the filter with its folded texts, and what the tree showed
    // before the search began, by node keys (nodes may go while it runs).
    struct TreeState
    {
        bool rootExpanded = true;
        QSet<QString> expanded; // folders
        QString selected;
        QString top; // the node at the top of the view
    };
    QLineEdit* m_search = nullptr;
    QLabel* m_hits = nullptr; // beside the field: what the search found
    ArchiveFilter m_filter;
    bool m_searching = false;
    TreeState m_before;
    // What the search left in the tree, folder node by folder node in the root's order:
    // the node hidden, and which of its children are. Holds while the Book's revision
    // is the one it was made under.
    struct AppliedFolder
    {
        bool hidden = false;
        QBitArray children;
    };
    QList<AppliedFolder> m_applied;
    quint64 m_appliedRevision = 0;
    bool m_appliedValid = false;
};
