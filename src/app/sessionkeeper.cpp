#include "app/sessionkeeper.h"

#include "app/mdiform1.h"
#include "browser/frmbrowser.h"
#include "browser/webview.h"
#include "core/twips.h"
#include "frame/appglobals.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a window shows: the page it reached, else the address it was opened for.
QString addressOf(const frmBrowser* w)
{
    const QString location = w->brwWebBrowser() ? w->brwWebBrowser()->LocationURL() : QString();
    if (location.isEmpty() || location == u"about:blank"_s)
        return w->StartUrl();
    return location;
}

bool isNormal(const QWidget* w)
{
    return !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

} // namespace

SessionKeeper::SessionKeeper(MDIForm1& frame) : QObject(&frame), m_frame(frame)
{
    frame.installEventFilter(this); // where the frame stands
    connect(frame.mdiArea(), &QMdiArea::subWindowActivated, this, [this] { update(); });
    connect(&frame, &MDIForm1::tabbedViewChanged, this, [this](bool on) {
        if (SessionStore* session = m_frame.app().AppSession.get())
            session->setTabbedView(on);
    });
}

void SessionKeeper::watch(frmBrowser* window)
{
    noteNormalGeometry(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this](QObject* gone) { m_normal.remove(gone); });
    if (WebView* web = window->brwWebBrowser())
        connect(web, &WebView::NavigateComplete2, this, [this] { update(); });
    update();
}

void SessionKeeper::noteNormalGeometry(frmBrowser* window, bool placed)
{
    // Until the frame shows it, a window has the size it was made with, no place of
    // its own: unless it was placed on purpose, a window never seen in the normal
    // state has no geometry to return to, and comes back where the frame puts it.
    if (isNormal(window) && (placed || window->isVisible()))
        m_normal.insert(window, window->geometry());
}

bool SessionKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == &m_frame) {
        if (type == QEvent::Move)
            update();
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) {
        // While the state changes the geometry is still the old one: only moves and
        // sizes in the normal state are the geometry to return to.
        if (type != QEvent::WindowStateChange)
            noteNormalGeometry(static_cast<frmBrowser*>(watched));
        update();
    }
    return QObject::eventFilter(watched, event);
}

QList<SessionWindow> SessionKeeper::windows(int* active) const
{
    QList<SessionWindow> out;
    const qreal dpi = m_frame.dpi();
    const QMdiSubWindow* current = m_frame.mdiArea()->currentSubWindow();
    *active = -1;
    for (const auto& [key, w] : m_frame.colBrowser()) {
        if (!w)
            continue;
        if (w == current)
            *active = int(out.size());
        const QRect px = m_normal.value(w);
        const int state = w->isMinimized()   ? SessionWindow::Minimised
                          : w->isMaximized() ? SessionWindow::Maximised
                                             : SessionWindow::Normal;
        const WebView* web = w->brwWebBrowser();
        out << SessionWindow{addressOf(w), state,
                             QRect(twips::fromPixelsWide(px.x(), dpi), twips::fromPixelsWide(px.y(), dpi),
                                   twips::fromPixelsWide(px.width(), dpi),
                                   twips::fromPixelsWide(px.height(), dpi)),
                             web ? web->saveHistory() : QByteArray()};
    }
    return out;
}

void SessionKeeper::update()
{
    // Windows change in bursts: a new one is shown, placed, maximised and activated, and
    // the one before it restored, before the frame draws again. The list of all windows
    // is taken once, when the burst is over.
    if (m_updatePending)
        return;
    m_updatePending = true;
    QTimer::singleShot(0, this, &SessionKeeper::takeWindows);
}

void SessionKeeper::takeWindows()
{
    m_updatePending = false;
    SessionStore* session = m_frame.app().AppSession.get();
    if (!session || m_held)
        return;
    int active = -1;
    const QList<SessionWindow> now = windows(&active);
    session->setWindows(now, active);
    // Only a place the frame was shown at in the normal state is one to return to.
    if (m_frame.isVisible() && isNormal(&m_frame)) {
        const qreal dpi = m_frame.dpi();
        session->setFramePosition(
            QPoint(twips::fromPixelsWide(m_frame.x(), dpi), twips::fromPixelsWide(m_frame.y(), dpi)));
    }
}

