// The archive window itself: building it, the one instance per frame, resolving nodes
// to the model, and the load, save and close commands.

#include "archive/frmbook.h"

#include "archive/archivetree.h"
#include "archive/exportcommands.h"
#include "core/twips.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "frame/waitcursor.h"
#include "settings/windowsizes.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace archivenode;

frmBook::frmBook(Frame& frame) : QMainWindow(frame.widget(), Qt::Window), m_frame(frame)
{
    setObjectName(u"frmBook"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Bookmark Archiv"_s);
    setWindowIcon(frame.app().AppIcon);
    m_book = std::make_unique<Book>(frame.app().AppPath);
    m_export = std::make_unique<ExportCommands>(frame, this);

    QStyle* st = style();
    m_images.insert(tagOf(NodeKind::Folder), st->standardIcon(QStyle::SP_DirClosedIcon));
    m_images.insert(u"OpenDir"_s, st->standardIcon(QStyle::SP_DirOpenIcon));
    m_images.insert(tagOf(NodeKind::Bookmark), st->standardIcon(QStyle::SP_FileLinkIcon));
    m_images.insert(tagOf(NodeKind::Root), st->standardIcon(QStyle::SP_DriveHDIcon));
    m_images.insert(deadImage(), deadIcon(m_images.value(tagOf(NodeKind::Bookmark))));

    m_tree = new ArchiveTree(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setAccessibleName(u"Archiv"_s);
    m_tree->setImageList(m_images);
    QWidget* client = buildSearch();
    setCentralWidget(client);
    m_hover.watch(*m_tree, *m_book, [this](const QTreeWidgetItem* node) {
        return kindOf(node) == NodeKind::Bookmark ? bookmarkOf(node) : nullptr;
    });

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
    connect(m_tree, &ArchiveTree::KeyDown, this, &frmBook::TreeView1_KeyDown);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &frmBook::TreeView1_SelectionChanged);
    connect(m_tree, &ArchiveTree::DblClick, this, &frmBook::OpenBookmark);
    connect(m_tree, &ArchiveTree::AfterLabelEdit, this, &frmBook::TreeView1_AfterLabelEdit);
    connect(m_tree, &ArchiveTree::OLEDragOver, this, &frmBook::TreeView1_OLEDragOver);
    connect(m_tree, &ArchiveTree::OLEDragDrop, this, &frmBook::TreeView1_OLEDragDrop);

    // The design's client area, 2880 x 3150 twips, below the menu bar.
    const qreal dpi = frame.widget()->logicalDpiX();
    // The search row comes on top, so that the tree keeps that size.
    const int searchRow = client->sizeHint().height() - m_tree->sizeHint().height();
    // Wide enough for the menu bar's entries and the caption in the font of the day: the
    // design's width holds neither at a large one. The caption shares its bar with the
    // icon and three buttons, each about as wide as the bar is high.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int caption =
        fontMetrics().horizontalAdvance(windowTitle()) + 5 * qMax(titleBar, fontMetrics().height());
    const int menus = menuBar()->sizeHint().width();
    // And for the search row, its field at its natural width beside the count.
    const int search = client->layout()->itemAt(0)->sizeHint().width();
    resize(QSize(std::max({twips::toPixels(2880, dpi), caption, menus, search}),
                 twips::toPixels(3150, dpi) + menuBar()->sizeHint().height() + qMax(0, searchRow))
               .expandedTo(minimumSizeHint()));
    m_tree->setFocus();

    Form_Load();
}

frmBook::~frmBook()
{
    // QWidget's destructor still closes an open label editor, and the tree would
    // report that edit to this window after its own members are gone.
    m_tree->disconnect(this);
    m_search->disconnect(this);
    m_search->removeEventFilter(this);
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
    const qreal dpi = owner->logicalDpiX();
    // The size the user last gave the window; its place is always taken from the frame.
    if (const auto size = WindowSizes::load(frame.app().AppPath).archive) {
        QSize px(twips::toPixels(size->width(), dpi), twips::toPixels(size->height(), dpi));
        if (const QScreen* screen = owner->screen())
            px = px.boundedTo(screen->availableSize());
        w->resize(px.expandedTo(w->minimumSizeHint()));
    }
    w->m_openedSize = w->size();
    const int off = twips::toPixels(650, dpi);
    w->move(owner->frameGeometry().topLeft() + QPoint(off, off));
    w->show();
    return w;
}

bool frmBook::closeFor(Frame& frame)
{
    frmBook* w = instanceFor(frame);
    return !w || w->close();
}

bool frmBook::saveForSystemEnd(Frame& frame)
{
    // Not through close(): a window whose closing question is open is closing already,
    // and a second close() would return at once without saving.
    frmBook* w = instanceFor(frame);
    return !w || w->m_unloaded || !w->IsArchiveEdit() || w->SaveArchive();
}

bool frmBook::askForLogout(Frame& frame)
{
    frmBook* w = instanceFor(frame);
    if (!w || w->m_unloaded || !w->IsArchiveEdit())
        return true;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    bool saved = true;
    {
        const FrameLock lock(frame);
        answer = w->message(QMessageBox::Question, u"Änderungen am Archiv speichern ?"_s,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            saved = w->SaveArchive();
    }
    if (answer == QMessageBox::Cancel || !saved)
        return false;
    if (answer == QMessageBox::No) {
        // Asked once: the window closes without asking again.
        w->m_unloaded = true;
        w->m_frame.setArchiveOpen(false);
        w->close();
    }
    return true;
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

// ---------------------------------------------------------------- resolving nodes

bool frmBook::GetLAndR_Indx(const QTreeWidgetItem* node, qint32& L, qint16& R)
{
    return splitKey(ArchiveTree::key(node), L, R);
}

NodeKind frmBook::kindOf(const QTreeWidgetItem* node)
{
    return node ? kindOfTag(ArchiveTree::tag(node)) : NodeKind::None;
}

int frmBook::folderPosition(const QTreeWidgetItem* node) const
{
    qint32 L = 0;
    qint16 R = 0;
    if (!node || !GetLAndR_Indx(node, L, R))
        return 0;
    return GetDirIdx(m_book->colThema().get(), L);
}

std::shared_ptr<Thema> frmBook::folderOf(const QTreeWidgetItem* node) const
{
    const auto col = m_book->colThema();
    return col ? col->Item(folderPosition(node)) : nullptr;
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
    // A search's nodes go with the old tree; the new tree is searched afresh.
    m_searching = false;
    m_appliedValid = false;
    loadArchive();
    if (!m_search->text().isEmpty())
        applySearch();
}

void frmBook::loadArchive()
{
    const WaitCursor wait;
    // The check window's rows name the bookmarks this replaces.
    const auto tell = qScopeGuard([this] { tellLinkCheck(); });
    m_tree->Clear();
    const QString& rootTag = tagOf(NodeKind::Root);
    QTreeWidgetItem* root = m_tree->addChild(nullptr, rootKey(), rootText(), rootTag);
    ArchiveTree::setTag(root, rootTag);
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
        QTreeWidgetItem* dir = makeFolderNode(*t);
        if (!dir)
            continue; // a number twice: appendChildren below refuses the whole set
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

QTreeWidgetItem* frmBook::makeFolderNode(const Thema& thema) const
{
    const QString& dirTag = tagOf(NodeKind::Folder);
    const QString& urlTag = tagOf(NodeKind::Bookmark);
    const QString prefix = folderKey(thema.Nr());
    QTreeWidgetItem* dir = m_tree->makeNode(prefix, thema.DirName(), dirTag);
    if (!dir)
        return nullptr;
    ArchiveTree::setTag(dir, dirTag);
    m_tree->setLabelEditable(dir, true);
    if (const auto bookmarks = thema.colBookmark()) {
        const DeadMarks& dead = deadMarks();
        QList<QTreeWidgetItem*> children;
        children.reserve(bookmarks->Count());
        for (const auto& b : *bookmarks) {
            const auto reason = dead.isEmpty() ? dead.cend() : dead.constFind({thema.Sequenz(), b->Url()});
            QTreeWidgetItem* n = m_tree->makeNode(numberedKey(prefix, b->Nr()), b->Titel(),
                                                  reason != dead.cend() ? deadImage() : urlTag);
            if (!n)
                continue;
            if (reason != dead.cend())
                n->setToolTip(0, *reason);
            ArchiveTree::setTag(n, urlTag);
            children << n;
        }
        dir->addChildren(children);
    }
    return dir;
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
    saveSize();
}

void frmBook::saveSize()
{
    const QSize size = isMaximized() || isMinimized() ? normalGeometry().size() : this->size();
    if (size == m_openedSize || !size.isValid())
        return; // the user gave it no size of their own
    const qreal dpi = m_frame.widget()->logicalDpiX();
    const QString appPath = m_frame.app().AppPath;
    WindowSizes sizes = WindowSizes::load(appPath);
    sizes.archive =
        QSize(twips::fromPixelsWide(size.width(), dpi), twips::fromPixelsWide(size.height(), dpi));
    if (const FileResult r = sizes.save(appPath); !r)
        message(QMessageBox::Warning, u"Die Fenstergröße konnte nicht gespeichert werden:\n"_s + r.error,
                QMessageBox::Ok, QMessageBox::Ok);
}
