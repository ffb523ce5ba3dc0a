#include "browser/frmbrowser.h"

#include "browser/addresstext.h"
#include "browser/webview.h"
#include "core/dropdata.h"
#include "core/textutil.h"
#include "frame/appglobals.h"
#include "frame/frame.h"
#include "platform/platform.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Design geometry of the address bar, in pixels.
constexpr int kAddressBarHeight = 26;
constexpr int kLabelLeft = 6;
constexpr int kComboLeft = 50;

// The toolbar's own widget fills the client area of the sub-window.
class BrowserClient : public QWidget
{
public:
    explicit BrowserClient(std::function<void()> onResize) : m_onResize(std::move(onResize)) {}

    // Without a preferred size, new and cascaded windows would shrink to their title
    // bar: three quarters of the frame's client area, as a fresh MDI child gets.
    QSize sizeHint() const override
    {
        const QWidget* window = parentWidget();
        const QWidget* area = window ? window->parentWidget() : nullptr;
        // A frame not yet shown has not laid out its window area, whose size is then a
        // placeholder: the frame's own size stands in for it (the start window, which
        // opens maximised, comes back to this size when taken back to a window).
        if (area && !area->isVisible() && area->window()->width() > 0)
            return area->window()->size() * 3 / 4;
        if (area && area->width() > 0 && area->height() > 0)
            return area->size() * 3 / 4;
        return {640, 480};
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_onResize(); }

private:
    std::function<void()> m_onResize;
};

// A desktop icon theme's icon where the theme has one, else the program's own. The bare
// fallback theme (no desktop theme chosen) holds no toolbar icons: searching it for them
// would cost a new window more than all its other controls. Every window shares the
// same icons, and with them the images drawn of them, as long as the theme stays.
QIcon toolbarIcon(const char* themeName, const char* own)
{
    static QHash<QString, QIcon> made;
    static QString madeFor;
    // Icons and their images go with the application, not after it.
    [[maybe_unused]] static const bool dropsAtExit = [] {
        qAddPostRoutine([] { made.clear(); });
        return true;
    }();
    const QString theme = QIcon::themeName();
    if (theme != madeFor) {
        made.clear();
        madeFor = theme;
    }
    const QString key = QLatin1String(own);
    if (const auto it = made.constFind(key); it != made.cend())
        return *it;
    const QIcon mine(u":/icons/toolbar/"_s + key + u".svg"_s);
    const QIcon icon = theme.isEmpty() || theme == QIcon::fallbackThemeName()
                           ? mine
                           : QIcon::fromTheme(QString::fromLatin1(themeName), mine);
    made.insert(key, icon);
    return icon;
}

} // namespace

