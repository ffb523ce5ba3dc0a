#include "app/mdiform1.h"

#include "app/handoff.h"
#include "app/sessionkeeper.h"
#include "archive/frmbook.h"
#include "browser/frmbrowser.h"
#include "browser/webview.h"
#include "core/twips.h"
#include "frame/appglobals.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

MDIForm1::MDIForm1(AppGlobals& app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setObjectName(u"MDIForm1"_s);
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(u"MDIClient"_s);
    m_mdiArea->setAccessibleName(u"Browser-Fenster"_s);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // Only used in tab view.
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // The area takes its first tab for the one closed; the neighbour takes its place,
        // as in other browsers.
        if (m_closingNeighbour && w && w != m_closingNeighbour && m_closingNeighbour->isVisible()) {
            m_mdiArea->setActiveSubWindow(m_closingNeighbour);
            return;
        }
        updateCoveredWindows();
        updateTabCaption();
        if (auto* b = qobject_cast<frmBrowser*>(w)) {
            b->Form_Activate();
            // The status text follows the window in front (a link hovered in the one
            // before is no longer under the pointer).
            setStatusText(b->StatusText());
        }
    });
    buildMenus();
    // Beside the menus: what a person knows from other browsers' tabs.
    const std::pair<const char*, QKeySequence> neighbours[] = {
        {"RegisterkarteVor", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"RegisterkarteZurueck", QKeySequence(Qt::CTRL | Qt::Key_PageUp)}};
    for (const auto& [name, keys] : neighbours) {
        const bool next = keys[0].key() == Qt::Key_PageDown;
        auto* a = new QAction(next ? u"Nächstes Fenster"_s : u"Voriges Fenster"_s, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, next] { activateNeighbour(next ? 1 : -1); });
        addAction(a);
    }
    buildStatusBar();
    m_session = new SessionKeeper(*this);
    Form_Load();
}

MDIForm1::~MDIForm1()
{
    // The window area hides and activates its windows while QWidget's destructor runs,
    // after the frame's own part is gone: nothing of that may reach the frame.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList())
        disconnect(sub, nullptr, this, nullptr);
    // The windows that go with the frame are no change to the session.
    delete m_session;
    m_session = nullptr;
    // The tool windows (archive, history, about) are children that refer back to the
    // frame: they go while it is still whole, not from QWidget's destructor after the
    // frame's own part is gone.
    const auto children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        if (w->isWindow())
            delete w;
    }
}

void MDIForm1::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(u"StatusBar1"_s);
    m_statusBar->setSizeGripEnabled(true);
    m_datePanel = new QLabel(m_statusBar);
    m_datePanel->setObjectName(u"Panel1"_s);
    m_timePanel = new QLabel(m_statusBar);
    m_timePanel->setObjectName(u"Panel2"_s);
    m_textPanel = new QLabel(m_statusBar);
    m_textPanel->setObjectName(u"Panel3"_s);
    // No accessible name: assistive technology reads the text itself (setStatusText).
    // What the panel is stays in its description; its objectName is how it is found.
    m_textPanel->setAccessibleDescription(u"Statustext"_s);
    m_textPanel->setTextFormat(Qt::PlainText);
    m_textPanel->setMinimumWidth(1);
    m_textPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusBar->addWidget(m_datePanel);
    m_statusBar->addWidget(m_timePanel);
    m_statusBar->addWidget(m_textPanel, 1);
    setStatusBar(m_statusBar);
    updateClock();
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &MDIForm1::updateClock);
    m_clock.start();
}

void MDIForm1::updateClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale de(QLocale::German, QLocale::Germany);
    m_datePanel->setText(de.toString(now.date(), u"dd.MM.yyyy"_s));
    m_timePanel->setText(de.toString(now.time(), u"HH:mm"_s));
}

void MDIForm1::setStatusText(const QString& text)
{
    if (text == m_textPanel->text())
        return;
    // Without a name of its own the panel is read as its text, and the label tells
    // assistive technology of each new one.
    m_textPanel->setText(text);
}

QString MDIForm1::statusText() const
{
    return m_textPanel->text();
}

qreal MDIForm1::dpi() const
{
    return logicalDpiX();
}

