// The frame's menu bar and its context menu, each built from one table, and what keeps
// them up to date: the window menu, its window list, the enabling and check marks.

#include "app/mdiform1.h"

#include "app/sessionkeeper.h"
#include "browser/frmbrowser.h"
#include "core/sitesettings.h"
#include "core/textutil.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {

using Handler = void (MDIForm1::*)();

enum Flag : unsigned {
    Checkable = 1,           // a check mark, at first off
    Checked = 2 | Checkable, // a check mark, at first on
    Disabled = 4,            // until the window menu's update enables it
    NeedsWindow = 8,         // enabled only while a browser window is open
    Hidden = 16,             // shown by the code when there is something below it
};

enum class Kind { Menu, Item, Separator, End };

// A row of the menu bar's tree. A menu's rows follow it up to its End; its handler
// runs before it opens. An item's handler is its command; an item with keys is also
// the frame's own action, so its keys work wherever the focus is in the frame.
struct MenuRow
{
    Kind kind;
    QString name; // the objectName
    QString caption = {};
    Handler handler = nullptr;
    unsigned flags = 0;
    QList<QKeySequence> keys = {};
};

// A row of the context menu's tree: its twin in the menu bar gives it the caption
// (without the mnemonic), the first check mark and enabling, and the command. A
// submenu's handler runs before it opens.
struct TwinRow
{
    Kind kind;
    QString name;
    QString twin = {};
    Handler handler = nullptr;
};

// The tables are laid out by hand, a submenu's rows indented.
// clang-format off
const QList<MenuRow>& menuBarRows()
{
    using K = Kind;
    using F = MDIForm1;
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    static const QList<MenuRow> rows = {
        {K::Menu,      u"mn_Datei"_s,           u"&Datei"_s},
        {K::Item,        u"mn_Browser"_s,         u"&Neuer Browser"_s,                      &F::mn_Browser_Click,         0, {Qt::Key_F12}},
        {K::Item,        u"mn_LetzteSitzung"_s,   u"&Letzte Sitzung wiederherstellen"_s,    &F::mn_LetzteSitzung_Click,   Disabled},
        {K::Item,        u"mn_Einstellungen"_s,   u"Browser &Einstellungen..."_s,           &F::mn_Einstellungen_Click},
        {K::Item,        u"mn_IEProp"_s,          u"&Microsoft Internet Eigenschaften..."_s, &F::mn_IEProp_Click},
        {K::Item,        u"mn_Drucken"_s,         u"&Drucken..."_s,                         &F::mn_Drucken_Click,         0, {ctrl(Qt::Key_P)}},
        {K::Separator,   u"mn_t1"_s},
        {K::Item,        u"mn_Exit"_s,            u"&Beenden"_s,                            &F::mn_Exit_Click},
        {K::End,       {}},
        {K::Menu,      u"mn_Anzeige"_s,         u"E&xtras"_s,                             &F::mn_Anzeige_Click},
        {K::Item,        u"mn_Bookmarks"_s,       u"&Bookmark Archiv"_s,                    &F::mn_Bookmarks_Click},
        {K::Item,        u"mn_Historie"_s,        u"&Historie"_s,                           &F::mn_Historie_Click},
        {K::Item,        u"mn_Toggle"_s,          u"&Status-Zeile"_s,                       &F::mn_Toggle_Click,          Checked},
        {K::Separator,   u"mn_t5"_s},
        {K::Item,        u"mn_Email"_s,           u"&E-Mail Anwendung"_s,                   &F::mn_Email_Click},
        {K::Separator,   u"mn_tSuchen"_s},
        // S is "&Status-Zeile"'s: two items on one letter only take turns in the highlight.
        {K::Item,        u"mn_Suchen"_s,          u"S&uchen auf der Seite..."_s,            &F::mn_Suchen_Click,          0, {ctrl(Qt::Key_F)}},
        {K::Separator,   u"mn_tZoom"_s},
        {K::Item,        u"mn_Vergroessern"_s,    u"Ver&größern"_s,                         &F::mn_Vergroessern_Click,    0, {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)}},
        {K::Item,        u"mn_Verkleinern"_s,     u"Ver&kleinern"_s,                        &F::mn_Verkleinern_Click,     0, {ctrl(Qt::Key_Minus)}},
        {K::Item,        u"mn_Originalgroesse"_s, u"&Originalgröße"_s,                      &F::mn_Originalgroesse_Click, 0, {ctrl(Qt::Key_0)}},
        {K::End,       {}},
        {K::Menu,      u"mn_Fenster"_s,         u"&Fenster"_s,                            &F::mn_Fenster_Click},
        {K::Item,        u"mn_Untereinander"_s,   u"&Untereinander"_s,                      &F::mn_Untereinander_Click,   Checkable | Disabled | NeedsWindow},
        {K::Item,        u"mn_Nebeneinander"_s,   u"&Nebeneinander"_s,                      &F::mn_Nebeneinander_Click,   Checkable | Disabled | NeedsWindow},
        {K::Item,        u"mn_Kaskadiert"_s,      u"&Kaskadiert"_s,                         &F::mn_Kaskadiert_Click,      Checkable | Disabled | NeedsWindow},
        // A view, not an arrangement: it stays chosen with no window open.
        {K::Item,        u"mn_Registerkarten"_s,  u"&Registerkarten"_s,                     &F::mn_Registerkarten_Click,  Checkable},
        {K::Separator,   u"mn_t2"_s},
        {K::Menu,        u"mn_Aktives"_s,         u"&Aktives Fenster"_s,                    nullptr,                      Disabled | NeedsWindow},
        {K::Item,          u"mn_adresszeile"_s,     u"&Adresszeile"_s,                      &F::mn_adresszeile_Click,     Checked},
        {K::Item,          u"mn_toolbar"_s,         u"&Toolbar"_s,                          &F::mn_toolbar_Click,         Checked},
        {K::Separator,     u"mn_t6"_s},
        {K::Item,          u"mn_Aktivschließen"_s,  u"Schließen"_s,                         &F::mn_Aktivschließen_Click,  NeedsWindow, {ctrl(Qt::Key_F12)}},
        {K::End,         {}},
        {K::Item,        u"mn_Alleschließen"_s,   u"Alle &schließen"_s,                     &F::mn_Alleschließen_Click,   Disabled | NeedsWindow},
        // The numbered window list follows (rebuildWindowList).
        {K::Separator,   u"WindowListSeparator"_s, {},                                      nullptr,                      Hidden},
        {K::End,       {}},
        {K::Menu,      u"mn_Info"_s,            u"&?"_s},
        // Start-up puts the application title into the caption.
        {K::Item,        u"mn_Tamarex"_s,         u"&Info über "_s,                         &F::mn_Tamarex_Click},
        {K::Separator,   u"mn_t4"_s},
        {K::Item,        u"mn_Velkona"_s,         sitesettings::makerSiteUrl(),             &F::mn_Velkona_Click},
        {K::End,       {}},
    };
    return rows;
}

