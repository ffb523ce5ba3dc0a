#include "archive/frmbook.h"

#include "archive/archivefiles.h"
#include "archive/archivetree.h"
#include "archive/exportcommands.h"
#include "archive/frmbmproperty.h"
#include "core/dropdata.h"
#include "core/twips.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "frame/waitcursor.h"
#include "history/historylist.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString TagRoot = u"Archiv"_s;
const QString TagDir = u"Dir"_s;
const QString TagUrl = u"Url"_s;

QString folderKey(qint32 nr)
{
    return QString::number(nr) + u'@';
}

// `prefix` followed by the decimal number, as QString::number writes it, in a single
// allocation: the archive window makes one of these for every bookmark it shows.
QString numberedKey(QStringView prefix, qint32 nr)
{
    char16_t digits[11];
    char16_t* const end = digits + 11;
    char16_t* p = end;
    quint32 u = nr < 0 ? 0u - quint32(nr) : quint32(nr);
    do {
        *--p = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (nr < 0)
        *--p = u'-';
    QString out(prefix.size() + (end - p), Qt::Uninitialized);
    std::copy(prefix.begin(), prefix.end(), out.begin());
    std::copy(p, end, out.begin() + prefix.size());
    return out;
}

QString bookmarkKey(qint32 folderNr, qint32 nr)
{
    return numberedKey(folderKey(folderNr), nr);
}

bool plainDecimal(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

frmBook::frmBook(Frame& frame) : QMainWindow(frame.widget(), Qt::Window), m_frame(frame)
{
    setObjectName(u"frmBook"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Bookmark Archiv"_s);
    setWindowIcon(frame.app().AppIcon);
    m_book = std::make_unique<Book>(frame.app().AppPath);
    m_export = std::make_unique<ExportCommands>(frame, this);

    QStyle* st = style();
    m_images.insert(TagDir, st->standardIcon(QStyle::SP_DirClosedIcon));
    m_images.insert(u"OpenDir"_s, st->standardIcon(QStyle::SP_DirOpenIcon));
    m_images.insert(TagUrl, st->standardIcon(QStyle::SP_FileLinkIcon));
    m_images.insert(TagRoot, st->standardIcon(QStyle::SP_DriveHDIcon));

    m_tree = new ArchiveTree(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setAccessibleName(u"Archiv"_s);
    m_tree->setImageList(m_images);
    setCentralWidget(m_tree);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(u"StatusBar1"_s);
    m_panel1 = new QLabel(bar);
    m_panel1->setObjectName(u"Panel1"_s);
    m_panel1->setAccessibleName(u"Adresse"_s);
    m_panel1->setTextFormat(Qt::PlainText);
    m_panel1->setMinimumWidth(1);
    m_panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_panel1, 1);
    setStatusBar(bar);

    buildMenus();

    connect(m_tree, &ArchiveTree::MouseDown, this, &frmBook::TreeView1_MouseDown);
    connect(m_tree, &ArchiveTree::MouseMove, this, &frmBook::TreeView1_MouseMove);
    connect(m_tree, &ArchiveTree::NodeClick, this, &frmBook::TreeView1_NodeClick);
    connect(m_tree, &ArchiveTree::Expand, this, &frmBook::TreeView1_Expand);
    connect(m_tree, &ArchiveTree::Collapse, this, &frmBook::TreeView1_Collapse);
    connect(m_tree, &ArchiveTree::KeyPress, this, &frmBook::TreeView1_KeyPress);
    connect(m_tree, &ArchiveTree::DblClick, this, &frmBook::OpenBookmark);
    connect(m_tree, &ArchiveTree::AfterLabelEdit, this, &frmBook::TreeView1_AfterLabelEdit);
    connect(m_tree, &ArchiveTree::OLEDragOver, this, &frmBook::TreeView1_OLEDragOver);
    connect(m_tree, &ArchiveTree::OLEDragDrop, this, &frmBook::TreeView1_OLEDragDrop);

    // The design's client area, 2880 x 3150 twips, below the menu bar.
    const qreal dpi = frame.widget()->logicalDpiX();
    resize(twips::toPixels(2880, dpi), twips::toPixels(3150, dpi) + menuBar()->sizeHint().height());

    Form_Load();
}

frmBook::~frmBook()
{
    // QWidget's destructor still closes an open label editor, and the tree would
    // report that edit to this window after its own members are gone.
    m_tree->disconnect(this);
    if (!m_unloaded)
        m_frame.setArchiveOpen(false);
}

frmBook* frmBook::instanceFor(Frame& frame)
{
    for (frmBook* w : frame.widget()->findChildren<frmBook*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->m_unloaded)
            return w;
    }
    return nullptr;
}

frmBook* frmBook::showFor(Frame& frame)
{
    if (frmBook* w = instanceFor(frame)) {
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
        return w;
    }
    auto* w = new frmBook(frame);
    const QWidget* owner = frame.widget();
    const int off = twips::toPixels(650, owner->logicalDpiX());
    w->move(owner->frameGeometry().topLeft() + QPoint(off, off));
    w->show();
    return w;
}

bool frmBook::closeFor(Frame& frame)
{
    frmBook* w = instanceFor(frame);
    return !w || w->close();
}

void frmBook::buildMenus()
{
    auto action = [this](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    auto submenu = [](QMenu* menu, const QString& name, const QString& text) {
        QMenu* m = menu->addMenu(text);
        m->setObjectName(name);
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
    connect(mn_AddOrdner, &QAction::triggered, this, &frmBook::mn_AddOrdner_Click);
    connect(mn_DelOrdner, &QAction::triggered, this, &frmBook::mn_DelOrdner_Click);
    connect(mn_AttrOrdner, &QAction::triggered, this, &frmBook::mn_AttrOrdner_Click);
    connect(mn_OpenAllBkm, &QAction::triggered, this, &frmBook::mn_OpenAllBkm_Click);
    connect(mn_OpenBkm, &QAction::triggered, this, &frmBook::mn_OpenBkm_Click);
    connect(mn_Hinzufuegen, &QAction::triggered, this, &frmBook::mn_Hinzufuegen_Click);
    connect(mn_Loeschen, &QAction::triggered, this, &frmBook::mn_Loeschen_Click);
    connect(mn_Eigenschaften, &QAction::triggered, this, &frmBook::mn_Eigenschaften_Click);
    using Fmt = ExportCommands::Format;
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

    connect(mn_Modify, &QMenu::aboutToShow, this, [this] {
        updateFolderMenu();
        updateBookmarkMenu();
    });
    connect(mn_Ordner, &QMenu::aboutToShow, this, &frmBook::updateFolderMenu);
    connect(mn_Bookmark, &QMenu::aboutToShow, this, &frmBook::updateBookmarkMenu);
}

void frmBook::Form_Load()
{
    m_frame.setArchiveOpen(true);
    m_tree->setFrameShadow(QFrame::Sunken);
    m_tree->update();
    mn_Laden_Click();
}

QMessageBox::StandardButton frmBook::message(QMessageBox::Icon icon, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return m_frame.message(this, icon, text, buttons, defaultButton);
}

// ---------------------------------------------------------------- keys and lookups

bool frmBook::GetLAndR_Indx(const QTreeWidgetItem* node, qint32& L, qint16& R)
{
    const QString k = ArchiveTree::key(node);
    const qsizetype p = k.indexOf(u'@');
    if (p < 0)
        return false;
    const QStringView left = QStringView(k).left(p);
    const QStringView right = QStringView(k).mid(p + 1);
    bool ok = plainDecimal(left);
    const qint32 l = ok ? left.toInt(&ok) : 0;
    if (!ok)
        return false;
    if (right.isEmpty()) {
        L = l;
        return true;
    }
    ok = plainDecimal(right);
    const qint16 r = ok ? right.toShort(&ok) : 0;
    if (!ok)
        return false;
    L = l;
    R = r;
    return true;
}

qint32 frmBook::GetDirIdx(const ThemaCollection* col, qint32 nr)
{
    if (!col)
        return 0;
    qint32 pos = 1;
    for (const auto& t : *col) {
        if (t->Nr() == nr)
            return pos;
        ++pos;
    }
    return 0;
}

qint16 frmBook::GetBookmarkIdx(const BookmarkCollection* col, qint16 nr)
{
    if (!col)
        return 0;
    qint32 pos = 1;
    for (const auto& b : *col) {
        if (b->Nr() == nr)
            return qint16(pos);
        ++pos;
    }
    return 0;
}

std::shared_ptr<Thema> frmBook::folderOf(const QTreeWidgetItem* node) const
{
    qint32 L = 0;
    qint16 R = 0;
    if (!node || !GetLAndR_Indx(node, L, R))
        return nullptr;
    const auto col = m_book->colThema();
    return col ? col->Item(GetDirIdx(col.get(), L)) : nullptr;
}

std::shared_ptr<Bookmark> frmBook::bookmarkOf(const QTreeWidgetItem* node) const
{
    qint32 L = 0;
    qint16 R = 0;
    if (!node || !GetLAndR_Indx(node, L, R))
        return nullptr;
    const auto folders = m_book->colThema();
    const auto thema = folders ? folders->Item(GetDirIdx(folders.get(), L)) : nullptr;
    const auto col = thema ? thema->colBookmark() : nullptr;
    return col ? col->Item(GetBookmarkIdx(col.get(), R)) : nullptr;
}

// ---------------------------------------------------------------- load, save, close

void frmBook::mn_Laden_Click()
{
    m_hoverNode = nullptr;
    const WaitCursor wait;
    m_tree->Clear();
    QTreeWidgetItem* root = m_tree->addChild(nullptr, u"0@"_s, TagRoot, TagRoot);
    ArchiveTree::setTag(root, TagRoot);
    root->setExpanded(true);

    const LoadResult loaded = m_book->LoadAllThema();
    if (!loaded.result) {
        // The Book now refuses to save, so nothing of the files is replaced or deleted.
        m_book->forgetLoaded();
        message(QMessageBox::Warning, u"Das Archiv konnte nicht geladen werden:\n"_s + loaded.result.error,
                QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (!loaded.found) {
        const LoadResult init = m_book->InitArchive(); // loads the default archive it wrote
        if (!init.result || !init.found) {
            // What is on disk held no folder, so an archive started now loses nothing.
            m_book->setColThema(nullptr);
            m_book->setIsEdit(false);
            message(QMessageBox::Warning,
                    u"Das Standardarchiv konnte nicht angelegt werden:\n"_s +
                        (init.result ? u"Es wurde gespeichert, aber nicht wieder gefunden."_s
                                     : init.result.error),
                    QMessageBox::Ok, QMessageBox::Ok);
            return;
        }
    }

    // A folder whose file cannot be read is shown without bookmarks; it keeps its file
    // (Thema::isUnread) and the other folders load as usual.
    QStringList unread;
    QList<QTreeWidgetItem*> folders;
    const QString appPath = m_book->AppPath();
    folders.reserve(m_book->colThema()->Count());
    for (const auto& t : *m_book->colThema()) {
        if (const FileResult r = t->LoadBookmarks(appPath); !r)
            unread << u"Ordner \u201E"_s + t->DirName() + u"\u201C: "_s + r.error;
        // Built while the folder's file bytes, which the titles come from, are fresh
        // in the cache.
        const QString prefix = folderKey(t->Nr());
        QTreeWidgetItem* dir = m_tree->makeNode(prefix, t->DirName(), TagDir);
        if (!dir)
            continue; // a number twice: appendChildren below refuses the whole set
        ArchiveTree::setTag(dir, TagDir);
        m_tree->setLabelEditable(dir, true);
        if (const auto bookmarks = t->colBookmark()) {
            QList<QTreeWidgetItem*> children;
            children.reserve(bookmarks->Count());
            for (const auto& b : *bookmarks) {
                QTreeWidgetItem* n = m_tree->makeNode(numberedKey(prefix, b->Nr()), b->Titel(), TagUrl);
                if (!n)
                    continue;
                ArchiveTree::setTag(n, TagUrl);
                children << n;
            }
            dir->addChildren(children);
        }
        folders << dir;
    }
    if (!m_tree->appendChildren(root, folders)) {
        qDeleteAll(folders);
        // The tree shows the root only: the model must not be saved over the files.
        m_book->forgetLoaded();
        message(
            QMessageBox::Warning,
            u"Das Archiv konnte nicht geladen werden:\nEs enthält doppelte Ordner- oder Bookmarknummern."_s,
            QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (!unread.isEmpty())
        message(
            QMessageBox::Warning,
            u"Das Archiv konnte nicht vollständig geladen werden:\n"_s + unread.join(u'\n') +
                u"\nDie betroffenen Ordner erscheinen ohne ihre Bookmarks; ihre Dateien bleiben unverändert."_s,
            QMessageBox::Ok, QMessageBox::Ok);
}

bool frmBook::IsArchiveEdit() const
{
    return m_book->anyEdit();
}

bool frmBook::SaveArchive()
{
    FileResult r;
    {
        const WaitCursor wait;
        if (m_book->anyEdit())
            r = m_book->SaveAllThema();
    }
    if (!r) {
        message(QMessageBox::Warning, u"Das Archiv konnte nicht gespeichert werden:\n"_s + r.error,
                QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    return true;
}

void frmBook::mn_Speichern_Click()
{
    // A failed save keeps what is in memory: loading now would throw the changes away.
    if (SaveArchive())
        mn_Laden_Click();
}

void frmBook::mn_Schliessen_Click()
{
    close();
}

void frmBook::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (IsArchiveEdit()) {
        bool saved = true;
        {
            // The question and a failed save's message under one lock.
            const FrameLock lock(m_frame);
            const auto answer = message(QMessageBox::Question, u"Änderungen am Archiv speichern ?"_s,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (answer == QMessageBox::Yes)
                saved = SaveArchive();
        }
        if (!saved) {
            // Stay open, so the user can try again or export.
            event->ignore();
            return;
        }
    }
    m_unloaded = true;
    m_frame.setArchiveOpen(false);
    event->accept();
}

// ---------------------------------------------------------------- menus

void frmBook::updateFolderMenu()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node) {
        if (m_tree->nodeCount() == 0)
            mn_AddOrdner->setEnabled(false);
        mn_DelOrdner->setEnabled(false);
        mn_AttrOrdner->setEnabled(false);
        return;
    }
    const QString t = ArchiveTree::tag(node);
    if (t == TagRoot) {
        mn_AddOrdner->setEnabled(true);
        mn_DelOrdner->setEnabled(false);
        mn_AttrOrdner->setEnabled(false);
        mn_exportdetail->menuAction()->setEnabled(false);
    } else if (t == TagDir) {
        mn_AddOrdner->setEnabled(true);
        mn_DelOrdner->setEnabled(true);
        mn_AttrOrdner->setEnabled(true);
        mn_exportdetail->menuAction()->setEnabled(node->childCount() > 0);
    } else if (t == TagUrl) {
        mn_AddOrdner->setEnabled(false);
        mn_DelOrdner->setEnabled(false);
        mn_AttrOrdner->setEnabled(false);
        mn_exportdetail->menuAction()->setEnabled(false);
    }
}

void frmBook::updateBookmarkMenu()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    const QString t = ArchiveTree::tag(node);
    const bool folder = node && t == TagDir;
    const bool bookmark = node && t == TagUrl;
    if (node) {
        mn_OpenAllBkm->setEnabled(folder);
        mn_OpenBkm->setEnabled(bookmark);
    }
    mn_Hinzufuegen->setEnabled(folder || bookmark);
    mn_Loeschen->setEnabled(bookmark);
    mn_Eigenschaften->setEnabled(bookmark);
}

void frmBook::ShowContextMenu()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node)
        return;
    const QString t = ArchiveTree::tag(node);
    QAction* ordner = mn_Ordner->menuAction();
    QAction* bookmark = mn_Bookmark->menuAction();
    if (t == TagUrl) {
        bookmark->setVisible(true);
        ordner->setVisible(false);
        mn_tz5->setVisible(false);
        updateBookmarkMenu();
    } else if (t == TagDir) {
        ordner->setVisible(true);
        mn_tz5->setVisible(true);
        bookmark->setVisible(true);
        updateFolderMenu();
        updateBookmarkMenu();
    } else if (t == TagRoot) {
        ordner->setVisible(true);
        mn_tz5->setVisible(false);
        bookmark->setVisible(false);
        updateFolderMenu();
    }
    // The menu's own opening would run both rule sets again and undo the above.
    const QSignalBlocker block(mn_Modify);
    mn_Modify->exec(QCursor::pos());
    ordner->setVisible(true);
    mn_tz5->setVisible(true);
    bookmark->setVisible(true);
}

// ---------------------------------------------------------------- tree events

void frmBook::TreeView1_MouseDown(int button, int, int, int)
{
    m_lastButton = qint16(button);
    if (button == 2)
        ShowContextMenu();
}

void frmBook::TreeView1_MouseMove(int, int, int x, int y)
{
    QTreeWidgetItem* node = m_tree->hitTest(QPoint(x, y));
    if (node && node == m_hoverNode) {
        // Nothing has changed since this node was resolved (every change drops the memo).
        m_panel1->setText(m_hoverUrl);
        return;
    }
    m_hoverNode = nullptr;
    if (node && ArchiveTree::tag(node) == TagUrl) {
        const auto b = bookmarkOf(node);
        m_hoverNode = node;
        m_hoverUrl = b ? b->Url() : QString();
        m_panel1->setText(m_hoverUrl);
    } else {
        m_panel1->setText(QString());
    }
}

void frmBook::TreeView1_NodeClick(QTreeWidgetItem* node)
{
    const QString t = ArchiveTree::tag(node);
    if (t == TagDir) {
        m_panel1->setText(QString());
        if (m_lastButton != 1) {
            const QSignalBlocker block(mn_Modify);
            mn_Modify->exec(QCursor::pos());
        } else {
            const bool open = node->isExpanded();
            m_tree->setImage(node, open ? TagDir : u"OpenDir"_s);
            node->setExpanded(!open);
        }
    } else if (t == TagUrl) {
        const auto b = bookmarkOf(node);
        m_panel1->setText(b ? b->Url() : QString());
    }
}

void frmBook::TreeView1_Expand(QTreeWidgetItem* node)
{
    if (ArchiveTree::tag(node) == TagDir)
        m_tree->setImage(node, u"OpenDir"_s);
}

void frmBook::TreeView1_Collapse(QTreeWidgetItem* node)
{
    if (ArchiveTree::tag(node) == TagDir)
        m_tree->setImage(node, TagDir);
}

void frmBook::TreeView1_KeyPress(int keyAscii)
{
    if (keyAscii == 27)
        close();
}

// ---------------------------------------------------------------- folders

bool frmBook::IsDirNameFree(const QString& name) const
{
    for (QTreeWidgetItem* n : m_tree->nodes()) {
        if (n->text(0) == name)
            return false;
    }
    return true;
}

QString frmBook::GetNewDirName() const
{
    QString candidate = u"Neuer Ordner"_s;
    // Every node holds one name at most, so a free one turns up within nodeCount() + 1 tries.
    for (int n = 1; !IsDirNameFree(candidate); ++n)
        candidate = u"Neuer Ordner ("_s + QString::number(n) + u')';
    return candidate;
}

QTreeWidgetItem* frmBook::addFolderNode(QTreeWidgetItem* anchor, const QString& name, qint32 nr)
{
    const QString key = folderKey(nr);
    QTreeWidgetItem* node = nullptr;
    if (ArchiveTree::tag(anchor) == TagRoot) {
        node = anchor->childCount() > 0 ? m_tree->addPrevious(anchor->child(0), key, name, TagDir)
                                        : m_tree->addChild(anchor, key, name, TagDir);
    } else {
        node = m_tree->addNext(anchor, key, name, TagDir);
    }
    if (node) {
        ArchiveTree::setTag(node, TagDir);
        m_tree->setLabelEditable(node, true);
    }
    return node;
}

bool frmBook::AddDirToArchive(const QString& name)
{
    m_hoverNode = nullptr;
    QTreeWidgetItem* anchor = m_tree->selectedNode();
    if (!anchor)
        anchor = m_tree->nodeAt(1);
    if (!anchor)
        return false;
    const QString t = ArchiveTree::tag(anchor);
    qint32 after = 0; // for a folder anchor: its position in colThema
    if (t == TagDir) {
        after = GetDirIdx(m_book->colThema().get(), [&] {
            qint32 L = 0;
            qint16 R = 0;
            GetLAndR_Indx(anchor, L, R);
            return L;
        }());
        if (after == 0)
            return false;
    } else if (t != TagRoot) {
        return false; // folders are not placed after bookmarks
    }
    if (m_book->isUnread()) {
        // A save would replace an index that could not be read.
        message(
            QMessageBox::Warning,
            u"Solange das Archiv nicht geladen werden konnte, können keine Ordner hinzugefügt werden, damit seine Dateien erhalten bleiben. Laden Sie es neu (\u201EArchiv\u201C, \u201ELaden\u201C), sobald es lesbar ist."_s,
            QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }

    // Folder numbers are 16-bit: as many folders as there are numbers fill the archive.
    if (m_book->newFolderNr(1) == 0) {
        message(
            QMessageBox::Warning,
            u"Das Archiv enthält zu viele Ordner; es kann keinen weiteren aufnehmen.\nLöschen Sie Ordner, die Sie nicht mehr brauchen, um neue anzulegen."_s,
            QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    const KeyResult k = m_book->GetNewKey();
    if (!k) {
        message(QMessageBox::Warning, k.error, QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    const qint32 nr = m_book->newFolderNr(k.key);
    if (nr == 0 || m_tree->nodeByKey(folderKey(nr)))
        return false;

    auto thema = std::make_shared<Thema>();
    thema->setNr(nr);
    thema->setFileName(QString::number(k.key) + u".bkm"_s);
    thema->setDirName(name);
    thema->setSequenz(k.key);
    auto col = m_book->colThema();
    if (!col) {
        col = std::make_shared<ThemaCollection>();
        m_book->setColThema(col);
    }
    col->Insert(t == TagRoot ? 1 : after + 1, thema);

    QTreeWidgetItem* node = addFolderNode(anchor, name, nr);
    m_book->setIsEdit(true);
    m_tree->setSelectedNode(node);
    m_tree->StartLabelEdit();
    return true;
}

void frmBook::UpdateDir(Thema& thema, const QString& name)
{
    m_hoverNode = nullptr;
    thema.setDirName(name);
    thema.setIsEdit(true);
    if (QTreeWidgetItem* node = m_tree->selectedNode())
        node->setText(0, name);
}

void frmBook::TreeView1_AfterLabelEdit(LabelEditEnd* edit)
{
    QTreeWidgetItem* node = edit->node;
    if (ArchiveTree::tag(node) != TagDir) {
        edit->cancel = true; // only folders are renamed here; bookmarks through their dialog
        return;
    }
    const QString old = node->text(0);
    const FrameLock lock(m_frame); // the whole end of the edit, its messages included
    const QString name = edit->newText.trimmed();
    edit->newText = name;
    if (name != old && !name.isEmpty()) {
        if (!IsDirNameFree(name)) {
            edit->cancel = true;
            message(QMessageBox::Warning,
                    u"Der Ordner mit dem Namen '"_s + name + u"' existiert schon !"_s + QChar(10) +
                        u"Bitte wählen Sie einen anderen Namen."_s,
                    QMessageBox::Ok, QMessageBox::Ok);
            m_tree->setSelectedNode(node);
            m_tree->StartLabelEdit();
        } else if (const auto thema = folderOf(node)) {
            m_tree->setSelectedNode(node);
            node->setText(0, name);
            UpdateDir(*thema, name);
            m_book->setIsEdit(true);
        } else {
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
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (node && ArchiveTree::tag(node) == TagDir)
        m_tree->StartLabelEdit();
}

void frmBook::mn_DelOrdner_Click()
{
    m_hoverNode = nullptr;
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node || ArchiveTree::tag(node) != TagDir)
        return;
    qint32 L = 0;
    qint16 R = 0;
    if (!GetLAndR_Indx(node, L, R))
        return;
    const qint32 pos = GetDirIdx(m_book->colThema().get(), L);
    const auto thema = m_book->colThema() ? m_book->colThema()->Item(pos) : nullptr;
    if (!thema)
        return;
    const auto bookmarks = thema->colBookmark();
    // A folder whose file could not be read may hold any number of bookmarks.
    if ((bookmarks && bookmarks->Count() > 0) || thema->isUnread()) {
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
    m_hoverNode = nullptr;
    QTreeWidgetItem* node = m_tree->selectedNode();
    const QString t = ArchiveTree::tag(node);
    if (!node || (t != TagDir && t != TagUrl))
        return false; // the root belongs to no folder
    qint32 L = 0;
    qint16 R = 0;
    if (!GetLAndR_Indx(node, L, R))
        return false;
    const auto thema = folderOf(node);
    if (!thema)
        return false;
    qint16 after = 0;
    if (t == TagUrl) {
        after = GetBookmarkIdx(thema->colBookmark().get(), R);
        if (after == 0)
            return false;
    }
    if (thema->isUnread()) {
        // Saving would replace the bookmarks in its file with the new one alone.
        message(
            QMessageBox::Warning,
            u"Der Ordner \u201E"_s + thema->DirName() +
                u"\u201C konnte nicht geladen werden; damit seine Datei erhalten bleibt, können keine Bookmarks hinzugefügt werden. Laden Sie das Archiv neu, sobald die Datei lesbar ist."_s,
            QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }

    const KeyResult k = thema->GetNewKey();
    if (!k) {
        // Saving loads the archive again, which numbers the bookmarks 1, 2, 3 … afresh;
        // a folder holding as many bookmarks as there are numbers is full.
        const bool full = thema->colBookmark() && thema->colBookmark()->Count() >= archivefiles::MaxRecords;
        message(
            QMessageBox::Warning,
            u"Der Ordner enthält zu viele Bookmarks; er kann keine weiteren aufnehmen.\n"_s +
                (full
                     ? u"Löschen Sie Bookmarks, die Sie nicht mehr brauchen, oder legen Sie einen neuen Ordner an."_s
                     : u"Bitte speichern Sie das Archiv (\u201EArchiv\u201C, \u201ESpeichern\u201C); dabei wird es neu geladen und die Nummern werden neu vergeben."_s),
            QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    const QString key = bookmarkKey(L, k.key);
    if (m_tree->nodeByKey(key))
        return false;

    auto b = std::make_shared<Bookmark>();
    b->setTitel(titel);
    b->setUrl(url);
    b->setInfo(info);
    b->setNr(qint16(k.key));
    auto col = thema->colBookmark();
    if (!col) {
        col = std::make_shared<BookmarkCollection>();
        thema->setColBookmark(col);
    }
    col->Insert(t == TagDir ? 1 : after + 1, b);

    QTreeWidgetItem* added = nullptr;
    if (t == TagDir)
        added = node->childCount() > 0 ? m_tree->addPrevious(node->child(0), key, titel, TagUrl)
                                       : m_tree->addChild(node, key, titel, TagUrl);
    else
        added = m_tree->addNext(node, key, titel, TagUrl);
    ArchiveTree::setTag(added, TagUrl);

    m_book->setIsEdit(true);
    thema->setIsEdit(true);
    return true;
}

void frmBook::UpdateBookmark(Bookmark& bookmark, const QString& titel, const QString& url,
                             const QString& info)
{
    m_hoverNode = nullptr;
    bookmark.setTitel(titel);
    bookmark.setUrl(url);
    bookmark.setInfo(info);
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (node)
        node->setText(0, titel);
    if (const auto thema = folderOf(node))
        thema->setIsEdit(true);
    m_book->setIsEdit(true);
}

void frmBook::mn_Loeschen_Click()
{
    m_hoverNode = nullptr;
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node || ArchiveTree::tag(node) != TagUrl)
        return;
    qint32 L = 0;
    qint16 R = 0;
    if (!GetLAndR_Indx(node, L, R))
        return;
    const auto thema = folderOf(node);
    if (!thema)
        return;
    m_tree->removeByKey(ArchiveTree::key(node));
    // DeleteBookmark: the first bookmark with that number leaves the collection.
    if (const auto col = thema->colBookmark()) {
        if (const qint16 pos = GetBookmarkIdx(col.get(), R))
            col->Remove(pos);
    }
    thema->setIsEdit(true);
    m_book->setIsEdit(true);
}

void frmBook::mn_Eigenschaften_Click()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node || ArchiveTree::tag(node) != TagUrl)
        return;
    const FrameLock lock(m_frame); // for as long as the dialog is open
    frmBMProperty dialog(*this);
    dialog.IsNew = false;
    dialog.Form_Load();
    dialog.exec();
}

void frmBook::mn_Hinzufuegen_Click()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    const QString t = ArchiveTree::tag(node);
    if (!node || (t != TagDir && t != TagUrl))
        return;
    const FrameLock lock(m_frame); // for as long as the dialog is open
    frmBMProperty dialog(*this);
    dialog.IsNew = true;
    dialog.Form_Load();
    dialog.exec();
}

// ---------------------------------------------------------------- drops and opening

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
    if (node->text(0) != TagRoot) {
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
    QString s = address;
    QString title;
    if (const HistoryItem* h = m_frame.colHistory().find(s)) {
        title = h->Title();
    } else {
        s = s.trimmed();
        if (s.endsWith(u'/') || s.endsWith(u'\\'))
            s.chop(1);
        title = s;
        const qsizetype first = s.indexOf(u'/');
        if (first >= 0 && first != s.size() - 1)
            title = s.mid(s.lastIndexOf(u'/') + 1);
    }
    const qsizetype firstBack = s.indexOf(u'\\');
    if (firstBack >= 0 && firstBack != s.size() - 1)
        title = s.mid(s.lastIndexOf(u'\\') + 1);
    return title;
}

void frmBook::OpenBookmark()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node || ArchiveTree::tag(node) != TagUrl)
        return;
    if (const auto b = bookmarkOf(node))
        m_frame.VisitUrl(b->Url());
}

void frmBook::OpenAll()
{
    QTreeWidgetItem* node = m_tree->selectedNode();
    if (!node || ArchiveTree::tag(node) != TagDir)
        return;
    const auto thema = folderOf(node);
    const auto col = thema ? thema->colBookmark() : nullptr;
    if (!col)
        return;
    QStringList urls;
    for (const auto& b : *col)
        urls << b->Url();
    for (const QString& u : urls)
        m_frame.VisitUrl(u);
}