frmBrowser::frmBrowser(Frame& frame) : m_frame(frame)
{
    setObjectName(u"frmBrowser"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    m_timTimer.setObjectName(u"timTimer"_s);
    m_timTimer.setInterval(300);
    connect(&m_timTimer, &QTimer::timeout, this, &frmBrowser::timTimer_Timer);
    buildControls();
}

frmBrowser::~frmBrowser() = default;

void frmBrowser::buildControls()
{
    m_client = new BrowserClient([this] { Form_Resize(); });
    m_client->setObjectName(u"client"_s);
    setWidget(m_client);

    m_tbToolBar = new QToolBar(m_client);
    m_tbToolBar->setObjectName(u"tbToolBar"_s);
    m_tbToolBar->setAccessibleName(u"Navigation"_s);
    m_tbToolBar->setIconSize(QSize(20, 20));
    m_tbToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_tbToolBar->setMovable(false);
    m_tbToolBar->setFloatable(false);

    struct Def
    {
        const char* key;
        QString tip;
        const char* theme;
        const char* own;
    };
    const Def defs[] = {
        {"Back", u"Zurück"_s, "go-previous", "back"},
        {"Forward", u"Vorwärts"_s, "go-next", "forward"},
        {"Stop", u"Abbruch"_s, "process-stop", "stop"},
        {"Refresh", u"Aktualisieren"_s, "view-refresh", "refresh"},
        {"Home", u"Startseite"_s, "go-home", "home"},
        {"Search", u"Suchen"_s, "system-search", "search"},
    };
    for (const Def& d : defs) {
        const QString key = QString::fromLatin1(d.key);
        QAction* a = m_tbToolBar->addAction(toolbarIcon(d.theme, d.own), d.tip);
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(d.tip);
        connect(a, &QAction::triggered, this, [this, key] { tbToolBar_ButtonClick(key); });
    }

    m_driveMenu = new QMenu(this);
    m_driveMenu->setObjectName(u"DriveMenu"_s);
    connect(m_driveMenu, &QMenu::triggered, this, &frmBrowser::tbToolBar_ButtonMenuClick);
    // The volumes are looked up when the menu first opens: a new window does not pay
    // for asking the system about every mount.
    connect(m_driveMenu, &QMenu::aboutToShow, this, &frmBrowser::fillDriveMenu, Qt::SingleShotConnection);
    auto* drive = new QAction(toolbarIcon("drive-harddisk", "drive"), u"Laufwerke"_s, this);
    drive->setObjectName(u"Drive"_s);
    drive->setData(u"Drive"_s);
    drive->setToolTip(u"Laufwerke"_s);
    drive->setMenu(m_driveMenu);
    connect(drive, &QAction::triggered, this, [this] { tbToolBar_ButtonClick(u"Drive"_s); });
    m_tbToolBar->addAction(drive);
    m_driveButton = qobject_cast<QToolButton*>(m_tbToolBar->widgetForAction(drive));
    if (m_driveButton)
        m_driveButton->setPopupMode(QToolButton::MenuButtonPopup);

    m_sepAction = m_tbToolBar->addSeparator();
    m_sepAction->setObjectName(u"Sep"_s);
    m_sepAction->setData(u"Sep"_s);
    m_sepAction->setVisible(false);

    m_progress = new QProgressBar;
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setAccessibleName(u"Ladeanzeige"_s);
    m_progress->setRange(0, 9);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(75, 13);
    m_progressAction = m_tbToolBar->addWidget(m_progress);
    m_progressAction->setVisible(false);

    m_picAddress = new QWidget(m_client);
    m_picAddress->setObjectName(u"picAddress"_s);
    m_lblAddress = new QLabel(u"&Adresse:"_s, m_picAddress);
    m_lblAddress->setObjectName(u"lblAddress"_s);
    m_cboAddress = new QComboBox(m_picAddress);
    m_cboAddress->setObjectName(u"cboAddress"_s);
    m_cboAddress->setAccessibleName(u"Adresse"_s);
    m_cboAddress->setEditable(true);
    m_cboAddress->setInsertPolicy(QComboBox::NoInsert);
    m_cboAddress->setMaxVisibleItems(20);
    m_cboAddress->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cboAddress->setMinimumContentsLength(10);
    // The address goes as typed: an inline completion would turn a typed prefix into a
    // listed address.
    m_cboAddress->setCompleter(nullptr);
    m_lblAddress->setBuddy(m_cboAddress);
    m_cboAddress->lineEdit()->installEventFilter(this);
    m_cboAddress->installEventFilter(this);
    // The label's mnemonic would only select the text when the focus comes from
    // elsewhere: every key for the address field does the same.
    m_lblAddress->installEventFilter(this);
    // Its keys count in this window only: the frame's window holds every browser window.
    m_selectAddress = new QAction(u"Adresse auswählen"_s, this);
    m_selectAddress->setObjectName(u"AdresseAuswaehlen"_s);
    m_selectAddress->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)});
    m_selectAddress->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_selectAddress, &QAction::triggered, this, &frmBrowser::SelectAddress);
    addAction(m_selectAddress);
    m_cboAddress->setAcceptDrops(true);
    m_cboAddress->lineEdit()->setAcceptDrops(true);
}

QAction* frmBrowser::button(const QString& key) const
{
    for (QAction* a : m_tbToolBar->actions()) {
        if (a->data().toString() == key)
            return a;
    }
    return nullptr;
}

bool frmBrowser::progressVisible() const
{
    return m_progressAction->isVisible();
}

bool frmBrowser::separatorVisible() const
{
    return m_sepAction->isVisible();
}

