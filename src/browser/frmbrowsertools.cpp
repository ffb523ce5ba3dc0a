// frmBrowser: find in page, zoom, print, and the page services (dialogs, downloads)
// that the frame provides for every browser window.

#include "browser/downloadmanager.h"
#include "browser/findbar.h"
#include "browser/frmbrowser.h"
#include "browser/webview.h"
#include "core/textutil.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "platform/platform.h"

#include <QPointer>
#include <QPrinter>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Must stay in ascending order: ZoomIn takes the first larger entry from the front, ZoomOut the
// first smaller one from the back.
constexpr std::array<qreal, 17> kZoomSteps = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                              1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

} // namespace

// Needs m_web to be set. The download connection must stay direct: the emitter cancels and deletes
// an item that still has no parent when the signal returns.
void frmBrowser::connectPageServices()
{
    m_web->setPageDialogs(&m_frame.pageDialogs());
    // The frame's manager takes the download, so closing this window does not stop it.
    connect(
        m_web, &WebView::FileDownload, this,
        [this](DownloadItem* item) { m_frame.downloads().start(item, m_frame.widget()); },
        Qt::DirectConnection);
    connect(m_web, &WebView::FindTextFinished, this, [this](int active, int matches) {
        if (m_findBar)
            m_findBar->showResult(active, matches);
    });
    connect(m_web, &WebView::PrintRequested, this, &frmBrowser::Print);
    connect(m_web, &WebView::PrintFinished, this, &frmBrowser::onPrintFinished);
}

bool frmBrowser::findBarVisible() const
{
    // Not isVisible(): a bar opened in a window that is itself not showing still counts as open
    // and keeps its space in the layout.
    return m_findBar && !m_findBar->isHidden();
}

// Returns where the next part of the layout starts: with top 30 and a hint height of 28 the result
// is 58, with a closed bar it stays 30.
int frmBrowser::placeFindBar(int top, int width)
{
    if (!findBarVisible())
        return top;
    const int h = m_findBar->sizeHint().height();
    m_findBar->setGeometry(0, top, width, h);
    return top + h;
}

void frmBrowser::ShowFindBar()
{
    if (!m_web)
        return;
    if (!m_findBar) {
        m_findBar = new FindBar(m_client);
        m_findBar->hide(); // a child of a window not shown yet would count as open
        connect(m_findBar, &FindBar::find, this, [this](const QString& text, bool backward) {
            if (m_web)
                m_web->FindText(text, backward);
        });
        connect(m_findBar, &FindBar::closeRequested, this, &frmBrowser::CloseFindBar);
    }
    // Read before open() changes it. Only a closed bar needs the new layout, and its kept text is
    // searched again because closing removed the highlights.
    const bool wasOpen = findBarVisible();
    m_findBar->open();
    if (!wasOpen) {
        Form_Resize();
        if (!m_findBar->text().isEmpty())
            m_web->FindText(m_findBar->text(), false);
    }
}

void frmBrowser::CloseFindBar()
{
    if (!findBarVisible())
        return;
    m_findBar->hide();
    if (m_web) {
        m_web->FindText(QString(), false); // removes the highlights
        m_web->setFocus();
    }
    Form_Resize();
}

void frmBrowser::setZoom(qreal factor)
{
    if (!m_web)
        return;
    m_web->setZoomFactor(factor);
    // The factor is read back, so the text shows what the view applied, not what was asked for.
    m_frame.setStatusText(u"Zoom: %1 %"_s.arg(qRound(m_web->ZoomFactor() * 100)));
}

void frmBrowser::ZoomIn()
{
    if (!m_web)
        return;
    const qreal now = m_web->ZoomFactor();
    for (qreal step : kZoomSteps) {
        // The margin absorbs rounding in the factor read back: at 1.0999999 the step 1.1 is passed
        // over and 1.25 chosen. At 5.0 no step is left and the zoom stays.
        if (step > now + 0.001) {
            setZoom(step);
            return;
        }
    }
}

void frmBrowser::ZoomOut()
{
    if (!m_web)
        return;
    const qreal now = m_web->ZoomFactor();
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        if (*it < now - 0.001) {
            setZoom(*it);
            return;
        }
    }
}

void frmBrowser::ZoomReset()
{
    setZoom(1.0);
}

void frmBrowser::Print()
{
    // A page that calls print() again while the dialog or a print job runs is ignored.
    if (!m_web || m_printing)
        return;
    // Set before the dialog, which lets other events run. Failure below clears it here; after a
    // started job onPrintFinished does.
    m_printing = true;
    // Shared because the job outlives this call; the view holds the printer until printing has
    // finished.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(textutil::shownCaption(windowTitle()));
    const QPointer<frmBrowser> self(this);
    const bool ok = [&] {
        const FrameLock lock(m_frame);
        return m_frame.app().platform.printDialog(this, printer.get());
    }();
    if (!self)
        return; // the window was closed while the dialog was open
    if (!ok || !m_web) {
        m_printing = false;
        return;
    }
    m_frame.setStatusText(u"Die Seite wird gedruckt ..."_s);
    m_web->Print(std::move(printer));
}

void frmBrowser::onPrintFinished(bool ok)
{
    // Cleared on failure too, or this window could never print again.
    m_printing = false;
    if (ok) {
        m_frame.setStatusText(u"Die Seite wurde gedruckt."_s);
        return;
    }
    m_frame.setStatusText(QString());
    m_frame.message(this, QMessageBox::Warning, u"Die Seite konnte nicht gedruckt werden."_s);
}