void MDIForm1::Form_Load()
{
    m_historyOpen = false;
    m_archiveOpen = false;
    setAcceptDrops(true);
    // Right clicks on the grey client area arrive at the MDI area's viewport.
    m_mdiArea->viewport()->installEventFilter(this);
}

void MDIForm1::Form_Activate()
{
    m_statusBar->setVisible(m_statusVisible);
    setStatusChecks(!m_statusBar->isHidden());
}

void MDIForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QMainWindow::changeEvent(event);
}

frmBrowser* MDIForm1::browserByKey(const QString& key) const
{
    for (const auto& [k, w] : m_colBrowser) {
        if (k == key)
            return w;
    }
    return nullptr;
}

frmBrowser* MDIForm1::activeBrowser() const
{
    // The current child stays known while a menu or another program has the focus.
    return qobject_cast<frmBrowser*>(m_mdiArea->currentSubWindow());
}

void MDIForm1::AddToHistory(const QString& url, const QString& title, const QDateTime& now)
{
    m_history.AddToHistory(url, title, m_app.AppPref->HistoryRows(), now);
}

void MDIForm1::LockFrame(bool locked)
{
    setAcceptDrops(!locked);
    m_app.AcceptHandoff = !locked;
    if (!locked)
        Handoff::frameUnlocked(*this); // what came meanwhile opens now
}

void MDIForm1::VisitUrl(const QString& url)
{
    if (url.isEmpty())
        return;
    (void)CreateBrowser(url); // every caller only opens; the window is the frame's
}

void MDIForm1::NewBrowser(const QString& startUrl)
{
    (void)CreateBrowser(startUrl); // the window is the frame's; nothing else to do with it
}

void MDIForm1::mn_Browser_Click()
{
    (void)CreateBrowser(QString()); // a window on the home address, nothing else to do with it
}

frmBrowser* MDIForm1::CreateBrowser(const QString& startUrl)
{
    auto* w = new frmBrowser(*this);
    const Prefer& pref = *m_app.AppPref;
    w->setStartUrl(!startUrl.isEmpty() ? startUrl : pref.HomeUrl());
    m_mdiArea->addSubWindow(w);
    connect(w, &QMdiSubWindow::windowStateChanged, this, &MDIForm1::updateCoveredWindows);
    w->Form_Load();
    // The page's view is made with its load. Beside a maximised window, the new one is
    // maximised in its place and the one before it taken back to its size: a view made
    // before that would be drawn, hidden and drawn again, so the load waits until the
    // window stands where it stays. Otherwise it starts at once and the engine works
    // while the window is laid out (the start window).
    const QMdiSubWindow* before = m_mdiArea->currentSubWindow();
    if (!before || !before->isMaximized())
        w->LoadStartUrl();
    w->picAddress()->setVisible(pref.Adresszeile());
    w->tbToolBar()->setVisible(pref.Toolbar());
    w->show();
    w->PubResize();
    w->LoadStartUrl();
    ++m_browserSeq;
    ++m_browserCount;
    const QString key = QString::number(m_browserSeq);
    m_colBrowser.append({key, QPointer<frmBrowser>(w)});
    w->setBrowserNr(m_browserSeq);
    connect(w, &QWidget::windowTitleChanged, this, [this, w] {
        if (w == m_mdiArea->currentSubWindow())
            updateTabCaption();
    });
    updateWindowCommandsEnabled();
    applyArrangement();
    if (m_session)
        m_session->watch(w);
    return w;
}

void MDIForm1::updateCoveredWindows()
{
    QMdiSubWindow* top = m_mdiArea->currentSubWindow();
    const bool covering = top && top->isMaximized() && !top->isMinimized();
    for (QMdiSubWindow* w : m_mdiArea->subWindowList()) {
        const bool draws = !covering || w == top;
        if (w->updatesEnabled() != draws)
            w->setUpdatesEnabled(draws); // drawn afresh when uncovered
    }
    // The page of the window in front shows at once. The others follow once the windows
    // have settled: a new window passes through states in which nothing covers the
    // others, and showing every page for a moment would cost more than it saves.
    auto* front = qobject_cast<frmBrowser*>(top);
    if (front && front->brwWebBrowser() && front->brwWebBrowser()->isHidden())
        front->brwWebBrowser()->show();
    if (!m_pagesPending) {
        m_pagesPending = true;
        QTimer::singleShot(0, this, &MDIForm1::updateCoveredPages);
    }
}