void frmBrowser::Form_Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    AppGlobals& app = m_frame.app();
    app.BlockNewWindow = false;
    setWindowIcon(app.BrowserIcon);

    m_web = app.createWebView ? app.createWebView(m_client) : nullptr;
    if (m_web) {
        m_web->setObjectName(u"brwWebBrowser"_s);
        m_web->setAccessibleName(u"Webseite"_s);
        connect(m_web, &WebView::StatusTextChange, this, &frmBrowser::brwWebBrowser_StatusTextChange);
        connect(m_web, &WebView::TitleChange, this, &frmBrowser::brwWebBrowser_TitleChange);
        connect(m_web, &WebView::BeforeNavigate2, this, &frmBrowser::brwWebBrowser_BeforeNavigate2);
        connect(m_web, &WebView::NewWindow2, this, &frmBrowser::brwWebBrowser_NewWindow2,
                Qt::DirectConnection);
        connect(m_web, &WebView::NavigateComplete2, this, &frmBrowser::brwWebBrowser_NavigateComplete2);
        connect(m_web, &WebView::NavigationRefused, this, [this](const QString& url) {
            m_frame.message(
                this, QMessageBox::Warning,
                u"Diese Adresse gehört der Web-Engine selbst und wird nicht geöffnet:\n%1"_s.arg(url));
        });
        ConfigureWebView();
        connectPageServices();
    }
}

void frmBrowser::LoadStartUrl()
{
    if (m_startLoaded)
        return;
    m_startLoaded = true;
    // A start address of a lone double quote cannot be cleaned and is loaded as it is.
    // It is the one address loaded before the user acts, into a page still blank: a
    // script address handed in from outside runs there, in no site.
    m_startUrl = textutil::stripQuotes(m_startUrl);
    if (!m_startUrl.isEmpty()) {
        StartBusy();
        if (m_web)
            m_web->Navigate(m_startUrl);
    }
}

void frmBrowser::ConfigureWebView()
{
    m_web->setSilent(false);
    m_web->setRegisterAsBrowser(false);
    m_web->setRegisterAsDropTarget(true);
    m_web->setOffline(false);
}

void frmBrowser::fillDriveMenu()
{
    m_driveMenu->clear();
    const QList<DriveEntry> drives = m_frame.app().platform.drives();
    for (qsizetype i = 0; i < drives.size(); ++i) {
        QAction* a = m_driveMenu->addAction(drives[i].menuText());
        a->setData(drives[i].rootPath);
        if (i < drives.size() - 1)
            m_driveMenu->addSeparator();
    }
}

void frmBrowser::Form_Activate()
{
    m_tbToolBar->update();
    const Prefer& pref = *m_frame.app().AppPref;
    button(u"Home"_s)->setToolTip(pref.HomeUrl());
    button(u"Search"_s)->setToolTip(pref.SearchEngine());
}

// The bars are docked as the window system docks them, whatever the window's size:
// the toolbar at the top, the address bar directly below it, both across the width.
void frmBrowser::dockBars()
{
    const int w = m_client->width();
    int top = 0;
    if (!m_tbToolBar->isHidden()) {
        m_tbToolBar->setGeometry(0, 0, w, m_tbToolBar->sizeHint().height());
        top += m_tbToolBar->height();
    }
    const int comboHeight = m_cboAddress->sizeHint().height();
    const int barHeight = qMax(kAddressBarHeight, comboHeight + 2);
    m_picAddress->setGeometry(0, top, w, barHeight);
    // The combo box starts at its design offset, or right of the label where the
    // system font makes the label wider than that.
    const int comboLeft = qMax(kComboLeft, kLabelLeft + m_lblAddress->sizeHint().width() + 4);
    m_lblAddress->setGeometry(kLabelLeft, 0, comboLeft - kLabelLeft, barHeight);
    m_cboAddress->move(comboLeft, (barHeight - comboHeight) / 2);
    m_cboAddress->resize(m_cboAddress->width(), comboHeight);
}

void frmBrowser::Form_Resize()
{
    dockBars();
    if (!m_web)
        return;
    const int W = m_client->width();
    const int H = m_client->height();
    if (W - m_cboAddress->x() > 0 && H - m_web->y() > 0) {
        m_cboAddress->resize(W - m_cboAddress->x(), m_cboAddress->height());
        int top = (m_tbToolBar->isHidden() ? 0 : m_tbToolBar->height()) +
                  (m_picAddress->isHidden() ? 0 : m_picAddress->height());
        top = placeFindBar(top, W);
        m_web->setGeometry(0, top, W, qMax(0, H - top));
    }
    m_client->update();
}

