// The commands behind the frame's menu items, and drops on the frame.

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
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

// ---- Arrangement ----------------------------------------------------------------

void MDIForm1::mn_Untereinander_Click()
{
    setArrangement(u"mn_Untereinander"_s);
}

void MDIForm1::mn_Nebeneinander_Click()
{
    setArrangement(u"mn_Nebeneinander"_s);
}

void MDIForm1::mn_Kaskadiert_Click()
{
    setArrangement(u"mn_Kaskadiert"_s);
}

void MDIForm1::mn_Registerkarten_Click()
{
    // The item has toggled its own mark already; the view decides what it shows.
    setTabbedView(!tabbedView());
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

// ---- Drops ----------------------------------------------------------------------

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