void MDIForm1::updateCoveredPages()
{
    m_pagesPending = false;
    // A page under a maximised window is hidden, so that the frame does not compose it
    // with every paint (the engine also lets a hidden page rest).
    for (QMdiSubWindow* w : m_mdiArea->subWindowList()) {
        auto* b = qobject_cast<frmBrowser*>(w);
        if (!b || !b->brwWebBrowser())
            continue;
        const bool shown = w->updatesEnabled();
        if (b->brwWebBrowser()->isHidden() == shown)
            b->brwWebBrowser()->setVisible(shown);
    }
}

void MDIForm1::browserUnloaded(frmBrowser* window)
{
    if (tabbedView() && window == m_mdiArea->currentSubWindow()) {
        // The tab to its right, or to its left at the end. The area's list follows
        // the tabs as they are moved.
        const QList<QMdiSubWindow*> order = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
        const qsizetype i = order.indexOf(window);
        if (i >= 0 && order.size() > 1) {
            m_closingNeighbour = order.at(i + 1 < order.size() ? i + 1 : i - 1);
            // After a tab was moved the area may choose none at all: once the closed
            // one is gone, the neighbour is made sure of.
            connect(
                window, &QObject::destroyed, this,
                [this] {
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            QMdiSubWindow* n = m_closingNeighbour;
                            m_closingNeighbour = nullptr;
                            if (n && n->isVisible() && m_mdiArea->currentSubWindow() != n)
                                m_mdiArea->setActiveSubWindow(n);
                        },
                        Qt::QueuedConnection);
                },
                Qt::SingleShotConnection);
        }
    }
    --m_browserCount;
    setStatusText(QString());
    const QString key = QString::number(window->BrowserNr());
    for (qsizetype i = 0; i < m_colBrowser.size(); ++i) {
        if (m_colBrowser[i].first == key) {
            m_colBrowser.removeAt(i);
            break;
        }
    }
    updateWindowCommandsEnabled();
    if (m_session)
        m_session->update();
}

namespace {
QList<QMdiSubWindow*> tileable(QMdiArea* area)
{
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        if (w->isVisible() && !w->isMinimized())
            out << w;
    }
    return out;
}
} // namespace

void MDIForm1::tileHorizontally()
{
    const QList<QMdiSubWindow*> wins = tileable(m_mdiArea);
    if (wins.isEmpty())
        return;
    const QRect r = m_mdiArea->viewport()->rect();
    const int n = int(wins.size());
    int y = 0;
    for (int i = 0; i < n; ++i) {
        const int h = (r.height() - y) / (n - i);
        wins[i]->showNormal();
        wins[i]->setGeometry(0, y, r.width(), h);
        y += h;
    }
}

void MDIForm1::tileVertically()
{
    const QList<QMdiSubWindow*> wins = tileable(m_mdiArea);
    if (wins.isEmpty())
        return;
    const QRect r = m_mdiArea->viewport()->rect();
    const int n = int(wins.size());
    int x = 0;
    for (int i = 0; i < n; ++i) {
        const int w = (r.width() - x) / (n - i);
        wins[i]->showNormal();
        wins[i]->setGeometry(x, 0, w, r.height());
        x += w;
    }
}

bool MDIForm1::tabbedView() const
{
    return m_mdiArea->viewMode() == QMdiArea::TabbedView;
}

void MDIForm1::setTabbedView(bool on)
{
    const bool changed = on != tabbedView();
    if (changed && on) {
        const QMdiSubWindow* current = m_mdiArea->currentSubWindow();
        m_maximizedBeforeTabs = current && current->isMaximized();
        m_mdiArea->setViewMode(QMdiArea::TabbedView);
        // The area makes a new tab bar each time.
        if (auto* tabs = m_mdiArea->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            tabs->setObjectName(u"tabBrowser"_s);
            tabs->setAccessibleName(u"Registerkarten"_s);
            // Many tabs shrink to a short part of their title; those that still do not
            // fit are reached with the bar's arrows.
            tabs->setElideMode(Qt::ElideRight);
            tabs->setUsesScrollButtons(true);
        }
        // The windows have left their maximised state: the caption is the frame's own.
        m_ownCaption = windowTitle();
        updateTabCaption();
    } else if (changed) {
        // The frame's own caption, for a window maximised again to add its own to.
        setWindowTitle(m_ownCaption);
        // The area shows every window normal again; the active one is maximised as
        // it was before, or the chosen arrangement takes in the windows opened as tabs.
        m_mdiArea->setViewMode(QMdiArea::SubWindowView);
        QMdiSubWindow* current = m_mdiArea->currentSubWindow();
        if (m_maximizedBeforeTabs && current)
            current->showMaximized();
        else
            applyArrangement();
    }
    setCheckedWithTwin(item(u"mn_Registerkarten"_s), on);
    if (changed)
        Q_EMIT tabbedViewChanged(on);
}