void frmBrowser::StartBusy()
{
    m_sepAction->setVisible(true);
    m_progressAction->setVisible(true);
    showBusyStep(m_progress->minimum());
    m_progressStep = 0;
    if (!m_timTimer.isActive())
        m_timTimer.start();
}

void frmBrowser::showBusyStep(int step)
{
    if (m_progress->value() == step)
        return;
    // The bar would repaint itself at once, and in a window with a web view that
    // means composing and flushing the whole frame; with many windows loading, the
    // program then does little else. Marked for the next paint instead, which all
    // windows share.
    m_progress->setUpdatesEnabled(false);
    m_progress->setValue(step);
    m_progress->setUpdatesEnabled(true); // schedules the paint
}

void frmBrowser::showTitle(const QString& title)
{
    // The window system takes a caption apart character by character: a page title of
    // megabytes would hold the whole program for minutes. No caption shows more.
    constexpr qsizetype kMaxCaption = 16384;
    QString shown = textutil::neutralTitle(title);
    if (shown.size() > kMaxCaption)
        shown.truncate(shown.at(kMaxCaption - 1).isHighSurrogate() ? kMaxCaption - 1 : kMaxCaption);
    setWindowTitle(textutil::literalCaption(shown));
}

void frmBrowser::timTimer_Timer()
{
    if (!m_web || !m_web->Busy()) {
        m_timTimer.stop();
        showBusyStep(m_progress->minimum());
        m_progressAction->setVisible(false);
        m_sepAction->setVisible(false);
        if (m_web) {
            showTitle(m_web->LocationName());
            if (m_web->HasDocument() && !m_web->DocumentTitle().isEmpty())
                showTitle(m_web->DocumentTitle());
        }
        return;
    }
    setWindowTitle(u"In Bearbeitung..."_s);
    // An indicator the user cannot see (its window minimised, hidden or covered by
    // another, its toolbar off) is not drawn: every paint composes the whole frame
    // with all its web views. A window under a maximised one draws nothing anyway;
    // only the others need the look at what covers them.
    if (m_progress->isVisible() && m_progress->updatesEnabled() && !m_progress->visibleRegion().isEmpty())
        showBusyStep(m_progressStep);
    m_progressStep = (m_progress->maximum() > m_progressStep) ? quint8(m_progressStep + 1) : quint8(0);
}

void frmBrowser::tbToolBar_ButtonClick(const QString& key)
{
    AppGlobals& app = m_frame.app();
    app.BlockNewWindow = false;
    StartBusy();
    if (!m_web)
        return;
    const Prefer& pref = *app.AppPref;
    if (key == u"Back") {
        app.BlockNewWindow = true;
        m_web->GoBack();
    } else if (key == u"Forward") {
        app.BlockNewWindow = true;
        m_web->GoForward();
    } else if (key == u"Refresh") {
        app.BlockNewWindow = true;
        m_web->Refresh();
    } else if (key == u"Home") {
        app.BlockNewWindow = true;
        m_web->Navigate(pref.HomeUrl());
    } else if (key == u"Search") {
        app.BlockNewWindow = true;
        m_web->Navigate(pref.SearchEngine());
    } else if (key == u"Stop") {
        m_timTimer.stop();
        m_web->Stop();
        m_progressAction->setVisible(false);
        m_sepAction->setVisible(false);
        if (!m_web->LocationName().isEmpty())
            showTitle(m_web->LocationName());
    }
}

void frmBrowser::tbToolBar_ButtonMenuClick(QAction* entry)
{
    m_frame.app().BlockNewWindow = true;
    StartBusy();
    if (!m_web || m_web->isHidden() || !entry)
        return;
#ifdef Q_OS_WIN
    // The drive letter and its colon.
    m_web->Navigate(entry->text().left(2));
#else
    m_web->Navigate(entry->data().toString());
#endif
}

namespace {

// Any page can put text on a drag: dropped here, a script address would run in the
// site this window shows. The user who means it types it.
bool refusedDrop(const DropContent& drop)
{
    return addresstext::isScript(drop.address);
}

} // namespace

void frmBrowser::cboAddress_OLEDragDrop(const QMimeData* data)
{
    const DropContent drop = readDrop(data);
    if (refusedDrop(drop))
        return;
    // A list of links brings itself written out as text too: it opens its first link,
    // never the whole list as one address.
    if (!drop.address.isEmpty())
        m_cboAddress->setEditText(drop.address);
    else if (!drop.files.isEmpty())
        m_cboAddress->setEditText(drop.files.first());
    else
        return;
    GoToAddress();
}

