// The frame's menu bar, its context menu and the commands behind them.

#include "app/frmabout.h"
#include "app/mdiform1.h"
#include "archive/frmbook.h"
#include "browser/frmbrowser.h"
#include "core/dropdata.h"
#include "core/sitesettings.h"
#include "core/twips.h"
#include "frame/appglobals.h"
#include "history/frmhistory.h"
#include "platform/platform.h"
#include "settings/frmeinstell.h"

#include <QAction>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {
// A menu item runs one of the frame's click handlers.
void connectCommand(MDIForm1* frame, QAction* item, void (MDIForm1::*handler)())
{
    QObject::connect(item, &QAction::triggered, frame, [frame, handler] { (frame->*handler)(); });
}
} // namespace

namespace {

QAction* addItem(QMenu* menu, const QString& name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

QAction* addSeparator(QMenu* menu, const QString& name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

QMenu* addSubmenu(QMenu* parent, const QString& name, const QString& text)
{
    QMenu* m = parent->addMenu(text);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

QAction* checkable(QAction* a, bool checked, bool enabled = true)
{
    a->setCheckable(true);
    a->setChecked(checked);
    a->setEnabled(enabled);
    return a;
}

} // namespace

void MDIForm1::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(u"MenuBar"_s);

    mn_Datei = bar->addMenu(u"&Datei"_s);
    mn_Datei->setObjectName(u"mn_Datei"_s);
    mn_Datei->menuAction()->setObjectName(u"mn_Datei"_s);
    mn_Browser = addItem(mn_Datei, u"mn_Browser"_s, u"&Neuer Browser"_s);
    mn_Browser->setShortcut(QKeySequence(Qt::Key_F12));
    mn_Einstellungen = addItem(mn_Datei, u"mn_Einstellungen"_s, u"Browser &Einstellungen..."_s);
    mn_IEProp = addItem(mn_Datei, u"mn_IEProp"_s, u"&Microsoft Internet Eigenschaften..."_s);
    addSeparator(mn_Datei, u"mn_t1"_s);
    mn_Exit = addItem(mn_Datei, u"mn_Exit"_s, u"&Beenden"_s);

    mn_Anzeige = bar->addMenu(u"E&xtras"_s);
    mn_Anzeige->setObjectName(u"mn_Anzeige"_s);
    mn_Anzeige->menuAction()->setObjectName(u"mn_Anzeige"_s);
    mn_Bookmarks = addItem(mn_Anzeige, u"mn_Bookmarks"_s, u"&Bookmark Archiv"_s);
    mn_Historie = addItem(mn_Anzeige, u"mn_Historie"_s, u"&Historie"_s);
    mn_Toggle = checkable(addItem(mn_Anzeige, u"mn_Toggle"_s, u"&Status-Zeile"_s), true);
    addSeparator(mn_Anzeige, u"mn_t5"_s);
    mn_Email = addItem(mn_Anzeige, u"mn_Email"_s, u"&E-Mail Anwendung"_s);

    mn_Fenster = bar->addMenu(u"&Fenster"_s);
    mn_Fenster->setObjectName(u"mn_Fenster"_s);
    mn_Fenster->menuAction()->setObjectName(u"mn_Fenster"_s);
    mn_Untereinander =
        checkable(addItem(mn_Fenster, u"mn_Untereinander"_s, u"&Untereinander"_s), false, false);
    mn_Nebeneinander =
        checkable(addItem(mn_Fenster, u"mn_Nebeneinander"_s, u"&Nebeneinander"_s), false, false);
    mn_Kaskadiert = checkable(addItem(mn_Fenster, u"mn_Kaskadiert"_s, u"&Kaskadiert"_s), false, false);
    addSeparator(mn_Fenster, u"mn_t2"_s);
    mn_Aktives = addSubmenu(mn_Fenster, u"mn_Aktives"_s, u"&Aktives Fenster"_s);
    mn_Aktives->menuAction()->setEnabled(false);
    mn_adresszeile = checkable(addItem(mn_Aktives, u"mn_adresszeile"_s, u"&Adresszeile"_s), true);
    mn_toolbar = checkable(addItem(mn_Aktives, u"mn_toolbar"_s, u"&Toolbar"_s), true);
    addSeparator(mn_Aktives, u"mn_t6"_s);
    mn_Aktivschließen = addItem(mn_Aktives, u"mn_Aktivschließen"_s, u"Schließen"_s);
    mn_Aktivschließen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    mn_Alleschließen = addItem(mn_Fenster, u"mn_Alleschließen"_s, u"Alle &schließen"_s);
    mn_Alleschließen->setEnabled(false);
    m_windowListSeparator = mn_Fenster->addSeparator();
    m_windowListSeparator->setObjectName(u"WindowListSeparator"_s);
    m_windowListSeparator->setVisible(false);

    mn_Info = bar->addMenu(u"&?"_s);
    mn_Info->setObjectName(u"mn_Info"_s);
    mn_Info->menuAction()->setObjectName(u"mn_Info"_s);
    // Start-up puts the application title into the caption.
    mn_Tamarex = addItem(mn_Info, u"mn_Tamarex"_s, u"&Info über "_s);
    addSeparator(mn_Info, u"mn_t4"_s);
    mn_Velkona = addItem(mn_Info, u"mn_Velkona"_s, sitesettings::makerSiteUrl());

    const auto on = [this](QAction* a, void (MDIForm1::*handler)()) { connectCommand(this, a, handler); };
    on(mn_Browser, &MDIForm1::mn_Browser_Click);
    on(mn_Einstellungen, &MDIForm1::mn_Einstellungen_Click);
    on(mn_IEProp, &MDIForm1::mn_IEProp_Click);
    on(mn_Exit, &MDIForm1::mn_Exit_Click);
    on(mn_Bookmarks, &MDIForm1::mn_Bookmarks_Click);
    on(mn_Historie, &MDIForm1::mn_Historie_Click);
    on(mn_Toggle, &MDIForm1::mn_Toggle_Click);
    on(mn_Email, &MDIForm1::mn_Email_Click);
    on(mn_Untereinander, &MDIForm1::mn_Untereinander_Click);
    on(mn_Nebeneinander, &MDIForm1::mn_Nebeneinander_Click);
    on(mn_Kaskadiert, &MDIForm1::mn_Kaskadiert_Click);
    on(mn_adresszeile, &MDIForm1::mn_adresszeile_Click);
    on(mn_toolbar, &MDIForm1::mn_toolbar_Click);
    on(mn_Aktivschließen, &MDIForm1::mn_Aktivschließen_Click);
    on(mn_Alleschließen, &MDIForm1::mn_Alleschließen_Click);
    on(mn_Tamarex, &MDIForm1::mn_Tamarex_Click);
    on(mn_Velkona, &MDIForm1::mn_Velkona_Click);

    connect(mn_Anzeige, &QMenu::aboutToShow, this, &MDIForm1::mn_Anzeige_Click);
    connect(mn_Fenster, &QMenu::aboutToShow, this, [this] {
        UpdateWindowMenu();
        rebuildWindowList();
    });

    buildContextMenu();
}

void MDIForm1::buildContextMenu()
{
    mn_ctxt = new QMenu(u"CtxtMenu"_s, this);
    mn_ctxt->setObjectName(u"mn_ctxt"_s);
    mn_ctxtBrowser = addItem(mn_ctxt, u"mn_ctxtBrowser"_s, u"Neuer Browser"_s);
    mn_ctxtEinstell = addItem(mn_ctxt, u"mn_ctxtEinstell"_s, u"Browser Einstellungen..."_s);
    mn_ctxtIEProp = addItem(mn_ctxt, u"mn_ctxtIEProp"_s, u"Microsoft Internet Eigenschaften..."_s);
    addSeparator(mn_ctxt, u"mn_ctxt_3"_s);
    mn_ctxtBookm = addItem(mn_ctxt, u"mn_ctxtBookm"_s, u"Bookmark Archiv"_s);
    mn_ctxtHistorie = addItem(mn_ctxt, u"mn_ctxtHistorie"_s, u"Historie"_s);
    mn_ctxtStatus = checkable(addItem(mn_ctxt, u"mn_ctxtStatus"_s, u"Status-Zeile"_s), true);
    addSeparator(mn_ctxt, u"mn_ctxt_4"_s);
    mn_ctxtEmail = addItem(mn_ctxt, u"mn_ctxtEmail"_s, u"E-Mail Anwendung"_s);
    addSeparator(mn_ctxt, u"mn_ctxt_1"_s);
    mn_ctxtFenster = addSubmenu(mn_ctxt, u"mn_ctxtFenster"_s, u"Fenster"_s);
    mn_ctxtUntereinander =
        checkable(addItem(mn_ctxtFenster, u"mn_ctxtUntereinander"_s, u"Untereinander"_s), false, false);
    mn_ctxtNebeneinander =
        checkable(addItem(mn_ctxtFenster, u"mn_ctxtNebeneinander"_s, u"Nebeneinander"_s), false, false);
    mn_ctxtKaskadiert =
        checkable(addItem(mn_ctxtFenster, u"mn_ctxtKaskadiert"_s, u"Kaskadiert"_s), false, false);
    addSeparator(mn_ctxtFenster, u"mn_ctxt_1_1"_s);
    mn_ctxtAktives = addSubmenu(mn_ctxtFenster, u"mn_ctxtAktives"_s, u"Aktives Fenster"_s);
    mn_ctxtAktives->menuAction()->setEnabled(false);
    mn_ctxtAdresszeile = checkable(addItem(mn_ctxtAktives, u"mn_ctxtAdresszeile"_s, u"Adresszeile"_s), true);
    mn_ctxtToolbar = checkable(addItem(mn_ctxtAktives, u"mn_ctxtToolbar"_s, u"Toolbar"_s), true);
    addSeparator(mn_ctxtAktives, u"mn_ctxt_1_2"_s);
    mn_ctxtAktivschließen = addItem(mn_ctxtAktives, u"mn_ctxtAktivschließen"_s, u"Schließen"_s);
    mn_ctxtAlleschließen = addItem(mn_ctxtFenster, u"mn_ctxtAlleschließen"_s, u"Alle schließen"_s);
    mn_ctxtAlleschließen->setEnabled(false);
    addSeparator(mn_ctxt, u"mn_ctxt_2"_s);
    mn_ctxtExit = addItem(mn_ctxt, u"mn_ctxtExit"_s, u"Beenden"_s);

    // Every context item runs its main-menu twin's handler.
    const auto twin = [this](QAction* a, void (MDIForm1::*handler)()) { connectCommand(this, a, handler); };
    twin(mn_ctxtBrowser, &MDIForm1::mn_Browser_Click);
    twin(mn_ctxtEinstell, &MDIForm1::mn_Einstellungen_Click);
    twin(mn_ctxtIEProp, &MDIForm1::mn_IEProp_Click);
    twin(mn_ctxtBookm, &MDIForm1::mn_Bookmarks_Click);
    twin(mn_ctxtHistorie, &MDIForm1::mn_Historie_Click);
    twin(mn_ctxtStatus, &MDIForm1::mn_Toggle_Click);
    twin(mn_ctxtEmail, &MDIForm1::mn_Email_Click);
    twin(mn_ctxtUntereinander, &MDIForm1::mn_Untereinander_Click);
    twin(mn_ctxtNebeneinander, &MDIForm1::mn_Nebeneinander_Click);
    twin(mn_ctxtKaskadiert, &MDIForm1::mn_Kaskadiert_Click);
    twin(mn_ctxtAdresszeile, &MDIForm1::mn_adresszeile_Click);
    twin(mn_ctxtToolbar, &MDIForm1::mn_toolbar_Click);
    twin(mn_ctxtAktivschließen, &MDIForm1::mn_Aktivschließen_Click);
    twin(mn_ctxtAlleschließen, &MDIForm1::mn_Alleschließen_Click);
    twin(mn_ctxtExit, &MDIForm1::mn_Exit_Click);

    connect(mn_ctxt, &QMenu::aboutToShow, this, &MDIForm1::UpdateWindowMenu);
    connect(mn_ctxtFenster, &QMenu::aboutToShow, this, &MDIForm1::UpdateWindowMenu);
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
    const bool present = browserWindowsPresent();
    if (present) {
        if (frmBrowser* b = activeBrowser()) {
            const bool address = !b->picAddress()->isHidden();
            const bool tools = !b->tbToolBar()->isHidden();
            mn_adresszeile->setChecked(address);
            mn_ctxtAdresszeile->setChecked(address);
            mn_toolbar->setChecked(tools);
            mn_ctxtToolbar->setChecked(tools);
        }
    } else {
        for (QAction* a : {mn_Untereinander, mn_Nebeneinander, mn_Kaskadiert, mn_ctxtUntereinander,
                           mn_ctxtNebeneinander, mn_ctxtKaskadiert})
            a->setChecked(false);
    }
    updateWindowCommandsEnabled();
}

void MDIForm1::updateWindowCommandsEnabled()
{
    // Also run whenever a browser window opens or closes, so that the shortcut of
    // "Schließen" works without opening the menu first.
    const bool present = browserWindowsPresent();
    for (QAction* a :
         {mn_Untereinander, mn_Kaskadiert, mn_Nebeneinander, mn_Alleschließen, mn_Aktivschließen,
          mn_Aktives->menuAction(), mn_ctxtUntereinander, mn_ctxtKaskadiert, mn_ctxtNebeneinander,
          mn_ctxtAlleschließen, mn_ctxtAktivschließen, mn_ctxtAktives->menuAction()})
        a->setEnabled(present);
}

void MDIForm1::rebuildWindowList()
{
    for (QAction* a : std::as_const(m_windowList)) {
        mn_Fenster->removeAction(a);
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
        QString caption = w->windowTitle();
        caption.replace(u'&', u"&&"_s);
        // Digits 1 to 9 are the keyboard's way to the first nine windows.
        const QString text = n < 10 ? u"&%1 %2"_s.arg(n).arg(caption) : u"%1 %2"_s.arg(n).arg(caption);
        auto* a = new QAction(text, mn_Fenster);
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
        mn_Fenster->addAction(a);
        m_windowList << a;
    }
    m_windowListSeparator->setVisible(n > 0);
}

void MDIForm1::mn_Anzeige_Click()
{
    mn_Historie->setEnabled(m_history.count() > 1);
}

// ---- Arrangement ----------------------------------------------------------------

void MDIForm1::setArrangement(QAction* main)
{
    const std::pair<QAction*, QAction*> items[] = {{mn_Untereinander, mn_ctxtUntereinander},
                                                   {mn_Nebeneinander, mn_ctxtNebeneinander},
                                                   {mn_Kaskadiert, mn_ctxtKaskadiert}};
    for (const auto& [m, c] : items) {
        m->setChecked(m == main);
        c->setChecked(m == main);
    }
    applyArrangement();
}

void MDIForm1::mn_Untereinander_Click()
{
    setArrangement(mn_Untereinander);
}

void MDIForm1::mn_Nebeneinander_Click()
{
    setArrangement(mn_Nebeneinander);
}

void MDIForm1::mn_Kaskadiert_Click()
{
    setArrangement(mn_Kaskadiert);
}

// ---- Closing and display toggles -------------------------------------------------

void MDIForm1::mn_Aktivschließen_Click()
{
    if (frmBrowser* b = activeBrowser())
        b->close();
}

void MDIForm1::mn_Alleschließen_Click()
{
    // Every window leaves colBrowser while it closes, so go through a copy.
    const QList<BrowserEntry> all = m_colBrowser;
    for (const auto& entry : all) {
        if (entry.second)
            entry.second->close();
    }
}

void MDIForm1::mn_adresszeile_Click()
{
    frmBrowser* b = activeBrowser();
    if (!b)
        return;
    b->picAddress()->setVisible(b->picAddress()->isHidden());
    b->PubResize();
}

void MDIForm1::mn_toolbar_Click()
{
    frmBrowser* b = activeBrowser();
    if (!b)
        return;
    b->tbToolBar()->setVisible(b->tbToolBar()->isHidden());
    b->PubResize();
}

void MDIForm1::setStatusChecks(bool on)
{
    mn_Toggle->setChecked(on);
    mn_ctxtStatus->setChecked(on);
}

void MDIForm1::mn_Toggle_Click()
{
    // The preference stays as it is: only the settings dialog changes it.
    m_statusVisible = !m_statusVisible;
    m_statusBar->setVisible(m_statusVisible);
    setStatusChecks(m_statusVisible);
}

// ---- Tool windows ------------------------------------------------------------------

void MDIForm1::mn_Bookmarks_Click()
{
    // An archive window that is already open comes back to this place too.
    frmBook* w = frmBook::showFor(*this);
    if (!w)
        return;
    const int off = twips::toPixels(650, dpi());
    w->move(frameGeometry().topLeft() + QPoint(off, off));
    w->raise();
    w->activateWindow();
}

void MDIForm1::mn_Historie_Click()
{
    frmHistory::showFor(*this);
}

// ---- Settings, e-mail, Internet options ---------------------------------------------

void MDIForm1::mn_Einstellungen_Click()
{
    {
        const FrameLock lock(*this);
        frmEinstell dialog(*this);
        dialog.exec();
    }

    if (frmBrowser* b = activeBrowser()) {
        b->tbToolBar()->update();
        const Prefer& pref = *m_app.AppPref;
        if (QAction* home = b->button(u"Home"_s))
            home->setToolTip(pref.HomeUrl());
        if (QAction* search = b->button(u"Search"_s))
            search->setToolTip(pref.SearchEngine());
    }
}

void MDIForm1::mn_Email_Click()
{
    const QString mailClient = m_app.AppPref->MailClient();
    if (mailClient.isEmpty()) {
        message(this, QMessageBox::Information, u"Bitte konfigurieren Sie Ihre E-Mail Anwendung."_s);
        mn_Einstellungen_Click();
        return;
    }

    const CommandLine mail = Platform::splitCommand(mailClient);
    const Platform::LaunchResult result = mail.program.isEmpty()
                                              ? Platform::LaunchResult::NotFound
                                              : m_app.platform.startDetached(mail.program, mail.arguments);
    if (result == Platform::LaunchResult::NotFound)
        message(this, QMessageBox::Warning,
                u"Die Anwendung '"_s + mailClient + u"' konnte nicht gefunden werden."_s);
}

void MDIForm1::mn_IEProp_Click()
{
    const CommandLine settings = Platform::internetOptionsCommand();
    if (settings.program.isEmpty())
        return;
    // Whether the desktop's settings came up is of no concern here.
    (void)m_app.platform.startDetached(settings.program, settings.arguments);
}

// ---- About and the maker's site ---------------------------------------------------

void MDIForm1::mn_Tamarex_Click()
{
    if (!m_about)
        m_about = new frmAbout(m_app, this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MDIForm1::mn_Velkona_Click()
{
    VisitUrl(sitesettings::makerSiteUrl());
}

// ---- Pop-up menu and drops -------------------------------------------------------

void MDIForm1::popupContextMenu(const QPoint& globalPos)
{
    // aboutToShow runs the window menu update.
    mn_ctxt->popup(globalPos);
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

namespace {
// What a drop on the frame opens, one window each: its address (its text, or the
// first of its links), then its first file.
QStringList frameDropAddresses(const QMimeData* data)
{
    const DropContent drop = readDrop(data);
    QStringList out;
    if (!drop.address.isEmpty())
        out << drop.address;
    if (!drop.files.isEmpty())
        out << drop.files.first();
    return out;
}

// Only a drop that opens a window is taken, and always as a copy: opening an address
// takes nothing away from where it was dragged, whatever the user's keys propose.
void answerDrag(QDropEvent* event)
{
    if ((event->possibleActions() & Qt::CopyAction) && !frameDropAddresses(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
} // namespace

void MDIForm1::dragEnterEvent(QDragEnterEvent* event)
{
    answerDrag(event);
}

void MDIForm1::dragMoveEvent(QDragMoveEvent* event)
{
    answerDrag(event);
}

void MDIForm1::dropEvent(QDropEvent* event)
{
    answerDrag(event);
    if (event->isAccepted())
        Form_OLEDragDrop(event->mimeData());
}

void MDIForm1::Form_OLEDragDrop(const QMimeData* data)
{
    // A locked frame has a modal dialog up and opens nothing.
    if (!acceptDrops())
        return;
    for (const QString& address : frameDropAddresses(data))
        VisitUrl(address);
}