const QList<TwinRow>& contextMenuRows()
{
    using K = Kind;
    static const QList<TwinRow> rows = {
        {K::Item,      u"mn_ctxtBrowser"_s,          u"mn_Browser"_s},
        {K::Item,      u"mn_ctxtEinstell"_s,         u"mn_Einstellungen"_s},
        {K::Item,      u"mn_ctxtIEProp"_s,           u"mn_IEProp"_s},
        {K::Separator, u"mn_ctxt_3"_s},
        {K::Item,      u"mn_ctxtBookm"_s,            u"mn_Bookmarks"_s},
        {K::Item,      u"mn_ctxtHistorie"_s,         u"mn_Historie"_s},
        {K::Item,      u"mn_ctxtStatus"_s,           u"mn_Toggle"_s},
        {K::Separator, u"mn_ctxt_4"_s},
        {K::Item,      u"mn_ctxtEmail"_s,            u"mn_Email"_s},
        {K::Separator, u"mn_ctxt_1"_s},
        {K::Menu,      u"mn_ctxtFenster"_s,          u"mn_Fenster"_s, &MDIForm1::UpdateWindowMenu},
        {K::Item,        u"mn_ctxtUntereinander"_s,    u"mn_Untereinander"_s},
        {K::Item,        u"mn_ctxtNebeneinander"_s,    u"mn_Nebeneinander"_s},
        {K::Item,        u"mn_ctxtKaskadiert"_s,       u"mn_Kaskadiert"_s},
        {K::Separator,   u"mn_ctxt_1_1"_s},
        {K::Menu,        u"mn_ctxtAktives"_s,          u"mn_Aktives"_s},
        {K::Item,          u"mn_ctxtAdresszeile"_s,      u"mn_adresszeile"_s},
        {K::Item,          u"mn_ctxtToolbar"_s,          u"mn_toolbar"_s},
        {K::Separator,     u"mn_ctxt_1_2"_s},
        {K::Item,          u"mn_ctxtAktivschließen"_s,   u"mn_Aktivschließen"_s},
        {K::End,         {}},
        {K::Item,        u"mn_ctxtAlleschließen"_s,    u"mn_Alleschließen"_s},
        {K::End,       {}},
        {K::Separator, u"mn_ctxt_2"_s},
        {K::Item,      u"mn_ctxtExit"_s,             u"mn_Exit"_s},
    };
    return rows;
}
// clang-format on