void SessionKeeper::hold(bool on)
{
    // What changed before the windows are held still counts.
    if (on && m_updatePending)
        takeWindows();
    m_held = on;
    if (!on)
        takeWindows();
}

void SessionKeeper::restore(const QList<SessionWindow>& windows, int active)
{
    const qreal dpi = m_frame.dpi();
    QList<QPointer<frmBrowser>> opened;
    for (const SessionWindow& s : windows) {
        frmBrowser* w = m_frame.CreateBrowser(s.address);
        if (w && !s.history.isEmpty() && w->brwWebBrowser())
            (void)w->brwWebBrowser()->restoreHistory(s.history); // else it shows its address alone
        const QRect g = SessionData::boundedGeometry(s.geometry);
        if (w && g.width() > 0 && g.height() > 0) {
            w->setGeometry(
                onScreen(QRect(twips::toPixels(g.x(), dpi), twips::toPixels(g.y(), dpi),
                               twips::toPixels(g.width(), dpi), twips::toPixels(g.height(), dpi))));
            noteNormalGeometry(w, true);
        }
        opened << w;
    }
    // States only once all are open: a window opened after a maximised one would be
    // maximised with it.
    for (qsizetype i = 0; i < opened.size(); ++i) {
        if (!opened[i])
            continue;
        if (windows[i].state == SessionWindow::Maximised)
            opened[i]->showMaximized();
        else if (windows[i].state == SessionWindow::Minimised)
            opened[i]->showMinimized();
    }
    if (active >= 0 && active < opened.size() && opened[active])
        m_frame.mdiArea()->setActiveSubWindow(opened[active]);
    update();
}

QRect SessionKeeper::onScreen(const QRect& px) const
{
    // A window area larger than the screen is one nobody sees whole: no window inside
    // it needs more, and each must have its title bar where the frame shows it. (The
    // engine cannot draw a view of tens of thousands of pixels at all.)
    const QScreen* screen = m_frame.screen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    const int w = qMin(px.width(), room.width());
    const int h = qMin(px.height(), room.height());
    return QRect(qBound(0, px.x(), room.width() - w), qBound(0, px.y(), room.height() - h), w, h);
}

void SessionKeeper::keepLastSession(const QList<SessionWindow>& windows, int active)
{
    m_lastWindows = windows;
    m_lastActive = active;
    m_frame.setLastSessionKept(!windows.isEmpty());
}

void SessionKeeper::restoreLastSession()
{
    const QList<SessionWindow> windows = std::exchange(m_lastWindows, {});
    m_frame.setLastSessionKept(false);
    restore(windows, std::exchange(m_lastActive, -1));
}

FileResult SessionKeeper::begin()
{
    SessionStore* session = m_frame.app().AppSession.get();
    if (!session)
        return FileResult::success();
    if (!m_failureConnected) {
        m_failureConnected = true;
        connect(session, &SessionStore::writeFailed, this, [this](const QString& error) {
            m_frame.message(m_frame.isVisible() ? &m_frame : nullptr, QMessageBox::Warning,
                            u"Die Sitzung konnte nicht gespeichert werden.\n%1"_s.arg(error));
        });
    }
    takeWindows();
    return session->begin();
}

void SessionKeeper::flush()
{
    write(&SessionStore::flush);
}

void SessionKeeper::end()
{
    write(&SessionStore::end);
}

// Takes the windows as they are now and writes the session by `step`; a failure the
// user has not heard of yet is shown.
void SessionKeeper::write(FileResult (SessionStore::*step)())
{
    SessionStore* session = m_frame.app().AppSession.get();
    if (!session || !session->isRunning())
        return;
    if (m_updatePending)
        takeWindows();
    const bool told = session->writeFailing();
    const FileResult written = (session->*step)();
    if (!written && !told)
        m_frame.message(&m_frame, QMessageBox::Warning,
                        u"Die Sitzung konnte nicht gespeichert werden.\n%1"_s.arg(written.error));
}
