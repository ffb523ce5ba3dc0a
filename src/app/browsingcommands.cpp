// MDIForm1: the everyday browsing commands (print, find in page, zoom) of the frame's
// menus, and the frame-wide download manager and page dialogs behind them.

#include "app/mdiform1.h"
#include "browser/downloadmanager.h"
#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "frame/appglobals.h"

#include <QMdiArea>

using namespace Qt::Literals::StringLiterals;

frmBrowser* MDIForm1::commandTarget() const
{
    if (frmBrowser* b = activeBrowser())
        return b;
    // While another program has the focus, the MDI area keeps its current window.
    return qobject_cast<frmBrowser*>(m_mdiArea->currentSubWindow());
}

void MDIForm1::mn_Drucken_Click()
{
    if (frmBrowser* b = commandTarget())
        b->Print();
}

void MDIForm1::mn_Suchen_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ShowFindBar();
}

void MDIForm1::mn_Vergroessern_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ZoomIn();
}

void MDIForm1::mn_Verkleinern_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ZoomOut();
}

void MDIForm1::mn_Originalgroesse_Click()
{
    if (frmBrowser* b = commandTarget())
        b->ZoomReset();
}

DownloadManager& MDIForm1::downloads()
{
    if (!m_downloads)
        m_downloads = new DownloadManager(*this, this);
    return *m_downloads;
}

PageDialogs& MDIForm1::pageDialogs()
{
    if (!m_pageDialogs)
        m_pageDialogs = new PageDialogs(*this, this);
    return *m_pageDialogs;
}

bool MDIForm1::confirmCloseDownloads()
{
    return !m_downloads || m_downloads->confirmClose(this);
}