const MenuRow* menuBarRow(const QString& name)
{
    for (const MenuRow& r : menuBarRows()) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

// The three arrangements of the window menu, each a check mark.
const QString Arrangements[] = {u"mn_Untereinander"_s, u"mn_Nebeneinander"_s, u"mn_Kaskadiert"_s};

} // namespace

void MDIForm1::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(u"MenuBar"_s);
    const auto run = [this](Handler h) { return [this, h] { (this->*h)(); }; };

    // What a row adds to the innermost open menu (or to the bar): a submenu, open
    // until its End, an item running `handler`, or a separator; null for an End.
    QList<QMenu*> open;
    const auto add = [&](Kind kind, const QString& name, const QString& caption,
                         Handler handler) -> QAction* {
        QAction* a = nullptr;
        switch (kind) {
        case Kind::Menu: {
            QMenu* m = open.isEmpty() ? bar->addMenu(caption) : open.last()->addMenu(caption);
            m->setObjectName(name);
            if (handler)
                connect(m, &QMenu::aboutToShow, this, run(handler));
            open << m;
            a = m->menuAction();
            break;
        }
        case Kind::Item:
            a = open.last()->addAction(caption);
            connect(a, &QAction::triggered, this, run(handler));
            break;
        case Kind::Separator:
            a = open.last()->addSeparator();
            break;
        case Kind::End:
            open.removeLast();
            return nullptr;
        }
        a->setObjectName(name);
        m_items.insert(name, a);
        return a;
    };

    for (const MenuRow& r : menuBarRows()) {
        QAction* a = add(r.kind, r.name, r.caption, r.handler);
        if (!a)
            continue;
        if (r.kind == Kind::Item) {
            a->setCheckable(r.flags & Checkable);
            a->setChecked((r.flags & Checked) == Checked);
            if (!r.keys.isEmpty()) {
                a->setShortcuts(r.keys);
                addAction(a);
            }
        }
        a->setEnabled(!(r.flags & Disabled));
        a->setVisible(!(r.flags & Hidden));
        if (r.flags & NeedsWindow)
            m_needWindow << a;
    }
    m_windowListSeparator = item(u"WindowListSeparator"_s);

    // Never in the menu bar: popped up on the empty MDI area.
    m_contextMenu = new QMenu(u"CtxtMenu"_s, this);
    m_contextMenu->setObjectName(u"mn_ctxt"_s);
    connect(m_contextMenu, &QMenu::aboutToShow, this, &MDIForm1::UpdateWindowMenu);
    open = {m_contextMenu};
    for (const TwinRow& r : contextMenuRows()) {
        QAction* main = r.twin.isEmpty() ? nullptr : item(r.twin);
        const QString caption = main ? QString(main->text()).remove(u'&') : QString();
        // An item runs its twin's handler itself, not its action: a context click
        // leaves the twin's own check mark alone.
        const Handler handler = r.kind == Kind::Item ? menuBarRow(r.twin)->handler : r.handler;
        QAction* a = add(r.kind, r.name, caption, handler);
        if (!a || !main)
            continue;
        if (r.kind == Kind::Item) {
            a->setCheckable(main->isCheckable());
            a->setChecked(main->isChecked());
        }
        a->setEnabled(main->isEnabled());
        m_twins.insert(main, a);
        if (m_needWindow.contains(main))
            m_needWindow << a;
    }
}

QAction* MDIForm1::item(const QString& name) const
{
    QAction* a = m_items.value(name);
    Q_ASSERT_X(a, "MDIForm1::item", qPrintable(name));
    return a;
}

QMenu* MDIForm1::menu(const QString& name) const
{
    return item(name)->menu();
}

void MDIForm1::setCheckedWithTwin(QAction* main, bool checked)
{
    main->setChecked(checked);
    if (QAction* twin = twinOf(main))
        twin->setChecked(checked);
}

// ---- Window menu ----------------------------------------------------------------