void MDIForm1::updateTabCaption()
{
    if (!tabbedView())
        return;
    // Built as over a maximised window; the tab's caption keeps its literal marks.
    const QMdiSubWindow* current = m_mdiArea->currentSubWindow();
    const QString tab = current ? current->windowTitle() : QString();
    if (tab.isEmpty())
        setWindowTitle(m_ownCaption);
    else if (m_ownCaption.isEmpty())
        setWindowTitle(tab);
    else
        setWindowTitle(u"%1 - [%2]"_s.arg(m_ownCaption, tab));
}

void MDIForm1::activateNeighbour(int step)
{
    const QList<QMdiSubWindow*> order = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (order.size() < 2)
        return;
    const qsizetype i = order.indexOf(m_mdiArea->currentSubWindow());
    const qsizetype n = order.size();
    m_mdiArea->setActiveSubWindow(order.at(((i < 0 ? 0 : i) + step + n) % n));
}

void MDIForm1::mn_Exit_Click()
{
    close();
}

void MDIForm1::closeEvent(QCloseEvent* event)
{
    // Unsaved archive changes are asked about first (a failed save keeps both open),
    // then running downloads.
    if (!frmBook::closeFor(*this) || !confirmCloseDownloads()) {
        event->ignore();
        return;
    }
    // Every browser window closes first and leaves colBrowser on its own; the session
    // keeps them as they were open.
    m_session->hold(true);
    m_mdiArea->closeAllSubWindows();
    if (!m_colBrowser.isEmpty()) {
        m_session->hold(false);
        event->ignore();
        return;
    }
    Form_Unload();
    QMainWindow::closeEvent(event);
}

void MDIForm1::endBySystem()
{
    // Nobody can answer now, also not a box open at this moment: the archive's changes
    // are saved as a Yes to its closing question saves them; a save that fails is told
    // on stderr.
    setUnattended();
    (void)frmBook::saveForSystemEnd(*this); // the program ends in any case
    Form_Unload();
}

bool MDIForm1::prepareForLogout(bool mayAsk)
{
    if (m_unloaded || m_app.SecondInstance)
        return true;
    if (mayAsk && (!frmBook::askForLogout(*this) || !confirmCloseDownloads()))
        return false;
    // Nobody may be asked now: messages go to stderr. The logout can still be cancelled
    // by another program, and then the frame asks again as before.
    const bool before = unattended();
    if (!mayAsk)
        setUnattended();
    const bool saved = frmBook::saveForSystemEnd(*this);
    storePreferences();
    m_session->flush();
    setUnattended(before);
    return saved;
}

void MDIForm1::keepForNextStart()
{
    if (m_unloaded || m_app.SecondInstance)
        return;
    setUnattended();
    (void)frmBook::saveForSystemEnd(*this); // the program ends in any case
    storePreferences();
    m_session->flush();
}

void MDIForm1::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Handoff::UnhookFrame(*this); // a closing frame takes no more hand-offs
    if (m_app.SecondInstance)
        return; // it has loaded no preferences to store
    storePreferences();
    m_session->end();
}

void MDIForm1::storePreferences()
{
    Prefer& pref = *m_app.AppPref;
    const Qt::WindowStates st = windowState();
    if (!(st & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        pref.setMdiHeight(twips::fromPixels(height(), dpi()));
        pref.setMdiWidth(twips::fromPixels(width(), dpi()));
    }
    pref.setMdiState(st & Qt::WindowMinimized ? 1 : (st & Qt::WindowMaximized ? 2 : 0));
    const FileResult saved = pref.SavePref();
    if (!saved)
        message(this, QMessageBox::Warning,
                u"Die Einstellungen konnten nicht gespeichert werden.\n%1"_s.arg(saved.error));
}
