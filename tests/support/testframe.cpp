/*
 * Hosts browser windows in an MDI area and keeps what they report to their frame where a test can
 * look it up. CreateBrowser() adds a window to `browsers` and browserUnloaded() takes it out
 * again, while VisitUrl() merely notes the address in `opened`.
 */
#include "support/testframe.h"

#include "browser/downloadmanager.h"
#include "browser/frmbrowser.h"
#include "browser/pagedialogs.h"
#include "frame/appglobals.h"

#include <QMdiArea>

TestFrame::TestFrame(AppGlobals& app) : m_app(app)
{
    setObjectName(QStringLiteral("TestFrame"));
    m_area = new QMdiArea(this);
    setCentralWidget(m_area);
}

TestFrame::~TestFrame()
{
    // Tool windows refer back to the frame: they go while it is still whole.
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // findChildren() returned a list of its own, so deleting children does not disturb the loop.
    for (QWidget* w : children) {
        if (w->isWindow())
            delete w;
    }
}

void TestFrame::VisitUrl(const QString& url)
{
    if (!url.isEmpty())
        opened << url;
}

// The number is assigned and `browsers` extended only after LoadStartUrl(), so code running during
// the load sees neither yet.
frmBrowser* TestFrame::CreateBrowser(const QString& startUrl)
{
    auto* w = new frmBrowser(*this);
    w->setStartUrl(startUrl.isEmpty() ? m_app.AppPref->HomeUrl() : startUrl);
    m_area->addSubWindow(w);
    w->Form_Load();
    w->show();
    w->PubResize();
    w->LoadStartUrl();
    w->setBrowserNr(++m_browserSeq);
    browsers << w;
    return w;
}

void TestFrame::browserUnloaded(frmBrowser* window)
{
    browsers.removeAll(window);
}

void TestFrame::AddToHistory(const QString& url, const QString& title, const QDateTime& now)
{
    // The row limit is read anew at each call, so a changed preference counts from the next entry.
    m_history.AddToHistory(url, title, m_app.AppPref->HistoryRows(), now);
}

DownloadManager& TestFrame::downloads()
{
    // Made on the first call; later calls return the same object.
    if (!m_downloads)
        m_downloads = new DownloadManager(*this, this);
    return *m_downloads;
}

PageDialogs& TestFrame::pageDialogs()
{
    if (!m_pageDialogs)
        m_pageDialogs = new PageDialogs(*this, this);
    return *m_pageDialogs;
}