void frmBrowser::GoToAddress()
{
    if (m_updatingAddressList)
        return;
    StartBusy();
    if (!m_web || m_web->isHidden())
        return;
    m_web->Navigate(m_cboAddress->currentText());
    m_cboAddress->update();
}

void frmBrowser::SelectAddress()
{
    if (m_picAddress->isHidden())
        return;
    m_cboAddress->setFocus(Qt::ShortcutFocusReason);
    m_cboAddress->lineEdit()->selectAll();
}

bool frmBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lblAddress && event->type() == QEvent::Shortcut) {
        SelectAddress();
        return true;
    }
    if (m_cboAddress && (watched == m_cboAddress->lineEdit() || watched == m_cboAddress)) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Keys reach the combo box (its line edit's focus proxy); Enter is taken here,
            // before the combo box would swap the text for a list entry that matches it.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                GoToAddress();
                return true;
            }
            break; // every other key is typed as usual
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(event);
            if (refusedDrop(readDrop(d->mimeData()))) {
                // Answered here, with no action: the user sees the drop refused, and
                // neither the line edit nor the frame behind takes it.
                d->setDropAction(Qt::IgnoreAction);
                d->accept();
                return true;
            }
            if (d->mimeData()->hasText() || d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(event);
            if (refusedDrop(readDrop(d->mimeData()))) {
                d->setDropAction(Qt::IgnoreAction);
                d->accept();
                return true;
            }
            cboAddress_OLEDragDrop(d->mimeData());
            d->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void frmBrowser::brwWebBrowser_StatusTextChange(const QString& text)
{
    m_statusText = text;
    // A window behind another one does not write over what the front one says; it is
    // shown when its window comes to the front.
    const QMdiSubWindow* front = mdiArea() ? mdiArea()->currentSubWindow() : nullptr;
    if (!front || front == this)
        m_frame.setStatusText(text);
}

void frmBrowser::brwWebBrowser_TitleChange(const QString&)
{
    m_frame.LockFrame(false);
}

void frmBrowser::brwWebBrowser_BeforeNavigate2(const QString&, bool*)
{
    StartBusy();
}

void frmBrowser::brwWebBrowser_NewWindow2(NewWindowRequest* request)
{
    AppGlobals& app = m_frame.app();
    if (app.BlockNewWindow) {
        request->Cancel = true;
        app.BlockNewWindow = false;
        return;
    }
    frmBrowser* w = m_frame.CreateBrowser(QString()); // first the home address, then the page's
    if (!w)
        return;
    // A window of its own opens in normal state; a tab fills the area like every tab.
    if (!w->mdiArea() || w->mdiArea()->viewMode() == QMdiArea::SubWindowView)
        w->showNormal();
    request->ppDisp = w->brwWebBrowser();
}

void frmBrowser::brwWebBrowser_NavigateComplete2(const QString& url)
{
    // Caption: the document's title, else the location's name.
    QString title;
    if (m_web->HasDocument()) {
        title = m_web->DocumentTitle();
        showTitle(title);
    }
    if (title.isEmpty())
        showTitle(m_web->LocationName());

    const QString current = m_web->LocationURL();
    m_updatingAddressList = true;
    const int found = m_cboAddress->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        m_cboAddress->removeItem(found);
    m_cboAddress->insertItem(0, current);
    m_cboAddress->setCurrentIndex(0);
    // The field with the focus (a new window's) shows the address selected: what the
    // user types then replaces it.
    if (m_cboAddress->lineEdit()->hasFocus())
        m_cboAddress->lineEdit()->selectAll();

    const QString name = m_web->LocationName();
    const QString recordedUrl = url.endsWith(name) ? current : url;
    const QString recordedTitle = m_web->HasDocument() ? m_web->DocumentTitle() : name;
    m_frame.AddToHistory(recordedUrl, recordedTitle);
    m_updatingAddressList = false;

    Form_Resize();
    m_frame.LockFrame(false);
}

void frmBrowser::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QMdiSubWindow::closeEvent(event);
}

void frmBrowser::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_timTimer.stop();
    m_frame.browserUnloaded(this);
}