bool MDIForm1::browserWindowsPresent() const
{
    // The browser windows are counted themselves rather than inferred from all
    // windows of the program, so a loaded dialog can never pass for one.
    for (const auto& entry : m_colBrowser) {
        if (entry.second)
            return true;
    }
    return false;
}

void MDIForm1::UpdateWindowMenu()
{
    if (browserWindowsPresent()) {
        if (frmBrowser* b = activeBrowser()) {
            setCheckedWithTwin(item(u"mn_adresszeile"_s), !b->picAddress()->isHidden());
            setCheckedWithTwin(item(u"mn_toolbar"_s), !b->tbToolBar()->isHidden());
        }
    } else {
        for (const QString& name : Arrangements)
            setCheckedWithTwin(item(name), false);
    }
    updateWindowCommandsEnabled();
}

void MDIForm1::updateWindowCommandsEnabled()
{
    // Also run whenever a browser window opens or closes, so that the shortcut of
    // "Schließen" works without opening the menu first.
    const bool present = browserWindowsPresent();
    for (QAction* a : std::as_const(m_needWindow))
        a->setEnabled(present);
}

void MDIForm1::mn_Fenster_Click()
{
    UpdateWindowMenu();
    rebuildWindowList();
}

void MDIForm1::rebuildWindowList()
{
    QMenu* fenster = menu(u"mn_Fenster"_s);
    for (QAction* a : std::as_const(m_windowList)) {
        fenster->removeAction(a);
        a->deleteLater();
    }
    m_windowList.clear();

    const frmBrowser* active = activeBrowser();
    int n = 0;
    for (const auto& entry : std::as_const(m_colBrowser)) {
        frmBrowser* w = entry.second;
        if (!w)
            continue;
        ++n;
        QString caption = textutil::shownCaption(w->windowTitle());
        caption.replace(u'&', u"&&"_s);
        // Digits 1 to 9 are the keyboard's way to the first nine windows.
        const QString text = n < 10 ? u"&%1 %2"_s.arg(n).arg(caption) : u"%1 %2"_s.arg(n).arg(caption);
        auto* a = new QAction(text, fenster);
        a->setObjectName(u"WindowList%1"_s.arg(n));
        a->setCheckable(true);
        a->setChecked(w == active);
        const QPointer<frmBrowser> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) {
                if (target->isMinimized())
                    target->showNormal();
                m_mdiArea->setActiveSubWindow(target);
            }
        });
        fenster->addAction(a);
        m_windowList << a;
    }
    m_windowListSeparator->setVisible(n > 0);
}

void MDIForm1::mn_Anzeige_Click()
{
    item(u"mn_Historie"_s)->setEnabled(m_history.count() > 1);
}

// ---- Arrangement and status checks ------------------------------------------------

void MDIForm1::setArrangement(const QString& main)
{
    for (const QString& name : Arrangements)
        setCheckedWithTwin(item(name), name == main);
    // Arranging is for windows of their own: tab view ends first.
    setTabbedView(false);
    applyArrangement();
}

void MDIForm1::applyArrangement()
{
    // Tabs fill the area one at a time; the choice waits for the return to windows.
    if (tabbedView())
        return;
    if (item(u"mn_Untereinander"_s)->isChecked())
        tileHorizontally();
    else if (item(u"mn_Kaskadiert"_s)->isChecked())
        m_mdiArea->cascadeSubWindows();
    else if (item(u"mn_Nebeneinander"_s)->isChecked())
        tileVertically();
}

void MDIForm1::setStatusChecks(bool on)
{
    setCheckedWithTwin(item(u"mn_Toggle"_s), on);
}

void MDIForm1::mn_LetzteSitzung_Click()
{
    if (m_session->hasLastSession())
        m_session->restoreLastSession();
}

void MDIForm1::setLastSessionKept(bool kept)
{
    item(u"mn_LetzteSitzung"_s)->setEnabled(kept);
}

void MDIForm1::setAppTitle(const QString& title)
{
    m_ownCaption = title;
    if (tabbedView())
        updateTabCaption();
    else
        setWindowTitle(title);
    item(u"mn_Tamarex"_s)->setText(u"&Info über "_s + title);
}

// ---- Pop-up menu ------------------------------------------------------------------

void MDIForm1::popupContextMenu(const QPoint& globalPos)
{
    // aboutToShow runs the window menu update.
    m_contextMenu->popup(globalPos);
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mdiArea->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only the empty grey area: a click that a child window passed on is not one.
        if (e->button() == Qt::RightButton && !m_mdiArea->viewport()->childAt(e->position().toPoint())) {
            popupContextMenu(e->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
